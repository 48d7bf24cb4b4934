// Account management in the main window: new, edit and delete through the
// real handlers and the real user editor, with the files checked on disk.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "configurator/main_window.h"
#include "configurator/user_editor.h"
#include "fake_service_control.h"
#include "fake_shell.h"
#include "modal_script.h"
#include "test_registry.h"
#include "test_tree.h"

namespace tessor::conf::test {
namespace {

using TStep = TModalScript::TStep;

// Fills the user editor and presses one of its buttons.
TStep Edit(std::optional<QString> login, std::optional<QString> folder, std::optional<bool> setPassword,
           std::optional<QString> password, const char* button = "BitBtn1") {
    // A nullopt leaves that control as the editor prepared it. The box is clicked only when its
    // state differs from the wanted one, so the step works whatever state the editor opened in,
    // and the editor's own click handling runs.
    return [=](QWidget* window) {
        if (setPassword) {
            auto* check = window->findChild<QCheckBox*>(QStringLiteral("chbSetPassword"));
            if (check->isChecked() != *setPassword) check->click();
        }
        if (login) window->findChild<QLineEdit*>(QStringLiteral("edLogin"))->setText(*login);
        if (folder) window->findChild<QLineEdit*>(QStringLiteral("edFolder"))->setText(*folder);
        if (password) window->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(*password);
        // BitBtn1 is the editor's OK button and BitBtn2 its cancel button, as the layout test pins
        // them.
        TModalScript::Click(button)(window);
    };
}

}  // namespace

class TestAccounts : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestTree> tree_;
    // The form is built over references to these fakes, and form_ is declared after them so it is
    // destroyed first.
    TFakeServiceControl control_;
    TFakeShell shell_;
    std::unique_ptr<TForm1> form_;

    // A window over a tree holding the given accounts, after its start-up.
    void Open(const QList<QByteArray>& users = {}, const QList<QByteArray>& folders = {},
              const QList<QByteArray>& digests = {}) {
        tree_ = std::make_unique<TTestTree>();
        tree_->WriteAccounts(users, folders, digests);
        // Assigning a fresh fake clears the controls, sessions and callback recorded by an earlier
        // test.
        control_ = TFakeServiceControl{};
        // The form gets bin as its own folder and finds the tree's etc and home beside it.
        form_ = std::make_unique<TForm1>(control_, shell_, tree_->ExeDir());
        QVERIFY(form_->FormCreate());
        form_->show();
    }
    QByteArray File(const char* name) const { return tree_->Read(QStringLiteral("etc/") + QLatin1String(name)); }
    void ExpectFiles(const QList<QByteArray>& users, const QList<QByteArray>& folders,
                     const QList<QByteArray>& digests) {
        QCOMPARE(File("users.ini"), CrLfLines(users));
        QCOMPARE(File("folders.ini"), CrLfLines(folders));
        QCOMPARE(File("pas.ini"), CrLfLines(digests));
    }

private slots:
    // Pins ReferenceDigest to one fixed value, so a change in its chain fails here rather than
    // silently agreeing with a matching change in the product.
    void referenceDigestMatchesTheWorkedExample() {
        QCOMPARE(ReferenceDigest("abc"), QByteArray("D36CF41F2EED6C3DB765FB3F284E2385DE1F52E5"));
    }

