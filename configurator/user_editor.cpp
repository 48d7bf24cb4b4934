/*
 * Dialog for one account's login, optional new password and home folder. The caller runs Prepare
 * and then exec(), and reads the result through the getters after accept. showEvent runs FormShow,
 * which fixes new-user mode for that showing from whether the login was empty. In that mode
 * edLoginChange copies every login edit into the folder field. OK refuses an empty login, then
 * looks for the home folder under exeDir/../home/ and offers to create it when missing.
 */
#include "configurator/user_editor.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "configurator/hint_tracker.h"
#include "configurator/image_list.h"
#include "configurator/message_box.h"
#include "configurator/texts.h"
#include "configurator/widget_util.h"

namespace tessor::conf {
namespace {

// Line breaks would split one account into two lines of the account files.
QValidator* SingleLine(QObject* parent) {
    // QRegularExpressionValidator needs the whole input to match, so a typed or pasted CR or LF
    // makes the text invalid and the edit refuses it.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\r\\n]*")), parent);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    // The validator is parented to the edit and is destroyed with it.
    edit->setValidator(SingleLine(edit));
    return edit;
}

}  // namespace

TfTessorFTPCustomizeUser::TfTessorFTPCustomizeUser(QWidget* mainWindow, THintTracker& hints,
                                                   QString exeDir)
    : QDialog(mainWindow), exeDir_(std::move(exeDir)) {
    setObjectName(QStringLiteral("fTessorFTPCustomizeUser"));
    MakeFixedDialog(this);
    ApplyFormFont(this);
    setWindowTitle(U8(txt::kEditorCaption));
    setFixedSize(327, 175);

    MakeLabel(this, "Label1", txt::kLoginLabel, 5, 3);
    edLogin = MakeEdit(this, "edLogin", 5, 19, 316, 19);
    chbSetPassword = new QCheckBox(U8(txt::kSetPassword), this);
    chbSetPassword->setObjectName(QStringLiteral("chbSetPassword"));
    chbSetPassword->setGeometry(5, 43, 97, 17);
    chbSetPassword->adjustSize();   // the caption must stay readable in any font
    edPassword = MakeEdit(this, "edPassword", 5, 63, 316, 19);
    edPassword->setEchoMode(QLineEdit::Password);
    MakeLabel(this, "Label2", txt::kEditorFolderLabel, 5, 83);
    edFolder = MakeEdit(this, "edFolder", 5, 97, 316, 19);
    BitBtn1 = MakeButton(this, "BitBtn1", txt::kOk, kGlyphSave, 5, 120, 154, 49);
    BitBtn2 = MakeButton(this, "BitBtn2", txt::kCancel, kGlyphCancel, 168, 120, 154, 49);
    // MakeButton turns autoDefault off, so Enter anywhere in the dialog presses only this button.
    BitBtn1->setDefault(true);

    hints.Attach(edLogin, U8(txt::kLoginHint));
    hints.Attach(chbSetPassword, U8(txt::kSetPasswordHint));
    hints.Attach(edPassword, U8(txt::kPasswordHint));
    hints.Attach(edFolder, U8(txt::kEditorFolderHint));
    hints.Attach(BitBtn1, U8(txt::kOkHint));
    hints.Attach(BitBtn2, U8(txt::kCancelHint));

    // clicked fires only on user clicks, not on Prepare's setChecked. That is why FormShow sets
    // the password field's enabled state as well.
    connect(chbSetPassword, &QCheckBox::clicked, this, [this] { chbSetPasswordClick(); });
    connect(edLogin, &QLineEdit::textChanged, this, [this] { edLoginChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// Order matters: setting the login fires edLoginChange while newUserMode_ still holds the previous
// showing's value, which may overwrite the folder. Setting the folder afterwards puts the intended
// value back.
void TfTessorFTPCustomizeUser::Prepare(const QString& login, const QString& folder, bool setPassword) {
    edLogin->setText(login);
    edFolder->setText(folder);
    chbSetPassword->setChecked(setPassword);
    // Cleared on every Prepare so a password typed in an earlier edit is never carried into the
    // next one.
    edPassword->clear();
}

QString TfTessorFTPCustomizeUser::Login() const { return edLogin->text(); }
QString TfTessorFTPCustomizeUser::Folder() const { return edFolder->text(); }
QString TfTessorFTPCustomizeUser::Password() const { return edPassword->text(); }
bool TfTessorFTPCustomizeUser::SetPassword() const { return chbSetPassword->isChecked(); }

void TfTessorFTPCustomizeUser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfTessorFTPCustomizeUser::FormShow() {
    // Decided once per showing. Clearing the login later does not switch the mode on.
    newUserMode_ = edLogin->text().isEmpty();
    edPassword->setEnabled(chbSetPassword->isChecked());
    edLogin->setFocus();
}

void TfTessorFTPCustomizeUser::chbSetPasswordClick() {
    edPassword->setEnabled(chbSetPassword->isChecked());
}

void TfTessorFTPCustomizeUser::edLoginChange() {
    // Example: in new-user mode, typing "anna" leaves the folder field as "anna" after each
    // keystroke, which also replaces any folder typed by hand before.
    if (newUserMode_) edFolder->setText(edLogin->text());
}

QString TfTessorFTPCustomizeUser::HomeFolderPath() const {
    // Example: exeDir "/opt/t/bin" with folder "anna" gives "/opt/t/bin/../home/anna". An empty
    // folder yields the home folder itself.
    return exeDir_ + QStringLiteral("/../home/") + edFolder->text();
}

void TfTessorFTPCustomizeUser::Button1Click() {
    if (edLogin->text().isEmpty()) {
        Ask(this, U8(txt::kEmptyLogin), U8(txt::kInputErrorCaption), QMessageBox::Ok,
            QMessageBox::Warning);
        return;
    }
    const QString path = HomeFolderPath();
    // An existing folder closes the editor with no question. A plain file of that name is not a
    // folder and leads to the question.
    if (QFileInfo(path).isDir()) {
        accept();
        return;
    }
    const auto answer = Ask(this, U8(txt::kCreateFolderQuestion) + edFolder->text(),
                            U8(txt::kCreateFolderCaption),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
        // Only this one folder: a missing parent is not created, a failure not reported.
        QDir().mkdir(path);
        accept();
    } else if (answer == QMessageBox::No) {
        // No accepts the edit without a home folder on disk.
        accept();
    }
    // Cancel (or the close box of the question): the editor stays open.
}

void TfTessorFTPCustomizeUser::Button2Click() {
    reject();
}

}  // namespace tessor::conf
