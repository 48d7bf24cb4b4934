// The configurator's main window TForm1: the service state with start/stop,
// the account list with its editing buttons, apply, log, help and exit.
// Handlers keep the names of the events they answer; the account handlers
// live in main_window_accounts.cpp, the service ones in main_window_service.cpp.
#pragma once
#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;

namespace tessor::conf {

class TServiceControl;
class TShell;
class THintTracker;
class TfTessorFTPCustomizeUser;
class TfTessorFTPServiceExitModal;
class TfTessorFTPUserList;
struct TExchangeTiming;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // exeDir: the folder of the configurator's file, without trailing separator.
    TForm1(TServiceControl& control, TShell& shell, QString exeDir);
    TForm1(TServiceControl& control, TShell& shell, QString exeDir, const TExchangeTiming& timing);
    ~TForm1() override;

    // Start-up: install question, account files, first refresh. False when
    // the program is to end at once (service program launched with /install,
    // or no service manager).
    bool FormCreate();

    // Service (main_window_service.cpp)
    bool ServiceInstalled(bool& managerFailed);
    void btRefreshClick();
    void sbControlClick();
    void btConnectsClick();
    void btLogClick();
    void help1Click();
    void TrayIcon1Click();
    void OnComponentMouseMove(QWidget* sender);

    // Accounts (main_window_accounts.cpp)
    void lbUsersClick();
    void sbNewUserClick();
    void sbCustomizeClick();
    void sbDeleteUserClick();
    void btSaveClick();
    void btSendClick();
    bool ConfigChanged() const { return configChanged_; }

    TfTessorFTPCustomizeUser& CustomizeUser() { return *fTessorFTPCustomizeUser; }
    TfTessorFTPServiceExitModal& ExitModal() { return *fTessorFTPServiceExitModal; }
    TfTessorFTPUserList& UserList() { return *fTessorFTPUserList; }
    QString ExeDir() const { return exeDir_; }

protected:
    void closeEvent(QCloseEvent* event) override;   // FormCloseQuery
    void changeEvent(QEvent* event) override;       // minimise to the tray

private:
    void BuildStateGroup();
    void BuildParamsGroup();
    void BuildBottomButtons();
    void BuildHiddenMenu();
    void BuildTrayIcon();
    void AssignGlyphs();
    bool LoadAccounts();
    bool RefreshState();   // btRefreshClick; false when the state could not be read
    bool FormCloseQuery();
    QString EtcFolder() const;

    TServiceControl& control_;
    TShell& shell_;
    QString exeDir_;
    bool configChanged_ = false;
    bool settling_ = false;        // sbControlClick is waiting for the state to settle
    std::unique_ptr<THintTracker> hints_;

public:
    // Controls, named as the window's layout names them.
    QGroupBox* GroupBox1;
    QToolButton* imState;
    QLabel* imProtectFromPressing;
    QLabel* lbState;
    QPushButton* btConnects;
    QPushButton* btRefresh;
    QToolButton* sbControl;
    QGroupBox* GroupBox2;
    QLabel* Image1;
    QToolButton* sbNewUser;
    QToolButton* sbDeleteUser;
    QToolButton* sbCustomize;
    QListWidget* lbUsers;
    QLineEdit* edFolder;
    QListWidget* lbFolders;
    QListWidget* lbPas;
    QPushButton* btSend;
    QPushButton* btSave;
    QPushButton* btLog;
    QPushButton* btClose;
    QMenu* PopupMenu1;
    QAction* help1;
    QAction* log1;
    QAction* help2;
    QAction* RunStop1;
    QSystemTrayIcon* TrayIcon1 = nullptr;   // none when the desktop has no tray

private:
    TfTessorFTPCustomizeUser* fTessorFTPCustomizeUser;
    TfTessorFTPServiceExitModal* fTessorFTPServiceExitModal;
    TfTessorFTPUserList* fTessorFTPUserList;
};

}  // namespace tessor::conf
