#include "configurator/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tessor::conf {

void TDesktopShell::OpenDocument(const QString& path) {
    // A missing file is not handed on: the desktop's opener would only answer
    // with an error window of its own, and the configurator reports nothing.
    if (!QFileInfo::exists(path)) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TDesktopShell::StartProgram(const QString& path, const QStringList& arguments) {
    if (!QFileInfo(path).isExecutable()) return false;
    return QProcess::startDetached(path, arguments, QFileInfo(path).absolutePath());
}

}  // namespace tessor::conf
