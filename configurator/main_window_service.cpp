// TForm1: start-up, the service state, start/stop, log, help.
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "configurator/connections_dialog.h"
#include "configurator/image_list.h"
#include "configurator/main_window.h"
#include "configurator/message_box.h"
#include "configurator/service_control.h"
#include "configurator/shell.h"
#include "configurator/state_view.h"
#include "configurator/texts.h"
#include "configurator/widget_util.h"

namespace tessor::conf {
namespace {

// How long one round of the wait after a start or stop lets the window work.
constexpr int kSettleRoundMs = 50;

QIcon GlyphOrNone(int index) {
    return index == kNoGlyph ? QIcon() : TImageList::Glyph(index);
}

}  // namespace

bool TForm1::FormCreate() {
    bool managerFailed = false;
    if (!ServiceInstalled(managerFailed)) {
        if (managerFailed) {
            ShowMessage(this, U8(txt::kManagerFailed));
            return false;
        }
        const QString service = exeDir_ + QStringLiteral("/TessorFTPService");
        if (QFileInfo::exists(service) &&
            Ask(this, U8(txt::kInstallQuestion), U8(txt::kInstallCaption),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes) {
            shell_.StartProgram(service, {QStringLiteral("/install")});
            return false;
        }
    }
    LoadAccounts();
    if (lbUsers->count() > 0) {
        lbUsers->setCurrentRow(0);
        lbUsersClick();
    }
    btRefreshClick();
    return true;
}

bool TForm1::ServiceInstalled(bool& managerFailed) {
    TOpenResult opened;
    const auto session = control_.Open(opened);
    managerFailed = opened == TOpenResult::ManagerFailed;
    return session != nullptr;
}

void TForm1::btRefreshClick() {
    RefreshState();
}

bool TForm1::RefreshState() {
    const auto session = OpenSessionOrTell(control_, this);
    if (!session) return false;
    TServiceState state;
    if (!session->QueryStatus(state)) {
        ShowMessage(this, U8(txt::kStatusFailed));
        return false;
    }
    const TStateView view = StateView(state);
    lbState->setText(U8(view.Text));
    lbState->adjustSize();
    sbControl->setIcon(GlyphOrNone(view.ControlGlyph));
    imState->setIcon(GlyphOrNone(view.StateGlyph));
    sbControl->setEnabled(view.ControlEnabled);
    btConnects->setEnabled(view.ConnectsEnabled);
    return true;
}

void TForm1::sbControlClick() {
    // F9 and the group box reach this even while a previous start or stop is
    // still settling; one wait at a time.
    if (settling_) return;
    {
        const auto session = OpenSessionOrTell(control_, this);
        if (!session) return;
        TServiceState state;
        if (!session->QueryStatus(state)) return ShowMessage(this, U8(txt::kStatusFailed));
        switch (state) {
            case TServiceState::Stopped: session->Start(); break;   // result not checked
            case TServiceState::Running:
                if (!session->Stop()) ShowMessage(this, U8(txt::kCommandFailed));
                break;
            case TServiceState::Paused:
                if (!session->Continue()) ShowMessage(this, U8(txt::kCommandFailed));
                break;
            default: break;   // a pending state: wait for it below
        }
    }   // both handles closed

    // Wait until the state settles (sbControl enabled again) while the window
    // keeps working. A failed refresh has shown its message and ends the wait,
    // as does closing the window.
    settling_ = true;
    while (RefreshState() && !sbControl->isEnabled() && isVisible()) {
        QEventLoop round;
        QTimer::singleShot(kSettleRoundMs, &round, &QEventLoop::quit);
        round.exec();
    }
    settling_ = false;
}

void TForm1::btConnectsClick() {
    if (!btConnects->isEnabled()) return;
    fTessorFTPUserList->ShowModal();
}

void TForm1::btLogClick() {
    shell_.OpenDocument(EtcFolder() + QStringLiteral("log.txt"));   // result not checked
}

void TForm1::help1Click() {
    shell_.StartProgram(exeDir_ + QStringLiteral("/../help/TESSORFTPServiceHelp"), {});
}

}  // namespace tessor::conf
