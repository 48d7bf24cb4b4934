// TessorFTPConfin: the configurator. Finds every file from the folder of its
// own program file. "--screenshot DIR" renders the windows into DIR and ends.
#include <QApplication>
#include <QStringList>
#include <exception>

#include "common/install_paths.h"
#include "configurator/image_list.h"
#include "configurator/main_window.h"
#include "configurator/message_box.h"
#include "configurator/screenshot.h"
#include "configurator/service_control.h"
#include "configurator/shell.h"
#include "configurator/texts.h"

int main(int argc, char** argv) {
    using namespace tessor::conf;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(txt::kAppTitle));
    QApplication::setWindowIcon(TImageList::AppIcon());

    QString exeDir;
    try {
        exeDir = QString::fromStdString(tessor::ProgramFolder());
    } catch (const std::exception& e) {
        // No window exists yet, so the error box is shown without a parent.
        ShowError(nullptr, QString::fromUtf8(e.what()));
        return 1;
    }
    // The trailing slash is dropped because paths such as the message file are built as exeDir
    // plus "/../etc/".
    if (exeDir.endsWith(QLatin1Char('/'))) exeDir.chop(1);

    TPlatformServiceControl control;
    TDesktopShell shell;
    TForm1 form(control, shell, exeDir);
    // A false result from FormCreate ends the program with status 0 before any window is shown.
    if (!form.FormCreate()) return 0;

    const QStringList args = QApplication::arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    // Screenshot mode needs a folder after the flag; without one the flag is ignored and the
    // window opens as usual. Whether the screenshots succeed decides the exit status.
    if (shot >= 0 && shot + 1 < args.size()) return SaveScreenshots(form, args.at(shot + 1)) ? 0 : 1;

    form.show();
    return QApplication::exec();
}
