// The main window: layout and texts, the state table, start/stop with its
// wait, start-up with the install question, shortcuts, hints in the status bar.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "configurator/exit_dialog.h"
#include "configurator/image_list.h"
#include "configurator/main_window.h"
#include "configurator/message_box.h"
#include "configurator/service_control.h"
#include "configurator/user_editor.h"
#include "fake_service_control.h"
#include "fake_shell.h"
#include "modal_script.h"
#include "raw_client.h"
#include "real_service.h"
#include "test_registry.h"
#include "test_tree.h"

namespace tessor::conf::test {
namespace {

// Drives the configurator's main window TForm1 against a fake service control and a fake shell
// inside a fresh test directory tree. It checks control places, captions and glyphs, the look for
// each service state, start, stop and continue with their waits, the install question at start-up,
// shortcuts and status-bar hints. Make builds the tree, resets both fakes and builds the form over
// them, and cleanup destroys the form before the tree. Modal boxes are answered by TModalScript
// steps, whose Seen list records every window that appeared. Icons are compared as kGlyphSize
// square images rendered from them, so two buttons match only pixel for pixel.
QImage Picture(const QIcon& icon) { return icon.pixmap(kGlyphSize, kGlyphSize).toImage(); }

}  // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies rows for the slot of the
// same name without the suffix, which then runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestTree> tree_;
    // Tests set its State, its failure flags and its AfterStart queue, and afterwards read its
    // counters Starts, Stops, Continues, Queries and OpenSessions.
    TFakeServiceControl control_;
    // Records the programs the form starts (Started) and the documents it opens (Documents)
    // instead of running them.
    TFakeShell shell_;
    // Built last in Make, from the two fakes and the tree's executable directory.
    std::unique_ptr<TForm1> form_;

