// TForm1: the account list (lbUsers with the hidden lbFolders and lbPas,
// index-aligned) and its editing, saving and sending.
#include <QLineEdit>
#include <QListWidget>
#include <stdexcept>

#include "common/account_files.h"
#include "common/line_list.h"
#include "common/password_digest.h"
#include "configurator/list_lines.h"
#include "configurator/main_window.h"
#include "configurator/message_box.h"
#include "configurator/service_control.h"
#include "configurator/texts.h"
#include "configurator/user_editor.h"
#include "configurator/widget_util.h"

namespace tessor::conf {
namespace {

std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// The edited text of line i: the original bytes when the text was left as
// shown, so a line that is not UTF-8 survives an edit of another field.
std::string Edited(const QListWidget* list, int i, const QString& text) {
    const QListWidgetItem* item = list->item(i);
    if (item && item->text() == text) return LineAt(list, i);
    return Bytes(text);
}

int SelectedRow(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->row(item) : -1;
}

}  // namespace

QString TForm1::EtcFolder() const {
    return exeDir_ + QStringLiteral("/../etc/");
}

bool TForm1::LoadAccounts() {
    // Each file on its own, in order: a file that cannot be read is reported
    // and the window keeps what was loaded.
    const QString etc = EtcFolder();
    const std::pair<QListWidget*, const char*> files[] = {
        {lbUsers, "users.ini"}, {lbFolders, "folders.ini"}, {lbPas, "pas.ini"}};
    bool complete = true;
    for (const auto& [list, name] : files) {
        try {
            SetLines(list, LoadLineList(Bytes(etc + QString::fromLatin1(name))));
        } catch (const std::exception& e) {
            ShowError(this, QString::fromUtf8(e.what()));
            complete = false;
        }
    }
    // Files of unequal length would pair a login with another account's lines
    // at the next save. Missing lines are filled so that they grant nothing:
    // the folder named like the login and no password.
    for (int i = lbFolders->count(); i < lbUsers->count(); ++i) AppendLine(lbFolders, LineAt(lbUsers, i));
    for (int i = lbPas->count(); i < lbUsers->count(); ++i) AppendLine(lbPas, kNoPassword);
    return complete;
}

void TForm1::lbUsersClick() {
    const int i = SelectedRow(lbUsers);
    if (i < 0) return;
    edFolder->setText(QString::fromUtf8(LineAt(lbFolders, i).c_str()));
}

void TForm1::sbNewUserClick() {
    TfTessorFTPCustomizeUser& editor = *fTessorFTPCustomizeUser;
    editor.Prepare(QString(), QString(), true);
    if (editor.exec() != QDialog::Accepted) return;
    configChanged_ = true;
    const int i = lbUsers->count();
    AppendLine(lbUsers, Bytes(editor.Login()));
    SetLineAt(lbFolders, i, Bytes(editor.Folder()));
    SetLineAt(lbPas, i, editor.SetPassword() ? PasswordDigest(Bytes(editor.Password())) : kNoPassword,
              kNoPassword);
    lbUsers->setCurrentRow(i);
    edFolder->setText(editor.Folder());
    btSaveClick();
}

void TForm1::sbCustomizeClick() {
    const int i = SelectedRow(lbUsers);
    if (i < 0) return;
    TfTessorFTPCustomizeUser& editor = *fTessorFTPCustomizeUser;
    editor.Prepare(lbUsers->item(i)->text(), QString::fromUtf8(LineAt(lbFolders, i).c_str()), false);
    if (editor.exec() != QDialog::Accepted) return;
    configChanged_ = true;
    SetLineAt(lbUsers, i, Edited(lbUsers, i, editor.Login()));
    SetLineAt(lbFolders, i, Edited(lbFolders, i, editor.Folder()));
    if (editor.SetPassword()) SetLineAt(lbPas, i, PasswordDigest(Bytes(editor.Password())), kNoPassword);
    edFolder->setText(editor.Folder());
    btSaveClick();
}

void TForm1::sbDeleteUserClick() {
    const int i = SelectedRow(lbUsers);
    if (i < 0) return;
    if (Ask(this, U8(txt::kDeleteQuestion) + lbUsers->item(i)->text(), U8(txt::kDeleteCaption),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes) {
        return;
    }
    configChanged_ = true;
    RemoveLineAt(lbUsers, i);
    RemoveLineAt(lbFolders, i);
    RemoveLineAt(lbPas, i);
    lbUsers->setCurrentItem(nullptr);   // nothing is selected after a delete
    btSaveClick();   // the home folder on disk stays
}

void TForm1::btSaveClick() {
    configChanged_ = false;
    try {
        SaveAccountLists(Bytes(EtcFolder()), {Lines(lbUsers), Lines(lbFolders), Lines(lbPas)});
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

void TForm1::btSendClick() {
    btSaveClick();
    {
        const auto session = OpenSessionOrTell(control_, this);
        if (!session) return;
        ShowMessage(this, U8(session->Control(kCodeReload) ? txt::kNoticeReceived : txt::kNoticeFailed));
    }   // both handles closed
    // The state is re-read after every send, so a stopped service shows as such.
    btRefreshClick();
}

}  // namespace tessor::conf
