// TESSORFTPServiceHelp: shows the product's help. Only one viewer window is
// kept: a second start brings the first one back and ends. "--screenshot
// FILE" renders the window into a PNG file and ends (a developer's aid).
#include <QApplication>
#include <QStringList>

#include "helpviewer/help_window.h"
#include "helpviewer/window_finder.h"

int main(int argc, char** argv) {
    using namespace tessor::help;
    QApplication app(argc, argv);
    if (ActivateExistingWindow(kWindowTitle)) return 0;

    TForm1 window(QApplication::applicationDirPath());
    window.show();

    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--screenshot")) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return window.grab().save(args.at(2), "PNG") ? 0 : 1;
    }
    return QApplication::exec();
}
