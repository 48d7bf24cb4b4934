// The help viewer's window TForm1: "TESSOR FTP SERVICE HELP", 800 x 600,
// centred, resizable, one browser control (WebBrowser1) filling it and
// showing html/index.htm below the program's folder.
#pragma once
#include <QString>
#include <QTextBrowser>
#include <QWidget>

namespace tessor::help {

inline constexpr char kWindowTitle[] = "TESSOR FTP SERVICE HELP";

// Shows local HTML pages and follows their links; a page that is not there
// is shown as a short error page of its own.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // programFolder: the folder of the viewer's own file, without trailing separator.
    explicit TForm1(QString programFolder);

    QString StartPage() const;
    THelpBrowser* WebBrowser1;

protected:
    void showEvent(QShowEvent* event) override;   // FormShow

private:
    void CentreOnScreen();
    QString programFolder_;
    bool shown_ = false;
};

}  // namespace tessor::help
