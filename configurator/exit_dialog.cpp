/*
 * Builds the four-button exit dialog on a fixed-size form. Each button ends exec with its own
 * TResult value, so Ask can cast exec's result directly.
 */
#include "configurator/exit_dialog.h"

#include <QPushButton>

#include "configurator/hint_tracker.h"
#include "configurator/image_list.h"
#include "configurator/texts.h"
#include "configurator/widget_util.h"

namespace tessor::conf {

TfTessorFTPServiceExitModal::TfTessorFTPServiceExitModal(QWidget* mainWindow, THintTracker& hints)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("fTessorFTPServiceExitModal"));
    MakeFixedDialog(this);
    ApplyFormFont(this);
    setWindowTitle(U8(txt::kExitCaption));
    setFixedSize(330, 146);

    MakeLabel(this, "Label1", txt::kExitLabel, 8, 8);
    BitBtn3 = MakeButton(this, "BitBtn3", txt::kExitReload, kGlyphSend, 8, 32, 154, 49);
    BitBtn2 = MakeButton(this, "BitBtn2", txt::kExitDiscard, kGlyphExit, 168, 32, 154, 49);
    BitBtn1 = MakeButton(this, "BitBtn1", txt::kExitSave, kGlyphSave, 8, 88, 154, 49);
    BitBtn4 = MakeButton(this, "BitBtn4", txt::kCancel, kGlyphCancel, 168, 88, 154, 49);

    hints.Attach(BitBtn3, U8(txt::kSendHint));
    hints.Attach(BitBtn2, U8(txt::kExitDiscardHint));
    hints.Attach(BitBtn1, U8(txt::kSaveHint));
    hints.Attach(BitBtn4, U8(txt::kExitCancelHint));

    // Reload gives mrIgnore, discard gives mrNo, save gives mrYes and cancel gives mrCancel. These
    // values must stay in step with the enum, because Ask casts the integer back.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrYes); });
    // mrCancel is 0, the same value as reject, so the cancel button, the close box and Escape are
    // all reported alike.
    connect(BitBtn4, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfTessorFTPServiceExitModal::TResult TfTessorFTPServiceExitModal::Ask() {
    CentreOnParent(this);
    // The close box and Escape end with reject(), which is 0: cancel.
    return static_cast<TResult>(exec());
}

}  // namespace tessor::conf