    // Positions and sizes are compared exactly, in pixels, against the editor's fixed layout.
    void editorLayout() {
        Open();
        TfTessorFTPCustomizeUser& editor = form_->CustomizeUser();
        QCOMPARE(editor.windowTitle(), QStringLiteral("настройки"));
        QCOMPARE(editor.size(), QSize(327, 175));
        const struct { const char* name; QRect place; const char* caption; } rows[] = {
            {"edLogin", {5, 19, 316, 19}, ""},
            {"edPassword", {5, 63, 316, 19}, ""},
            {"edFolder", {5, 97, 316, 19}, ""},
            {"BitBtn1", {5, 120, 154, 49}, "OK"},
            {"BitBtn2", {168, 120, 154, 49}, "отмена"},
        };
        for (const auto& row : rows) {
            auto* control = editor.findChild<QWidget*>(QString::fromLatin1(row.name));
            QVERIFY2(control, row.name);
            QCOMPARE(control->geometry(), row.place);
            if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), QString::fromUtf8(row.caption));
        }
        auto* check = editor.findChild<QCheckBox*>(QStringLiteral("chbSetPassword"));
        QCOMPARE(check->text(), QStringLiteral("задать пароль"));
        QCOMPARE(check->pos(), QPoint(5, 43));
    }

    void newUser_data() {
        QTest::addColumn<bool>("setPassword");
        QTest::addColumn<QByteArray>("storedDigest");
        // With the box unchecked the typed password is ignored and the literal NO_PASSWORD marker
        // is stored instead of any digest.
        QTest::newRow("with password") << true << ReferenceDigest("s3cret");
        QTest::newRow("without password") << false << QByteArray("NO_PASSWORD");
    }
    void newUser() {
        QFETCH(bool, setPassword);
        QFETCH(QByteArray, storedDigest);
        Open({"ivan"}, {"ivan"}, {ReferenceDigest("x")});
        // The home folder exists beforehand so saving raises no missing-folder question.
        tree_->MakeDir(QStringLiteral("home/anna"));
        // The folder is left untouched: for a new user it follows the login, giving anna in
        // folders.ini.
        TModalScript script({Edit(QStringLiteral("anna"), std::nullopt, setPassword, QStringLiteral("s3cret"))});
        form_->sbNewUserClick();
        QCOMPARE(script.Unexpected(), 0);
        ExpectFiles({"ivan", "anna"}, {"ivan", "anna"}, {ReferenceDigest("x"), storedDigest});
        // The new account is appended after ivan and becomes the selection; the edits are already
        // on disk, so nothing is left unsaved.
        QCOMPARE(form_->lbUsers->currentRow(), 1);
        QCOMPARE(form_->edFolder->text(), QStringLiteral("anna"));
        QVERIFY(!form_->ConfigChanged());
    }

    void newUserIsCancelled() {
        Open({"ivan"}, {"ivan"}, {"NO_PASSWORD"});
        // Cancelling writes nothing and adds no list entry.
        TModalScript script({Edit(QStringLiteral("anna"), std::nullopt, std::nullopt, std::nullopt, "BitBtn2")});
        form_->sbNewUserClick();
        QCOMPARE(script.Unexpected(), 0);
        ExpectFiles({"ivan"}, {"ivan"}, {"NO_PASSWORD"});
        QCOMPARE(form_->lbUsers->count(), 1);
    }

    void folderFollowsLoginOnlyForANewUser_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folderAfter");
        QTest::addColumn<bool>("newUserMode");
        // Empty login and folder put the editor into new-user mode, where the folder mirrors the
        // login as it is typed; with an existing account the folder stays as prepared.
        QTest::newRow("new user") << QString() << QString() << QStringLiteral("anna") << QStringLiteral("anna") << true;
        QTest::newRow("existing user") << QStringLiteral("ivan") << QStringLiteral("ivan_home")
                                       << QStringLiteral("petr") << QStringLiteral("ivan_home") << false;
    }
    void folderFollowsLoginOnlyForANewUser() {
        QFETCH(QString, login);
        QFETCH(QString, folder);
        QFETCH(QString, typed);
        QFETCH(QString, folderAfter);
        QFETCH(bool, newUserMode);
        Open();
        TfTessorFTPCustomizeUser& editor = form_->CustomizeUser();
        editor.Prepare(login, folder, false);
        editor.show();
        QCOMPARE(editor.NewUserMode(), newUserMode);
        auto* edLogin = editor.findChild<QLineEdit*>(QStringLiteral("edLogin"));
        edLogin->clear();
        // Typed key by key so the editor reacts as it does to a user's edits.
        QTest::keyClicks(edLogin, typed);
        QCOMPARE(editor.Folder(), folderAfter);
        editor.hide();
    }

    void passwordFieldFollowsTheCheckBox() {
        Open();
        TfTessorFTPCustomizeUser& editor = form_->CustomizeUser();
        auto* password = editor.findChild<QLineEdit*>(QStringLiteral("edPassword"));
        auto* check = editor.findChild<QCheckBox*>(QStringLiteral("chbSetPassword"));
        // The field hides its text even before the editor is prepared.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        editor.Prepare(QStringLiteral("ivan"), QStringLiteral("ivan"), false);
        editor.show();
        // Prepared for an existing account the box starts unchecked, so the field is disabled
        // until the box is clicked.
        QVERIFY(!password->isEnabled());
        check->click();
        QVERIFY(password->isEnabled());
        check->click();
        QVERIFY(!password->isEnabled());
        editor.hide();
    }

    void editKeepsOrReplacesTheDigest_data() {
        QTest::addColumn<bool>("setPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("storedDigest");
        // Unchecked keeps the old digest whatever is typed; checked with an empty password stores
        // the digest of the empty string, not NO_PASSWORD.
        QTest::newRow("box unchecked: digest kept") << false << QStringLiteral("ignored") << ReferenceDigest("old");
        QTest::newRow("box checked, empty password") << true << QString() << ReferenceDigest("");
        QTest::newRow("box checked, new password") << true << QStringLiteral("new") << ReferenceDigest("new");
    }
    void editKeepsOrReplacesTheDigest() {
        QFETCH(bool, setPassword);
        QFETCH(QString, password);
        QFETCH(QByteArray, storedDigest);
        Open({"anna", "ivan"}, {"anna", "ivan"}, {"NO_PASSWORD", ReferenceDigest("old")});
        // The renamed account's folder is created first so the edit raises no folder question.
        tree_->MakeDir(QStringLiteral("home/ivan2"));
        form_->lbUsers->setCurrentRow(1);
        TModalScript script({Edit(QStringLiteral("ivan2"), QStringLiteral("ivan2"), setPassword, password)});
        form_->sbCustomizeClick();
        QCOMPARE(script.Unexpected(), 0);
        // Login and folder are replaced on the same line in their files; anna's line is untouched.
        ExpectFiles({"anna", "ivan2"}, {"anna", "ivan2"}, {"NO_PASSWORD", storedDigest});
        QCOMPARE(form_->edFolder->text(), QStringLiteral("ivan2"));
    }

    void editOpensWithTheSelectedAccount() {
        Open({"anna", "ivan"}, {"a_home", "i_home"}, {"NO_PASSWORD", "NO_PASSWORD"});
        form_->lbUsers->setCurrentRow(1);
        QString login, folder;
        bool checked = true;
        TModalScript script({[&](QWidget* window) {
            login = window->findChild<QLineEdit*>(QStringLiteral("edLogin"))->text();
            folder = window->findChild<QLineEdit*>(QStringLiteral("edFolder"))->text();
            checked = window->findChild<QCheckBox*>(QStringLiteral("chbSetPassword"))->isChecked();
            TModalScript::Click("BitBtn2")(window);
        }});
        form_->sbCustomizeClick();
        QCOMPARE(login, QStringLiteral("ivan"));
        QCOMPARE(folder, QStringLiteral("i_home"));
        // The editor opens with the box unchecked, so keeping the stored password needs no action
        // from the user.
        QVERIFY(!checked);
        QVERIFY(!form_->ConfigChanged());
    }

    void editWithoutSelectionDoesNothing() {
        Open({"anna"}, {"anna"}, {"NO_PASSWORD"});
        form_->lbUsers->setCurrentItem(nullptr);
        TModalScript script({});
        form_->sbCustomizeClick();
        // No editor opens when nothing is selected.
        QCOMPARE(script.Seen.size(), 0);
    }

    void deleteUser_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<QByteArray>>("usersAfter");
        QTest::newRow("selected, yes") << true << QMessageBox::Yes << 1 << QList<QByteArray>{"anna"};
        QTest::newRow("selected, no") << true << QMessageBox::No << 1 << QList<QByteArray>{"anna", "ivan"};
        // Without a selection no question is asked and the list stays as loaded.
        QTest::newRow("nothing selected") << false << QMessageBox::Yes << 0 << QList<QByteArray>{"anna", "ivan"};
    }
    void deleteUser() {
        QFETCH(bool, select);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, questions);
        QFETCH(QList<QByteArray>, usersAfter);
        Open({"anna", "ivan"}, {"anna", "ivan"}, {"NO_PASSWORD", ReferenceDigest("i")});
        tree_->MakeDir(QStringLiteral("home/ivan"));
        if (select) form_->lbUsers->setCurrentRow(1);
        else form_->lbUsers->setCurrentItem(nullptr);
        TModalScript script({TModalScript::Press(answer)});
        form_->sbDeleteUserClick();
        QCOMPARE(script.Seen.size(), questions);
        if (questions) {
            QCOMPARE(script.Seen[0].Title, QStringLiteral("удаление пользователя"));
            QCOMPARE(script.Seen[0].Text, QStringLiteral("будет удален следующий пользователь:\nivan"));
        }
        QCOMPARE(form_->lbUsers->count(), usersAfter.size());
        // With one account left all three files lose ivan's line together; otherwise only the
        // users file is compared.
        if (usersAfter.size() == 1) ExpectFiles({"anna"}, {"anna"}, {"NO_PASSWORD"});
        else QCOMPARE(File("users.ini"), CrLfLines(usersAfter));
        QVERIFY(tree_->Exists(QStringLiteral("home/ivan")));   // the home folder stays
    }

    void emptyLoginIsRefused() {
        Open();
        // An empty login raises an error box and leaves the editor open, so the script must answer
        // the box and then cancel the editor.
        TModalScript script({Edit(QString(), std::nullopt, std::nullopt, std::nullopt),
                             TModalScript::Press(QMessageBox::Ok), TModalScript::Click("BitBtn2")});
        form_->sbNewUserClick();
        QCOMPARE(script.Unexpected(), 0);
        QCOMPARE(script.Seen.size(), 3);   // editor, error box, the editor still open
        QCOMPARE(script.Seen[1].Title, QStringLiteral("ошибка ввода"));
        QCOMPARE(script.Seen[1].Text, QStringLiteral("не заполнено поле \"логин\""));
        QCOMPARE(script.Seen[2].Title, QStringLiteral("настройки"));
        QCOMPARE(form_->lbUsers->count(), 0);
    }

    void missingFolderQuestion_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("created");
        QTest::newRow("yes creates the folder") << QMessageBox::Yes << true << true;
        QTest::newRow("no saves without it") << QMessageBox::No << true << false;
        QTest::newRow("cancel keeps the editor open") << QMessageBox::Cancel << false << false;
    }
    void missingFolderQuestion() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, saved);
        QFETCH(bool, created);
        Open();
        QList<TStep> steps{Edit(QStringLiteral("anna"), QStringLiteral("anna_files"), false, std::nullopt),
                           TModalScript::Press(answer)};
        // Cancel on the folder question returns to the editor, which then has to be cancelled
        // itself.
        if (answer == QMessageBox::Cancel) steps.append(TModalScript::Click("BitBtn2"));
        TModalScript script(steps);
        form_->sbNewUserClick();
        QCOMPARE(script.Unexpected(), 0);
        QCOMPARE(script.Seen[1].Title, QStringLiteral("папка пользователя не существует"));
        QCOMPARE(script.Seen[1].Text, QStringLiteral("создать папку с именем\nanna_files"));
        if (answer == QMessageBox::Cancel) QCOMPARE(script.Seen[2].Title, QStringLiteral("настройки"));
        // Yes and No both save the account; only Yes creates the folder under home.
        QCOMPARE(File("users.ini"), saved ? QByteArray("anna\r\n") : QByteArray());
        QCOMPARE(File("folders.ini"), saved ? QByteArray("anna_files\r\n") : QByteArray());
        QCOMPARE(tree_->Exists(QStringLiteral("home/anna_files")), created);
    }

    // With a nested folder name only the last part would be created, so with home/a absent nothing
    // is made, yet the line is saved as typed.
    void onlyTheLastFolderIsCreated() {
        Open();
        TModalScript script({Edit(QStringLiteral("anna"), QStringLiteral("a/b"), false, std::nullopt),
                             TModalScript::Press(QMessageBox::Yes)});
        form_->sbNewUserClick();
        QCOMPARE(script.Unexpected(), 0);
        QVERIFY(!tree_->Exists(QStringLiteral("home/a")));
        QCOMPARE(File("folders.ini"), QByteArray("a/b\r\n"));
    }

    // The login's bytes are not valid UTF-8 and must be written back unchanged; the edit sets only
    // the password, leaving the login field as loaded.
    void bytesThatAreNotUtf8SurviveAnEdit() {
        // A login written by another program in another code page.
        const QByteArray login("\xE8\xE2\xE0\xED");
        Open({login}, {"ivan"}, {"NO_PASSWORD"});
        tree_->MakeDir(QStringLiteral("home/ivan"));
        form_->lbUsers->setCurrentRow(0);
        TModalScript script({Edit(std::nullopt, std::nullopt, true, QStringLiteral("p"))});
        form_->sbCustomizeClick();
        QCOMPARE(script.Unexpected(), 0);
        ExpectFiles({login}, {"ivan"}, {ReferenceDigest("p")});
    }

    // Shorter folder and digest files are padded on load to the number of logins, and saving
    // writes the padded values.
    void accountFilesOfUnequalLengthAreAligned() {
        Open({"anna", "ivan"}, {"anna"}, {});
        QCOMPARE(form_->lbFolders->count(), 2);
        QCOMPARE(form_->lbPas->count(), 2);
        form_->btSaveClick();
        // The filled lines grant nothing: no password, the folder named like the login.
        ExpectFiles({"anna", "ivan"}, {"anna", "ivan"}, {"NO_PASSWORD", "NO_PASSWORD"});
    }

    // Built by hand instead of Open because the error box appears during FormCreate, so the script
    // must be armed before it runs; FormCreate still succeeds with a file missing.
    void missingAccountFileIsReported() {
        tree_ = std::make_unique<TTestTree>();
        QFile::remove(tree_->Path(QStringLiteral("etc/folders.ini")));
        control_ = TFakeServiceControl{};
        form_ = std::make_unique<TForm1>(control_, shell_, tree_->ExeDir());
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        QVERIFY(form_->FormCreate());
        QCOMPARE(script.Unexpected(), 0);
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Title, QStringLiteral("TESSOR FTP"));
        QVERIFY(script.Seen[0].Text.contains(QStringLiteral("folders.ini")));
    }

    void sendWithTheServiceStopped() {
        Open({"anna"}, {"anna"}, {"NO_PASSWORD"});
        // The users file is removed after loading so that finding it again shows the send saved
        // the accounts first.
        QFile::remove(tree_->Path(QStringLiteral("etc/users.ini")));
        control_.State = TServiceState::Stopped;
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        form_->btSendClick();
        QCOMPARE(script.Unexpected(), 0);
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Title, QStringLiteral("TESSOR FTP"));
        QCOMPARE(script.Seen[0].Text, QStringLiteral("не удалось отправить уведомление.\nубедитесь, что служба запущена"));
        QCOMPARE(File("users.ini"), QByteArray("anna\r\n"));   // saved before the send
        // One control code 135 is sent, and the session opened for it is closed even though the
        // send failed.
        QCOMPARE(control_.Controls, std::vector<uint32_t>{135});
        QCOMPARE(control_.OpenSessions, 0);
    }

    void sendWithTheServiceRunning() {
        Open({"anna"}, {"anna"}, {"NO_PASSWORD"});
        control_.State = TServiceState::Running;
        QByteArray usersAtSend;
        // The callback reads the file at the moment the code is sent, proving the save came before
        // the send and not after.
        control_.OnControl = [&](uint32_t) { usersAtSend = File("users.ini"); };
        QFile::remove(tree_->Path(QStringLiteral("etc/users.ini")));
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        form_->btSendClick();
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Text, QStringLiteral("служба получила уведомление"));
        QCOMPARE(usersAtSend, QByteArray("anna\r\n"));
        QCOMPARE(control_.Controls, std::vector<uint32_t>{135});
    }

    void closeWithoutChangesAsksNothing() {
        Open({"anna"}, {"anna"}, {"NO_PASSWORD"});
        TModalScript script({});
        // With nothing changed closing asks no question and succeeds.
        QVERIFY(form_->close());
        QCOMPARE(script.Seen.size(), 0);
        QVERIFY(!form_->isVisible());
    }

    // The form goes before the tree, so no window still points into a removed temporary folder.
    void cleanup() {
        form_.reset();
        tree_.reset();
    }
};

// Registered under the name TestAccounts, by which it can be run alone.
TESSOR_REGISTER_TEST(TestAccounts)

}  // namespace tessor::conf::test

#include "tst_accounts.moc"