    // Called at the top of each test, after any QFETCH. The tree comes first because the form is
    // given its executable directory.
    void Make() {
        tree_ = std::make_unique<TTestTree>();
        // Assigning fresh objects clears whatever an earlier test set on the fakes or counted in
        // them.
        control_ = TFakeServiceControl{};
        shell_ = TFakeShell{};
        form_ = std::make_unique<TForm1>(control_, shell_, tree_->ExeDir());
    }
    // Shortcuts reach only the active window.
    void ShowActive() {
        form_->show();
        form_->activateWindow();
        // On failure QVERIFY records it and returns from this helper only, so the calling test
        // keeps running.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    template <class T>
    T* Child(const char* name) {
        // Searches by object name and returns null when no child of type T has that name; callers
        // dereference the result directly.
        return form_->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    // Runs after every test and every data row. The form is released before the tree, the reverse
    // of the order in Make. For a test that never called Make, both resets do nothing.
    void cleanup() {
        form_.reset();
        tree_.reset();
    }

    void captionAndClientArea() {
        Make();
        QCOMPARE(form_->windowTitle(), QStringLiteral("TESSOR FTP - конфигуратор (F1 - помощь)"));
        QCOMPARE(form_->size(), QSize(640, 485));
        QCOMPARE(form_->statusBar()->height(), 19);
        // The window may be minimised but not maximised.
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    }

    // Each row gives an object name, its expected geometry relative to its parent and a caption.
    // The caption defaults to empty and is compared only for group boxes and push buttons.
    void controlPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char* name, QRect r, const char* caption = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << r << QString::fromUtf8(caption);
        };
        // The group boxes run from x -1 to 640, so their left border sits just outside the
        // 640-wide form.
        row("GroupBox1", {-1, 0, 641, 73}, "состояние службы");
        row("imState", {8, 16, 49, 49});
        // Same rectangle as imState; theStatePictureCannotBePressed depends on this cover lying
        // over the picture.
        row("imProtectFromPressing", {8, 16, 49, 49});
        row("btConnects", {256, 15, 154, 49}, "подключения");
        row("btRefresh", {416, 15, 154, 49}, "обновить");
        row("sbControl", {576, 15, 57, 49});
        row("GroupBox2", {-1, 80, 641, 329}, "параметры");
        row("Image1", {10, 29, 32, 29});
        row("sbNewUser", {472, 8, 49, 49});
        row("sbDeleteUser", {528, 8, 49, 49});
        row("sbCustomize", {584, 8, 49, 49});
        row("lbUsers", {8, 64, 625, 233});
        row("edFolder", {92, 300, 541, 19});
        row("btSend", {2, 413, 154, 49}, "применить");
        row("btSave", {162, 413, 154, 49}, "сохранить");
        // The text is compared exactly, including the double space.
        row("btLog", {323, 413, 154, 49}, "лог  (F3)");
        row("btClose", {484, 413, 154, 49}, "выход");
    }
    void controlPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        Make();
        // findChild searches recursively by default, so controls placed inside the group boxes are
        // found as well.
        QWidget* control = form_->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), place);
        if (auto* box = qobject_cast<QGroupBox*>(control)) QCOMPARE(box->title(), caption);
        // Tool buttons, labels and images fall through both casts and are checked for place only.
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    }

    void labelsAndHiddenParts() {
        Make();
        // Shown first, because a widget whose window was never shown reports itself invisible, and
        // the hidden checks would pass for every control.
        form_->show();
        // Before any refresh has run, the state label holds the error text.
        QCOMPARE(Child<QLabel>("lbState")->text(), QStringLiteral("ошибка"));
        QCOMPARE(Child<QLabel>("lbState")->pos(), QPoint(59, 35));
        QCOMPARE(Child<QLabel>("Label1")->text(), QStringLiteral("пользователи"));
        // The backslashes are escaped in the literal, so the label holds single backslashes.
        QCOMPARE(Child<QLabel>("Label2")->text(), QStringLiteral("папка:   \\home\\"));
        QVERIFY(Child<QLineEdit>("edFolder")->isReadOnly());
        QVERIFY(!Child<QWidget>("btSave")->isVisible());
        QVERIFY(!Child<QWidget>("lbFolders")->isVisible());
        QVERIFY(!Child<QWidget>("lbPas")->isVisible());
    }

    void glyphsOfTheButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("glyph");
        QTest::newRow("sbNewUser") << "sbNewUser" << kGlyphNewUser;
        QTest::newRow("sbDeleteUser") << "sbDeleteUser" << kGlyphDeleteUser;
        QTest::newRow("sbCustomize") << "sbCustomize" << kGlyphUserSettings;
        QTest::newRow("btClose") << "btClose" << kGlyphExit;
        QTest::newRow("btLog") << "btLog" << kGlyphLog;
        QTest::newRow("btRefresh") << "btRefresh" << kGlyphRefresh;
        QTest::newRow("btSend") << "btSend" << kGlyphSend;
        QTest::newRow("btSave") << "btSave" << kGlyphSave;
        QTest::newRow("btConnects") << "btConnects" << kGlyphConnections;
    }
    void glyphsOfTheButtons() {
        QFETCH(QString, name);
        QFETCH(int, glyph);
        Make();
        auto* button = form_->findChild<QAbstractButton*>(name);
        QVERIFY(button);
        // Emptiness is checked first: if both the button and the image list gave null icons, the
        // comparison below would pass.
        QVERIFY(!Picture(button->icon()).isNull());
        QCOMPARE(Picture(button->icon()), Picture(TImageList::Glyph(glyph)));
    }

    // Every role must render a non-empty picture, and no two roles may share one. The a < b
    // condition compares each unordered pair exactly once.
    void everyGlyphRoleHasItsOwnPicture() {
        const int roles[] = {kGlyphRun, kGlyphStop, kGlyphNewUser, kGlyphDeleteUser, kGlyphUserSettings,
                             kGlyphCancel, kGlyphExit, kGlyphLog, kGlyphRefresh, kGlyphSend, kGlyphSave,
                             kGlyphConnections};
        for (int a : roles) {
            QVERIFY2(!Picture(TImageList::Glyph(a)).isNull(), qPrintable(QString::number(a)));
            for (int b : roles) {
                if (a < b) QVERIFY2(Picture(TImageList::Glyph(a)) != Picture(TImageList::Glyph(b)),
                                    qPrintable(QStringLiteral("%1 = %2").arg(a).arg(b)));
            }
        }
        QVERIFY(TImageList::Glyph(6).isNull());
    }

    // The glyph columns are indexes expected on sbControl and on imState, where -1 means no icon
    // at all. Stopped and Paused show glyphs 0 and 1 and Running shows them swapped. Every pending
    // state disables sbControl and clears both icons, and only Running enables btConnects.
    void stateTable_data() {
        QTest::addColumn<TServiceState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("controlGlyph");
        QTest::addColumn<int>("stateGlyph");
        QTest::addColumn<bool>("controlEnabled");
        QTest::addColumn<bool>("connectsEnabled");
        using S = TServiceState;
        QTest::newRow("stopped") << S::Stopped << "остановлена" << 0 << 1 << true << false;
        QTest::newRow("start pending") << S::StartPending << "стартует" << -1 << -1 << false << false;
        QTest::newRow("stop pending") << S::StopPending << "останавливается" << -1 << -1 << false << false;
        QTest::newRow("running") << S::Running << "выполняется" << 1 << 0 << true << true;
        QTest::newRow("continue pending") << S::ContinuePending << "запускается" << -1 << -1 << false << false;
        QTest::newRow("pause pending") << S::PausePending << "приостанавливается" << -1 << -1 << false << false;
        QTest::newRow("paused") << S::Paused << "приостановлена" << 0 << 1 << true << false;
    }
    void stateTable() {
        QFETCH(TServiceState, state);
        QFETCH(QString, text);
        QFETCH(int, controlGlyph);
        QFETCH(int, stateGlyph);
        QFETCH(bool, controlEnabled);
        QFETCH(bool, connectsEnabled);
        Make();
        // From the opposite state first, so that every field has to change.
        control_.State = connectsEnabled ? TServiceState::Stopped : TServiceState::Running;
        // For the Running row the first refresh is done as Stopped. Every other row first
        // refreshes as Running.
        form_->btRefreshClick();
        control_.State = state;
        form_->btRefreshClick();
        QCOMPARE(form_->lbState->text(), text);
        const auto expectGlyph = [](QToolButton* button, int glyph) {
            // A negative index means the button must carry no icon.
            if (glyph < 0) QVERIFY(button->icon().isNull());
            else QCOMPARE(Picture(button->icon()), Picture(TImageList::Glyph(glyph)));
        };
        expectGlyph(form_->sbControl, controlGlyph);
        expectGlyph(form_->imState, stateGlyph);
        QCOMPARE(form_->sbControl->isEnabled(), controlEnabled);
        QCOMPARE(form_->btConnects->isEnabled(), connectsEnabled);
        QCOMPARE(control_.OpenSessions, 0);   // both handles closed again
    }

    // The rows fail at successive steps: opening the manager, then opening the registered service,
    // then querying its status. Each failure must raise exactly one box with its own text.
    void refreshFailures_data() {
        QTest::addColumn<bool>("managerFails");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("queryFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("no manager") << true << true << false << "ошибка. команда OpenSCManager не выполнена";
        QTest::newRow("no service") << false << false << false << "ошибка открытия службы";
        QTest::newRow("no status") << false << true << true << "ошибка получения состояния";
    }
    void refreshFailures() {
        QFETCH(bool, managerFails);
        QFETCH(bool, registered);
        QFETCH(bool, queryFails);
        QFETCH(QString, message);
        Make();
        control_.ManagerFails = managerFails;
        control_.Registered = registered;
        control_.QueryFails = queryFails;
        // The single step answers the expected box with OK, and Seen keeps that box's title and
        // text.
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        form_->btRefreshClick();
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Title, QStringLiteral("TESSOR FTP"));
        QCOMPARE(script.Seen[0].Text, message);
        // After any of the three failures the label falls back to the error text and no handle
        // stays open.
        QCOMPARE(form_->lbState->text(), QStringLiteral("ошибка"));
        QCOMPARE(control_.OpenSessions, 0);
    }

    void startWaitsUntilRunningWhileTheWindowWorks() {
        Make();
        form_->show();
        control_.State = TServiceState::Stopped;
        form_->btRefreshClick();
        // The fake answers the next three queries after the start with StartPending, and the test
        // then expects the running text, so the form has to keep polling.
        control_.AfterStart = {TServiceState::StartPending, TServiceState::StartPending, TServiceState::StartPending};
        bool timerRanDuringTheWait = false;
        // A zero-delay timer fires only when the event loop runs. Its flag therefore shows that
        // sbControlClick processes events while it waits instead of blocking.
        QTimer::singleShot(0, form_.get(), [&] { timerRanDuringTheWait = true; });
        form_->sbControlClick();
        QVERIFY(timerRanDuringTheWait);
        QCOMPARE(control_.Starts, 1);
        QCOMPARE(form_->lbState->text(), QStringLiteral("выполняется"));
        QVERIFY(form_->btConnects->isEnabled());
        QVERIFY(control_.Queries >= 5);   // the click's own query, three pending refreshes, the settled one
        QCOMPARE(control_.OpenSessions, 0);
    }

    void f9StopsARunningService() {
        Make();
        ShowActive();
        control_.State = TServiceState::Running;
        form_->btRefreshClick();
        // F9 acts like sbControl, so a running service is stopped and btConnects is disabled
        // again.
        QTest::keyClick(form_.get(), Qt::Key_F9);
        QCOMPARE(control_.Stops, 1);
        QCOMPARE(form_->lbState->text(), QStringLiteral("остановлена"));
        QVERIFY(!form_->btConnects->isEnabled());
    }

    void pausedServiceIsContinued() {
        Make();
        form_->show();
        control_.State = TServiceState::Paused;
        // There is no refresh first. The click makes its own query, sees Paused and continues the
        // service instead of starting it.
        form_->sbControlClick();
        QCOMPARE(control_.Continues, 1);
        QCOMPARE(form_->lbState->text(), QStringLiteral("выполняется"));
    }

    void refusedStopIsReported() {
        Make();
        form_->show();
        control_.State = TServiceState::Running;
        // The fake refuses the stop. The form reports this in one box, and the label keeps the
        // running text.
        control_.RefuseStop = true;
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        form_->sbControlClick();
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Text, QStringLiteral("не удалось послать команду"));
        QCOMPARE(form_->lbState->text(), QStringLiteral("выполняется"));
    }

    void doubleClickOnTheStateGroupStarts() {
        Make();
        form_->show();
        control_.State = TServiceState::Stopped;
        // At x 200 the point lies between imState, which ends at x 57, and btConnects, which
        // starts at x 256. A double-click on the bare group area starts a stopped service just as
        // sbControl does.
        QTest::mouseDClick(form_->GroupBox1, Qt::LeftButton, {}, QPoint(200, 50));
        QCOMPARE(control_.Starts, 1);
    }

    void theStatePictureCannotBePressed() {
        Make();
        form_->show();
        control_.State = TServiceState::Stopped;
        auto* cover = Child<QWidget>("imProtectFromPressing");
        QTest::mouseDClick(cover, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(20, 20));
        // The cover over the state picture must swallow both the double-click and the single
        // click, although a double-click elsewhere in the same group does start the service.
        QCOMPARE(control_.Starts, 0);
    }

    // programThere puts the service program into the tree's bin directory. Without it no question
    // is asked and the answer column is not used. goesOn is the result FormCreate must return.
    void startUpWithoutRegisteredService_data() {
        QTest::addColumn<bool>("programThere");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("yes installs and ends") << true << QMessageBox::Yes << false;
        QTest::newRow("no opens the window") << true << QMessageBox::No << true;
        QTest::newRow("no service program") << false << QMessageBox::Ok << true;
    }
    void startUpWithoutRegisteredService() {
        QFETCH(bool, programThere);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, goesOn);
        Make();
        control_.Registered = false;
        if (programThere) tree_->Write(QStringLiteral("bin/TessorFTPService"), "#!/bin/sh\n");
        QList<TModalScript::TStep> steps;
        // Steps are queued in the order the boxes appear: the install question first, then, when
        // start-up goes on, the refresh error for the unregistered service.
        if (programThere) steps << TModalScript::Press(answer);
        if (goesOn) steps << TModalScript::Press(QMessageBox::Ok);   // the refresh's error
        TModalScript script(steps);
        // FormCreate returns false when the application is to end, as after agreeing to install.
        QCOMPARE(form_->FormCreate(), goesOn);
        QCOMPARE(script.Unexpected(), 0);
        QCOMPARE(script.Seen.size(), steps.size());
        if (programThere) {
            QCOMPARE(script.Seen[0].Title, QStringLiteral("служба не обнаружена"));
            QCOMPARE(script.Seen[0].Text, QStringLiteral("инсталлировать службу? (потребуется перезапуск)"));
        }
        if (goesOn) QCOMPARE(script.Seen.last().Text, QStringLiteral("ошибка открытия службы"));
        // Only a Yes answer launches the service program, once, with the single argument /install.
        QCOMPARE(shell_.Started.size(), goesOn ? 0 : 1);
        if (!goesOn) {
            QCOMPARE(shell_.Started[0].Path, tree_->ExeDir() + QStringLiteral("/TessorFTPService"));
            QCOMPARE(shell_.Started[0].Arguments, QStringList{QStringLiteral("/install")});
        }
    }

    void startUpWithoutManagerEnds() {
        Make();
        control_.ManagerFails = true;
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        // When the manager cannot be opened, start-up shows one box and ends.
        QVERIFY(!form_->FormCreate());
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Text, QStringLiteral("ошибка. команда OpenSCManager не выполнена"));
    }

    void startUpSelectsTheFirstAccount() {
        Make();
        // The lists run in parallel, with one entry per account in each.
        tree_->WriteAccounts({"anna", "ivan"}, {"a_home", "i_home"}, {"NO_PASSWORD", "NO_PASSWORD"});
        control_.State = TServiceState::Running;
        QVERIFY(form_->FormCreate());
        QCOMPARE(form_->lbUsers->count(), 2);
        // FormCreate selects row 0 and fills edFolder from it. Changing the current row later
        // updates edFolder with no further call.
        QCOMPARE(form_->lbUsers->currentRow(), 0);
        QCOMPARE(form_->edFolder->text(), QStringLiteral("a_home"));
        QCOMPARE(form_->lbState->text(), QStringLiteral("выполняется"));
        form_->lbUsers->setCurrentRow(1);
        QCOMPARE(form_->edFolder->text(), QStringLiteral("i_home"));
    }

    void shortcutsOpenLogAndHelp() {
        Make();
        ShowActive();
        QTest::keyClick(form_.get(), Qt::Key_F3);
        // F3 opens the log file as a document, relative to the executable directory. F1 starts the
        // help program, and clicking btLog adds a second document just as F3 did.
        QCOMPARE(shell_.Documents, QStringList{tree_->ExeDir() + QStringLiteral("/../etc/log.txt")});
        QTest::keyClick(form_.get(), Qt::Key_F1);
        QCOMPARE(shell_.Started.size(), 1);
        QCOMPARE(shell_.Started[0].Path, tree_->ExeDir() + QStringLiteral("/../help/TESSORFTPServiceHelp"));
        form_->btLog->click();
        QCOMPARE(shell_.Documents.size(), 2);
    }

    void f7OpensConnectionsOnlyWhenEnabled() {
        Make();
        ShowActive();
        control_.State = TServiceState::Stopped;
        form_->btRefreshClick();
        {
            // With the service stopped, F7 must open no window at all, so this empty script must
            // see nothing.
            TModalScript none({});
            QTest::keyClick(form_.get(), Qt::Key_F7);
            QCOMPARE(none.Seen.size(), 0);
        }

        control_.State = TServiceState::Running;
        form_->btRefreshClick();
        // When the form sends a control code, the fake writes one connection line into
        // etc/message.txt.
        control_.OnControl = [&](uint32_t) { tree_->Write(QStringLiteral("etc/message.txt"), "anna 127.0.0.1\r\n"); };
        // The connections dialog is closed by clicking its BitBtn3, and its title is checked.
        TModalScript script({TModalScript::Click("BitBtn3")});
        QTest::keyClick(form_.get(), Qt::Key_F7);
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Title, QStringLiteral("подключения..."));
    }

    void hintsShowInTheStatusBar_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("btSend") << "btSend" << "послать уведомление службе об изменениях";
        QTest::newRow("btRefresh") << "btRefresh" << "обновить состояние службы";
        QTest::newRow("sbControl") << "sbControl" << "запуск/останов службы (F9)";
        // The cover and lbState carry the same hint as each other.
        QTest::newRow("imProtectFromPressing") << "imProtectFromPressing" << "отображает текущее состояние службы";
        QTest::newRow("lbState") << "lbState" << "отображает текущее состояние службы";
        QTest::newRow("sbNewUser") << "sbNewUser" << "новый пользователь";
        QTest::newRow("sbDeleteUser") << "sbDeleteUser" << "удалить пользователя";
        QTest::newRow("sbCustomize") << "sbCustomize" << "настройки для выделенного пользователя";
        QTest::newRow("lbUsers") << "lbUsers" << "список пользователей";
        QTest::newRow("edFolder") << "edFolder" << "директория пользователя";
        QTest::newRow("btLog") << "btLog" << "показать лог событий сервера";
        QTest::newRow("btClose") << "btClose" << "завершить работу с программой";
    }
    void hintsShowInTheStatusBar() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        Make();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* control = form_->findChild<QWidget*>(name);
        QVERIFY(control);
        // Clearing first keeps a hint left from an earlier move from satisfying the comparison.
        form_->statusBar()->clearMessage();
        QWidget* target = control;
        // Scroll areas such as lbUsers receive mouse events on their viewport rather than their
        // frame, so the move is sent there.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) target = area->viewport();
        QTest::mouseMove(target, QPoint(5, 5));
        // The hint may appear only after events are processed, so the comparison is retried for up
        // to two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form_->statusBar()->currentMessage(), hint, 2000);
    }

    void dialogHintsShowInTheMainStatusBar() {
        Make();
        form_->show();
        TfTessorFTPCustomizeUser& editor = form_->CustomizeUser();
        editor.Prepare(QString(), QString(), true);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Straight to the control: the offscreen desktop places both windows at one spot.
        auto* edLogin = editor.findChild<QWidget*>(QStringLiteral("edLogin"));
        // A QMouseEvent carries both a local and a global position, so the point (5,5) is supplied
        // both ways for edLogin.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), edLogin->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edLogin, &move);
        // The editor's hint must land in the main window's status bar.
        QCOMPARE(form_->statusBar()->currentMessage(), QStringLiteral("имя пользователя"));
        editor.hide();
    }

    void trayClickHidesAnActiveWindowAndBringsItBack() {
        Make();
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->TrayIcon1Click();
        // Either hiding or minimising is accepted here. The second click must bring back a window
        // that is visible and not minimised.
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible() || form_->isMinimized(), 2000);
        form_->TrayIcon1Click();
        QTRY_VERIFY_WITH_TIMEOUT(form_->isVisible() && !form_->isMinimized(), 2000);
    }

    // Each row names an exit-dialog button with its caption, its place and the result Ask must
    // return. The last row closes the window instead, which must give mrCancel just like the
    // cancel button.
    void exitDialogAnswers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<int>("result");
        using R = TfTessorFTPServiceExitModal;
        QTest::newRow("reload") << "BitBtn3" << "перегрузить" << QRect(8, 32, 154, 49) << int(R::mrIgnore);
        QTest::newRow("discard") << "BitBtn2" << "не сохранять" << QRect(168, 32, 154, 49) << int(R::mrNo);
        QTest::newRow("save") << "BitBtn1" << "сохранить" << QRect(8, 88, 154, 49) << int(R::mrYes);
        QTest::newRow("cancel") << "BitBtn4" << "отмена" << QRect(168, 88, 154, 49) << int(R::mrCancel);
        QTest::newRow("close box") << "" << "" << QRect() << int(R::mrCancel);
    }
    void exitDialogAnswers() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(int, result);
        Make();
        TfTessorFTPServiceExitModal& dialog = form_->ExitModal();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("выход"));
        QCOMPARE(dialog.size(), QSize(330, 146));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("внесены изменения в конфигурацию"));
        if (!button.isEmpty()) {
            auto* control = dialog.findChild<QPushButton*>(button);
            QVERIFY(control);
            QCOMPARE(control->text(), caption);
            QCOMPARE(control->geometry(), place);
        }
        // The single step clicks the named button, or closes the window when no button is named.
        TModalScript script({[&](QWidget* window) {
            if (button.isEmpty()) window->close();
            else TModalScript::Click(qPrintable(button))(window);
        }});
        // Ask runs the dialog modally and returns the result of the button that was used.
        QCOMPARE(int(dialog.Ask()), result);
        QCOMPARE(script.Seen.size(), 1);
    }

    // Start and stop through the real service manager: the window waits each
    // time until the state has settled.
    void startAndStopTheRealService() {
        TTestTree tree;
        TRealService service(tree);
        // Prepare returns an empty string when the real service can be used; otherwise its reason
        // becomes the skip message.
        if (const QString why = service.Prepare(); !why.isEmpty()) QSKIP(qPrintable(why));
        TPlatformServiceControl control;
        TFakeShell shell;
        TForm1 form(control, shell, tree.ExeDir());
        // An empty script, checked at the end: no box may appear during the whole run.
        TModalScript none({});
        QVERIFY(form.FormCreate());
        form.show();
        // A freshly prepared service is expected to be stopped.
        QCOMPARE(form.lbState->text(), QStringLiteral("остановлена"));

        form.sbControlClick();
        QCOMPARE(form.lbState->text(), QStringLiteral("выполняется"));
        QVERIFY(form.btConnects->isEnabled());
        TRawClient client;
        // Once the label reads running, a raw client must be able to connect to the service's port
        // within 5000 ms.
        QVERIFY(client.Connect(service.Port(), 5000));

        form.sbControlClick();
        QCOMPARE(form.lbState->text(), QStringLiteral("остановлена"));
        // Stopping the service must close the client's connection from the service side.
        QVERIFY(client.ClosedByPeer(5000));
        QCOMPARE(none.Seen.size(), 0);
    }

    // LF followed by CR, CR followed by LF and a lone CR must each become a single LF, and text
    // without breaks stays unchanged.
    void lineFeedCarriageReturnBecomesOneLineBreak_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("LF CR") << "a.\n\rb" << "a.\nb";
        QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
        QTest::newRow("lone CR") << "a\rb" << "a\nb";
        QTest::newRow("plain") << "ab" << "ab";
    }
    void lineFeedCarriageReturnBecomesOneLineBreak() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText(text), shown);
    }
};

TESSOR_REGISTER_TEST(TestMainWindow)

}  // namespace tessor::conf::test

#include "tst_main_window.moc"
