/*
 * Shows the main window and then two of its dialogs one after another, saving each as a PNG file.
 * Events are pumped before every grab so that layout and painting are finished. The ok flag
 * accumulates the results, so a failed save does not stop the later ones but makes the overall
 * result false.
 */
#include "configurator/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "configurator/connections_dialog.h"
#include "configurator/main_window.h"
#include "configurator/user_editor.h"

namespace tessor::conf {
namespace {

void Settle() {
    // A single pass may leave events that were posted during processing, such as deferred layouts,
    // so five passes are run.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool Save(QWidget& window, const QString& path) {
    Settle();
    return window.grab().save(path, "PNG");
}

}  // namespace

bool SaveScreenshots(TForm1& form, const QString& folder) {
    QDir().mkpath(folder);
    form.show();
    bool ok = Save(form, folder + QStringLiteral("/main.png"));

    // The editor as it opens for the selected account.
    TfTessorFTPCustomizeUser& editor = form.CustomizeUser();
    const int row = form.lbUsers->currentRow();
    // With no current row the editor opens with an empty login. The folder is taken from edFolder
    // either way.
    editor.Prepare(row >= 0 ? form.lbUsers->item(row)->text() : QString(), form.edFolder->text(), false);
    editor.show();
    // Save comes before && ok, so each file is still written after an earlier failure.
    ok = Save(editor, folder + QStringLiteral("/user_editor.png")) && ok;
    editor.hide();

    // The connections dialog after its first refresh.
    TfTessorFTPUserList& list = form.UserList();
    list.show();
    Settle();
    // The list is looked up by its object name. If it is not found or is empty, nothing is
    // selected.
    if (auto* box = list.findChild<QListWidget*>(QStringLiteral("ListBox1")); box && box->count() > 0) {
        box->setCurrentRow(0);
    }
    ok = Save(list, folder + QStringLiteral("/connections.png")) && ok;
    list.hide();
    return ok;
}

}  // namespace tessor::conf
