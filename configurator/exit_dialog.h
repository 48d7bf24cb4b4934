// The exit dialog TfTessorFTPServiceExitModal, asked when the window closes
// with unsaved account changes: reload the service, discard, save, or stay.
#pragma once
#include <QDialog>

class QPushButton;

namespace tessor::conf {

class THintTracker;

class TfTessorFTPServiceExitModal : public QDialog {
    Q_OBJECT
public:
    enum TResult { mrCancel = 0, mrIgnore, mrNo, mrYes };

    TfTessorFTPServiceExitModal(QWidget* mainWindow, THintTracker& hints);

    // Shows the dialog centred on the main window; the close box gives mrCancel.
    TResult Ask();

private:
    QPushButton* BitBtn1;   // save
    QPushButton* BitBtn2;   // discard
    QPushButton* BitBtn3;   // reload
    QPushButton* BitBtn4;   // cancel
};

}  // namespace tessor::conf
