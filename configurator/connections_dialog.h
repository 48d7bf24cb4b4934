// The connections dialog TfTessorFTPUserList: asks the running service for
// its connection list (code 136, answered through etc/message.txt) and
// disconnects a chosen connection (its line written to message.txt, code 137).
#pragma once
#include <QDialog>
#include <QString>
#include <chrono>

class QListWidget;
class QPushButton;

namespace tessor::conf {

class THintTracker;
class TServiceControl;

// The waits of the exchange: the file is looked for Polls times, PollInterval
// apart, and read Settle after it appears.
struct TExchangeTiming {
    std::chrono::milliseconds PollInterval{100};
    int Polls = 30;
    std::chrono::milliseconds Settle{500};
};

class TfTessorFTPUserList : public QDialog {
    Q_OBJECT
public:
    TfTessorFTPUserList(QWidget* mainWindow, THintTracker& hints, TServiceControl& control,
                        QString exeDir, TExchangeTiming timing = {});

    // Empties the list and shows the dialog modally, centred on the main window.
    void ShowModal();

    void btConnectionsRefreshClick();   // code 136
    void Button2Click();                // "отключить", code 137
    void Button1Click();                // back to the main window

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString MessageFile() const;

    TServiceControl& control_;
    QString exeDir_;
    TExchangeTiming timing_;
    QListWidget* ListBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
};

}  // namespace tessor::conf
