/*
 * Shows the help window: a browser that fills a plain widget, opens the start page below the
 * program's folder on the first show, and answers missing local pages with a generated HTML page.
 * Sizing happens twice: the constructor centres an undecorated 800 x 600 guess, and after the
 * first show a zero-delay timer corrects for the window frame.
 */
#include "helpviewer/help_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessor::help {
namespace {

constexpr int kOuterWidth = 800;
constexpr int kOuterHeight = 600;

QString MissingPage(const QString& path) {
    // The path is HTML-escaped, so a file name holding < or & is shown as text, not read as
    // markup.
    return QStringLiteral("<html><body><h3>Страница не найдена</h3><p>%1</p></body></html>")
        .arg(path.toHtmlEscaped());
}

}  // namespace

THelpBrowser::THelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(true);
    setOpenExternalLinks(true);   // a web address goes to the desktop's browser
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    // Only HTML pages given as local files that are not regular files are replaced; images,
    // stylesheets and non-file addresses go to the base loader.
    if (type == QTextDocument::HtmlResource && name.isLocalFile() &&
        !QFileInfo(name.toLocalFile()).isFile()) {
        return MissingPage(name.toLocalFile());
    }
    return QTextBrowser::loadResource(type, name);
}

TForm1::TForm1(QString programFolder) : programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    WebBrowser1 = new THelpBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);
    resize(kOuterWidth, kOuterHeight);
    // The frame is not known yet here, so this centres the bare size; showEvent centres again once
    // decorations exist.
    CentreOnScreen();
}

QString TForm1::StartPage() const {
    return programFolder_ + QStringLiteral("/html/index.htm");
}

void TForm1::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window stays wherever the system put it.
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;   // a restore shows the window again; the page stays where the reader left it
    shown_ = true;
    WebBrowser1->setSource(QUrl::fromLocalFile(StartPage()));
    // The frame is known only now: make the outer size 800 x 600 and centre it.
    QTimer::singleShot(0, this, [this] {
        // With a frame of 810 x 630 around a client area of 800 x 600, frameExtra is 10 x 30 and
        // the client area becomes 790 x 570, bringing the outer size to 800 x 600.
        const QSize frameExtra = frameGeometry().size() - geometry().size();
        resize(QSize(kOuterWidth, kOuterHeight) - frameExtra);
        CentreOnScreen();
    });
}

}  // namespace tessor::help
