// The connections dialog: the 136 exchange through etc/message.txt and the
// 137 disconnect, against a scripted manager (timing shortened) and against
// the real TessorFTPService with two real clients.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "configurator/connections_dialog.h"
#include "configurator/hint_tracker.h"
#include "configurator/service_control.h"
#include "fake_service_control.h"
#include "modal_script.h"
#include "raw_client.h"
#include "real_service.h"
#include "test_registry.h"
#include "test_tree.h"

namespace tessor::conf::test {
namespace {

// The fake answers at once, so these short values keep tests fast; noFileKeepsTheListQuietly
// expects at least 30 × 5 ms = 150 ms of waiting when no file ever appears.
const TExchangeTiming kQuick{std::chrono::milliseconds(5), 30, std::chrono::milliseconds(5)};
const QString kMessage = QStringLiteral("etc/message.txt");

}  // namespace

class TestConnections : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestTree> tree_;
    TFakeServiceControl control_;
    // Hints are tracked but shown nowhere.
    THintTracker hints_{[](QWidget*) {}};
    std::unique_ptr<TfTessorFTPUserList> dialog_;

    // Takes any TServiceControl, so the same dialog runs against the fake or the platform's
    // manager; the real-service test passes default timing.
    void Make(TServiceControl& control, const TExchangeTiming& timing = kQuick) {
        dialog_ = std::make_unique<TfTessorFTPUserList>(nullptr, hints_, control, tree_->ExeDir(), timing);
    }
    // Found by object name, as a user-facing widget, not through the dialog's members.
    QListWidget* List() { return dialog_->findChild<QListWidget*>(QStringLiteral("ListBox1")); }
    QStringList Shown() {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i) lines << List()->item(i)->text();
        return lines;
    }

private slots:
    void init() {
        tree_ = std::make_unique<TTestTree>();
        control_ = TFakeServiceControl{};
        // Every test starts with the service running; tests of refusals switch it to Stopped.
        control_.State = TServiceState::Running;
    }
    void cleanup() {
        dialog_.reset();
        tree_.reset();
    }

    void layout() {
        Make(control_);
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("подключения..."));
        QCOMPARE(dialog_->size(), QSize(484, 212));
        const struct { const char* name; QRect place; const char* caption; } rows[] = {
            {"BitBtn1", {4, 160, 154, 49}, "обновить"},
            {"BitBtn2", {164, 160, 154, 49}, "отключить"},
            {"BitBtn3", {324, 160, 154, 49}, "отмена"},
        };
        for (const auto& row : rows) {
            auto* button = dialog_->findChild<QPushButton*>(QString::fromLatin1(row.name));
            QVERIFY(button);
            QCOMPARE(button->geometry(), row.place);
            QCOMPARE(button->text(), QString::fromUtf8(row.caption));
        }
        QCOMPARE(List()->geometry(), QRect(4, 4, 477, 149));
    }

    void refreshShowsTheLinesTheServiceWrote() {
        Make(control_);
        // A stale answer is left from before; the dialog must delete it before sending, or an old
        // list could be read as the new one.
        tree_->Write(kMessage, "stale 10.0.0.1\r\n");
        bool oldFileGoneAtSend = false;
        control_.OnControl = [&](uint32_t) {
            oldFileGoneAtSend = !tree_->Exists(kMessage);
            // A line with an empty login is shown as written, leading space included.
            tree_->Write(kMessage, "anna 127.0.0.1\r\n 127.0.0.1\r\n");
        };
        TModalScript script({});
        dialog_->btConnectionsRefreshClick();
        QCOMPARE(script.Seen.size(), 0);
        QVERIFY(oldFileGoneAtSend);
        QCOMPARE(control_.Controls, std::vector<uint32_t>{136});
        QCOMPARE(Shown(), (QStringList{QStringLiteral("anna 127.0.0.1"), QStringLiteral(" 127.0.0.1")}));
        // The session opened for the send is closed again.
        QCOMPARE(control_.OpenSessions, 0);
    }

    void emptyFileGivesAnEmptyList() {
        Make(control_);
        List()->addItem(QStringLiteral("old line"));
        // An empty answer file clears the list, unlike a missing one, which keeps it.
        control_.OnControl = [&](uint32_t) { tree_->Write(kMessage, ""); };
        dialog_->btConnectionsRefreshClick();
        QCOMPARE(List()->count(), 0);
    }

    void noFileKeepsTheListQuietly() {
        Make(control_);
        List()->addItem(QStringLiteral("old line"));
        TModalScript script({});
        QElapsedTimer clock;
        clock.start();
        dialog_->btConnectionsRefreshClick();
        QCOMPARE(script.Seen.size(), 0);
        QCOMPARE(Shown(), QStringList{QStringLiteral("old line")});
        QVERIFY(clock.elapsed() >= 30 * 5);   // it did wait for the file
    }

    void refusedRefreshIsReported() {
        Make(control_);
        control_.State = TServiceState::Stopped;
        List()->addItem(QStringLiteral("old line"));
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        dialog_->btConnectionsRefreshClick();
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Title, QStringLiteral("TESSOR FTP"));
        // The refresh failure uses its own wording, distinct from the disconnect failure checked
        // below.
        QCOMPARE(script.Seen[0].Text, QStringLiteral("не удалось отправить сообщение.\nубедитесь, что служба запущена"));
        QCOMPARE(Shown(), QStringList{QStringLiteral("old line")});
        QCOMPARE(control_.OpenSessions, 0);
    }

    void disconnectWritesTheLineAndRefreshes() {
        Make(control_);
        QByteArray fileAtKick;
        // Code 137 records what the dialog wrote for the kick; code 136 answers with both users
        // before any kick and with ivan alone after it.
        control_.OnControl = [&](uint32_t code) {
            if (code == 137) fileAtKick = tree_->Read(kMessage);
            else tree_->Write(kMessage, code == 136 && fileAtKick.isEmpty() ? "anna 127.0.0.1\r\nivan 127.0.0.2\r\n"
                                                                           : "ivan 127.0.0.2\r\n");
        };
        dialog_->btConnectionsRefreshClick();
        List()->setCurrentRow(0);
        TModalScript script({TModalScript::Press(QMessageBox::Ok)});
        dialog_->Button2Click();
        QCOMPARE(script.Seen.size(), 1);
        QCOMPARE(script.Seen[0].Text, QStringLiteral("служба получила уведомление"));
        QCOMPARE(fileAtKick, QByteArray("anna 127.0.0.1\r\n"));
        // The disconnect writes the selected line, sends 137, then refreshes with 136.
        QCOMPARE(control_.Controls, (std::vector<uint32_t>{136, 137, 136}));
        QCOMPARE(Shown(), QStringList{QStringLiteral("ivan 127.0.0.2")});
    }

    void disconnectWithoutSelectionDoesNothing() {
        Make(control_);
        List()->addItem(QStringLiteral("anna 127.0.0.1"));
        List()->setCurrentItem(nullptr);
        TModalScript script({});
        dialog_->Button2Click();
        QCOMPARE(script.Seen.size(), 0);
        QVERIFY(control_.Controls.empty());
        // Without a selection no code is sent and no file is written.
        QVERIFY(!tree_->Exists(kMessage));
    }

    void refusedDisconnectIsReported() {
        Make(control_);
        List()->addItem(QStringLiteral("anna 127.0.0.1"));
        List()->setCurrentRow(0);
        control_.State = TServiceState::Stopped;
        // A refused disconnect still runs the refresh, so two boxes appear: the notification
        // failure, then the message failure.
        TModalScript script({TModalScript::Press(QMessageBox::Ok), TModalScript::Press(QMessageBox::Ok)});
        dialog_->Button2Click();
        QCOMPARE(script.Seen.size(), 2);
        QCOMPARE(script.Seen[0].Text, QStringLiteral("не удалось отправить уведомление.\nубедитесь, что служба запущена"));
        QCOMPARE(script.Seen[1].Text, QStringLiteral("не удалось отправить сообщение.\nубедитесь, что служба запущена"));
    }

    void showingRefreshesAnEmptiedList() {
        Make(control_);
        List()->addItem(QStringLiteral("old line"));
        control_.OnControl = [&](uint32_t) { tree_->Write(kMessage, "anna 127.0.0.1\r\n"); };
        QStringList shownWhileOpen;
        TModalScript script({[&](QWidget* window) {
            // Showing the dialog starts a refresh, which may finish after the window is up, so the
            // check polls while the dialog is modal.
            QTRY_VERIFY_WITH_TIMEOUT(!control_.Controls.empty() && List()->count() > 0, 2000);
            shownWhileOpen = Shown();
            TModalScript::Click("BitBtn3")(window);
        }});
        dialog_->ShowModal();
        QCOMPARE(shownWhileOpen, QStringList{QStringLiteral("anna 127.0.0.1")});
    }

    // Defined below the class as it needs the real service and real clients.
    void againstTheRealService();
};

