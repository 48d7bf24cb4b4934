// The user editor TfTessorFTPCustomizeUser: login, optional new password and
// home folder of one account. Opened empty for a new account (NewUserMode:
// the folder then follows the login) or filled for an existing one.
#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tessor::conf {

class THintTracker;

class TfTessorFTPCustomizeUser : public QDialog {
    Q_OBJECT
public:
    // exeDir: the configurator's folder without trailing separator.
    TfTessorFTPCustomizeUser(QWidget* mainWindow, THintTracker& hints, QString exeDir);

    // Fills the fields before showing; Prepare then exec() is one edit.
    void Prepare(const QString& login, const QString& folder, bool setPassword);
    QString Login() const;
    QString Folder() const;
    QString Password() const;
    bool SetPassword() const;
    bool NewUserMode() const { return newUserMode_; }

    // The handlers, public so the window's own tests can drive them.
    void FormShow();
    void chbSetPasswordClick();
    void edLoginChange();
    void Button1Click();   // OK
    void Button2Click();   // cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString HomeFolderPath() const;

    QString exeDir_;
    bool newUserMode_ = false;
    QLineEdit* edLogin;
    QCheckBox* chbSetPassword;
    QLineEdit* edPassword;
    QLineEdit* edFolder;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

}  // namespace tessor::conf
