/*
 * Runs the connections dialog through a file exchange with the service. A refresh deletes
 * etc/message.txt, sends kCodeConnections through a service session, polls until the file appears,
 * waits a little longer and loads its lines into the list. Disconnecting writes the chosen line
 * into the same file, sends kCodeKick and then refreshes. A refresh is queued each time the dialog
 * is shown, and every wait comes from TExchangeTiming.
 */
#include "configurator/connections_dialog.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <thread>

#include "common/line_list.h"
#include "configurator/hint_tracker.h"
#include "configurator/image_list.h"
#include "configurator/list_lines.h"
#include "configurator/message_box.h"
#include "configurator/service_control.h"
#include "configurator/texts.h"
#include "configurator/widget_util.h"

namespace tessor::conf {

TfTessorFTPUserList::TfTessorFTPUserList(QWidget* mainWindow, THintTracker& hints,
                                         TServiceControl& control, QString exeDir,
                                         TExchangeTiming timing)
    : QDialog(mainWindow), control_(control), exeDir_(std::move(exeDir)), timing_(timing) {
    setObjectName(QStringLiteral("fTessorFTPUserList"));
    MakeFixedDialog(this);
    ApplyFormFont(this);
    setWindowTitle(U8(txt::kConnectionsCaption));
    setFixedSize(484, 212);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(4, 4, 477, 149);
    BitBtn1 = MakeButton(this, "BitBtn1", txt::kRefresh, kGlyphSend, 4, 160, 154, 49);
    BitBtn2 = MakeButton(this, "BitBtn2", txt::kDisconnect, kGlyphStop, 164, 160, 154, 49);
    BitBtn3 = MakeButton(this, "BitBtn3", txt::kCancel, kGlyphCancel, 324, 160, 154, 49);

    hints.Attach(ListBox1, U8(txt::kConnectionsListHint));
    hints.Attach(BitBtn1, U8(txt::kConnectionsRefreshHint));
    hints.Attach(BitBtn2, U8(txt::kDisconnectHint));
    hints.Attach(BitBtn3, U8(txt::kBackHint));

    connect(BitBtn1, &QPushButton::clicked, this, [this] { btConnectionsRefreshClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Button1Click(); });
}

QString TfTessorFTPUserList::MessageFile() const {
    return exeDir_ + QStringLiteral("/../etc/message.txt");
}

void TfTessorFTPUserList::ShowModal() {
    ListBox1->clear();
    CentreOnParent(this);
    exec();
}

void TfTessorFTPUserList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow: the refresh runs once the dialog is on screen, as its own step.
    QTimer::singleShot(0, this, [this] { btConnectionsRefreshClick(); });
}

void TfTessorFTPUserList::btConnectionsRefreshClick() {
    const QString path = MessageFile();
    // The old file is removed first, so its appearance below means the service answered this
    // request.
    if (QFile::exists(path)) QFile::remove(path);

    const auto session = OpenSessionOrTell(control_, this);
    if (!session) return;
    // A failed send shows a message and returns before any waiting.
    if (!session->Control(kCodeConnections)) return ShowMessage(this, U8(txt::kMessageFailed));

    // The service writes the file on its own thread; this window simply waits.
    for (int counter = 0;;) {
        std::this_thread::sleep_for(timing_.PollInterval);
        // The counter is checked after each sleep, so the defaults sleep 31 times, about 3.1
        // seconds, and the window processes no events meanwhile.
        if (++counter > timing_.Polls || QFile::exists(path)) break;
    }
    // No answer in time leaves the list as it was and shows no message.
    if (!QFile::exists(path)) return;
    // The extra wait lets the service finish writing the file it has just created.
    std::this_thread::sleep_for(timing_.Settle);
    try {
        SetLines(ListBox1, LoadLineList(path.toStdString()));
    } catch (const std::exception& e) {
        ShowError(this, QString::fromStdString(e.what()));
    }
}

void TfTessorFTPUserList::Button2Click() {
    const int row = ListBox1->currentRow();
    // Nothing is sent unless a row is current and also selected.
    if (row < 0 || !ListBox1->currentItem()->isSelected()) return;
    try {
        // The message file holds only the exact bytes of the chosen line.
        SaveLineList(MessageFile().toStdString(), {LineAt(ListBox1, row)});
    } catch (const std::exception& e) {
        return ShowError(this, QString::fromStdString(e.what()));
    }
    {
        const auto session = OpenSessionOrTell(control_, this);
        if (!session) return;
        ShowMessage(this, U8(session->Control(kCodeKick) ? txt::kNoticeReceived : txt::kNoticeFailed));
    }   // both handles closed before the list is asked for again
    btConnectionsRefreshClick();
}

void TfTessorFTPUserList::Button1Click() {
    reject();
}

}  // namespace tessor::conf