// Two clients connect to the real service; the dialog lists both and
// disconnects one of them.
void TestConnections::againstTheRealService() {
    TRealService service(*tree_);
    // Skipped rather than failed when the service cannot be set up on this machine.
    if (const QString why = service.Prepare(); !why.isEmpty()) QSKIP(qPrintable(why));
    service.StartChild();
    TRawClient anna, ivan;
    // The first connect waits long enough for the service to start; by then the second should
    // succeed quickly.
    if (!anna.Connect(service.Port(), 10000)) QSKIP("the service does not accept clients yet");
    QVERIFY(ivan.Connect(service.Port(), 5000));
    // Both send only USER; the 331 reply asks for a password, and the listing shows their logins
    // without one.
    QVERIFY(anna.Command("USER anna").startsWith("331"));
    QVERIFY(ivan.Command("USER ivan").startsWith("331"));

    TPlatformServiceControl control;
    // The platform's own service manager with default timing, against the service registered by
    // TRealService.
    Make(control, TExchangeTiming{});
    dialog_->btConnectionsRefreshClick();
    QCOMPARE(Shown(), (QStringList{QStringLiteral("anna 127.0.0.1"), QStringLiteral("ivan 127.0.0.1")}));

    List()->setCurrentRow(0);
    TModalScript script({TModalScript::Press(QMessageBox::Ok)});
    dialog_->Button2Click();
    QCOMPARE(script.Seen.size(), 1);
    QCOMPARE(script.Seen[0].Text, QStringLiteral("служба получила уведомление"));
    QCOMPARE(Shown(), QStringList{QStringLiteral("ivan 127.0.0.1")});
    // The disconnected client is closed by the service, while the other stays open through a short
    // wait.
    QVERIFY(anna.ClosedByPeer(5000));
    QVERIFY(!ivan.ClosedByPeer(200));
}

// Registered under the name TestConnections, by which it can be run alone.
TESSOR_REGISTER_TEST(TestConnections)

}  // namespace tessor::conf::test

#include "tst_connections.moc"
