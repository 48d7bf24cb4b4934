/*
 * Builds the configurator's fixed-size main window and wires it up: a state group with start/stop
 * and refresh, an account group with its list, popup menu and folder field, a row of bottom
 * buttons, an invisible menu that carries the F1/F3/F7/F9 shortcuts, and a tray icon when the
 * desktop has one. The constructor runs the Build steps in order and then creates three dialogs
 * that share the window's hint tracker. The tracker is given a callback that shows a widget's hint
 * in the status bar. Minimising hides the window into the tray when one exists. Closing goes
 * through FormCloseQuery, which asks about unsaved changes only while configChanged_ is set.
 */
#include "configurator/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "configurator/connections_dialog.h"
#include "configurator/exit_dialog.h"
#include "configurator/hint_tracker.h"
#include "configurator/image_list.h"
#include "configurator/state_view.h"
#include "configurator/texts.h"
#include "configurator/user_editor.h"
#include "configurator/widget_util.h"

namespace tessor::conf {
namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 485;
// The status bar takes its 19 pixels out of kClientHeight, so the central widget is 640 by 466 and
// the whole window is 640 by 485.
constexpr int kStatusHeight = 19;

// Sets an icon only for a glyph index of zero or more. The others start empty, and RefreshState
// later gives imState and sbControl the icons for the current state.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, int glyph, int x, int y, int w, int h) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    if (glyph >= 0) button->setIcon(TImageList::Glyph(glyph));
    return button;
}

// Single selection means SelectedRow yields at most one row.
QListWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Double clicks on a group box's own area (not on its controls).
class TDoubleClickFilter final : public QObject {
public:
    // The filter's QObject parent owns it, so it is deleted together with the group box it
    // watches.
    TDoubleClickFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}
    // The filter sees only events delivered to the watched object. Every double click there is
    // consumed and runs the action, and all other events go on to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

}  // namespace

// Delegates with a default-constructed TExchangeTiming, which is handed on to the connections
// dialog.
TForm1::TForm1(TServiceControl& control, TShell& shell, QString exeDir)
    : TForm1(control, shell, std::move(exeDir), TExchangeTiming{}) {}

// hints_ is built in the initialiser list so that it exists before the Build steps and the dialogs
// attach hints to it. Its callback captures this, which is safe because the window owns the
// tracker.
TForm1::TForm1(TServiceControl& control, TShell& shell, QString exeDir, const TExchangeTiming& timing)
    : control_(control), shell_(shell), exeDir_(std::move(exeDir)),
      hints_(std::make_unique<THintTracker>([this](QWidget* sender) { OnComponentMouseMove(sender); })) {
    setObjectName(QStringLiteral("Form1"));
    // The flags leave out a maximise button, which matches the fixed size set below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(U8(txt::kMainCaption));
    ApplyFormFont(this);
    setWindowIcon(TImageList::AppIcon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    setCentralWidget(client);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setFixedHeight(kStatusHeight);
    statusBar()->setSizeGripEnabled(false);
    setFixedSize(kClientWidth, kClientHeight);

    // The Build steps place their controls on centralWidget(), so they must run after
    // setCentralWidget.
    BuildStateGroup();
    BuildParamsGroup();
    BuildBottomButtons();
    BuildHiddenMenu();
    BuildTrayIcon();

    // The dialogs, created once in this order and reused.
    fTessorFTPCustomizeUser = new TfTessorFTPCustomizeUser(this, *hints_, exeDir_);
    // FormCloseQuery relies on this dialog existing whenever the window can be closed.
    fTessorFTPServiceExitModal = new TfTessorFTPServiceExitModal(this, *hints_);
    fTessorFTPUserList = new TfTessorFTPUserList(this, *hints_, control_, exeDir_, timing);
}

// Defined here, where THintTracker is a complete type, because the header only forward-declares it
// and the unique_ptr needs the full type to delete it.
TForm1::~TForm1() = default;

void TForm1::BuildStateGroup() {
    GroupBox1 = new QGroupBox(U8(txt::kStateGroup), centralWidget());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(-1, 0, 641, 73);
    // A double click on the group box's own area starts or stops the service, just like sbControl.
    GroupBox1->installEventFilter(new TDoubleClickFilter(GroupBox1, [this] { sbControlClick(); }));

    // imState only displays the state. The translucent label placed over it with the same
    // geometry, raised and swallowing clicks, keeps it from being pressed. For that reason the
    // state hint is attached to the label and not to the button.
    imState = MakeSpeedButton(GroupBox1, "imState", kNoGlyph, 8, 16, 49, 49);
    imState->setAutoRaise(true);
    imState->setFocusPolicy(Qt::NoFocus);
    imProtectFromPressing = new QLabel(GroupBox1);
    imProtectFromPressing->setObjectName(QStringLiteral("imProtectFromPressing"));
    imProtectFromPressing->setGeometry(8, 16, 49, 49);
    imProtectFromPressing->setAttribute(Qt::WA_TranslucentBackground);
    imProtectFromPressing->raise();
    SwallowMouseClicks(imProtectFromPressing);

    lbState = MakeLabel(GroupBox1, "lbState", txt::kStateUnknown, 59, 35);
    SwallowMouseClicks(lbState);
    btConnects = MakeButton(GroupBox1, "btConnects", txt::kConnects, kGlyphConnections, 256, 15, 154, 49);
    btRefresh = MakeButton(GroupBox1, "btRefresh", txt::kRefresh, kGlyphRefresh, 416, 15, 154, 49);
    // Starts with no icon. RefreshState sets its icon and its enabled state from the service
    // state.
    sbControl = MakeSpeedButton(GroupBox1, "sbControl", kNoGlyph, 576, 15, 57, 49);

    hints_->Attach(imProtectFromPressing, U8(txt::kStateHint));
    hints_->Attach(lbState, U8(txt::kStateHint));
    hints_->Attach(btConnects, U8(txt::kConnectsHint));
    hints_->Attach(btRefresh, U8(txt::kRefreshHint));
    hints_->Attach(sbControl, U8(txt::kControlHint));

    connect(btConnects, &QPushButton::clicked, this, [this] { btConnectsClick(); });
    connect(btRefresh, &QPushButton::clicked, this, [this] { btRefreshClick(); });
    // sbControlClick can also be reached through F9 and the group box double click. The settling_
    // flag inside it lets only one start or stop wait run at a time.
    connect(sbControl, &QToolButton::clicked, this, [this] { sbControlClick(); });
}

void TForm1::BuildParamsGroup() {
    GroupBox2 = new QGroupBox(U8(txt::kParamsGroup), centralWidget());
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(-1, 80, 641, 329);

    MakeLabel(GroupBox2, "Label1", txt::kUsersLabel, 8, 16);
    Image1 = new QLabel(GroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 29, 32, 29);
    Image1->setPixmap(TImageList::UsersPicture());
    Image1->setProperty("hint", U8(txt::kStateHint));   // no mouse-move handler of its own

    sbNewUser = MakeSpeedButton(GroupBox2, "sbNewUser", kGlyphNewUser, 472, 8, 49, 49);
    sbDeleteUser = MakeSpeedButton(GroupBox2, "sbDeleteUser", kGlyphDeleteUser, 528, 8, 49, 49);
    sbCustomize = MakeSpeedButton(GroupBox2, "sbCustomize", kGlyphUserSettings, 584, 8, 49, 49);

    lbUsers = MakeList(GroupBox2, "lbUsers");
    lbUsers->setGeometry(8, 64, 625, 233);
    // CustomContextMenu makes right clicks emit customContextMenuRequested, which opens PopupMenu1
    // below.
    lbUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    QLabel* label2 = MakeLabel(GroupBox2, "Label2", txt::kFolderLabel, 8, 304);
    // Its caption has to fit in the 84 pixels before edFolder.
    QFont narrow = label2->font();
    narrow.setStretch(QFont::SemiCondensed);
    label2->setFont(narrow);
    // adjustSize resizes the label to fit its narrowed text.
    label2->adjustSize();
    edFolder = new QLineEdit(GroupBox2);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setGeometry(92, 300, 541, 19);
    // Read-only. It shows the folder of the selected account, which lbUsersClick fills in from
    // lbFolders.
    edFolder->setReadOnly(true);
    // lbFolders and lbPas are never shown. They hold the folder and password lines, row by row in
    // the same order as lbUsers.
    lbFolders = MakeList(GroupBox2, "lbFolders");
    lbFolders->setVisible(false);
    lbPas = MakeList(GroupBox2, "lbPas");
    lbPas->setVisible(false);

    hints_->Attach(sbNewUser, U8(txt::kNewUserHint));
    hints_->Attach(sbDeleteUser, U8(txt::kDeleteUserHint));
    hints_->Attach(sbCustomize, U8(txt::kCustomizeHint));
    hints_->Attach(lbUsers, U8(txt::kUsersHint));
    hints_->Attach(edFolder, U8(txt::kFolderHint));

    PopupMenu1 = new QMenu(lbUsers);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* customize = PopupMenu1->addAction(TImageList::Glyph(kGlyphUserSettings), U8(txt::kMenuCustomize));
    QAction* newUser = PopupMenu1->addAction(TImageList::Glyph(kGlyphNewUser), U8(txt::kMenuNew));
    QAction* remove = PopupMenu1->addAction(TImageList::Glyph(kGlyphDeleteUser), U8(txt::kMenuDelete));
    // The default action is shown emphasised in the menu. It is the same action a double click on
    // the list runs.
    PopupMenu1->setDefaultAction(customize);

    connect(sbNewUser, &QToolButton::clicked, this, [this] { sbNewUserClick(); });
    connect(sbDeleteUser, &QToolButton::clicked, this, [this] { sbDeleteUserClick(); });
    connect(sbCustomize, &QToolButton::clicked, this, [this] { sbCustomizeClick(); });
    connect(customize, &QAction::triggered, this, [this] { sbCustomizeClick(); });
    connect(newUser, &QAction::triggered, this, [this] { sbNewUserClick(); });
    connect(remove, &QAction::triggered, this, [this] { sbDeleteUserClick(); });
    connect(lbUsers, &QListWidget::itemClicked, this, [this] { lbUsersClick(); });
    // Handling both signals keeps edFolder current for mouse and keyboard moves alike. When the
    // selection is cleared the row is -1, and lbUsersClick returns without a change.
    connect(lbUsers, &QListWidget::currentRowChanged, this, [this] { lbUsersClick(); });
    connect(lbUsers, &QListWidget::itemDoubleClicked, this, [this] { sbCustomizeClick(); });
    connect(lbUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(lbUsers->viewport()->mapToGlobal(at)); });
}

void TForm1::BuildBottomButtons() {
    QWidget* client = centralWidget();
    btSend = MakeButton(client, "btSend", txt::kSend, kGlyphSend, 2, 413, 154, 49);
    btSave = MakeButton(client, "btSave", txt::kSave, kGlyphSave, 162, 413, 154, 49);
    // Stays hidden because every add, edit and delete already calls btSaveClick. FormCloseQuery
    // and btSendClick still call it directly.
    btSave->setVisible(false);
    btSave->setProperty("hint", U8(txt::kSaveHint));
    btLog = MakeButton(client, "btLog", txt::kLog, kGlyphLog, 323, 413, 154, 49);
    btClose = MakeButton(client, "btClose", txt::kClose, kGlyphExit, 484, 413, 154, 49);

    hints_->Attach(btSend, U8(txt::kSendHint));
    hints_->Attach(btLog, U8(txt::kLogHint));
    hints_->Attach(btClose, U8(txt::kCloseHint));

    connect(btSend, &QPushButton::clicked, this, [this] { btSendClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btLog, &QPushButton::clicked, this, [this] { btLogClick(); });
    // close() goes through closeEvent, so the unsaved-changes question also applies to this
    // button.
    connect(btClose, &QPushButton::clicked, this, [this] { close(); });
}

void TForm1::BuildHiddenMenu() {
    // One invisible menu whose items exist only for their shortcuts.
    QMenu* aaa = menuBar()->addMenu(QStringLiteral("aaa"));
    aaa->setObjectName(QStringLiteral("aaa1"));
    aaa->menuAction()->setVisible(false);
    menuBar()->setVisible(false);
    // Stores each created action into the member passed by reference. It also binds the action's
    // shortcut and its trigger to the given handler.
    const auto item = [&](QAction*& action, const char* name, const char* caption, Qt::Key key,
                          void (TForm1::*handler)()) {
        action = aaa->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        // Without this the shortcuts would not fire, because the menu and the menu bar holding the
        // actions are hidden.
        addAction(action);   // the window itself carries the shortcut
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    item(help1, "help1", "help", Qt::Key_F1, &TForm1::help1Click);
    // F3 opens the log, F7 the connections dialog, and F9 starts or stops the service.
    // btConnectsClick does nothing while btConnects is disabled.
    item(log1, "log1", "log", Qt::Key_F3, &TForm1::btLogClick);
    item(help2, "help2", "connections", Qt::Key_F7, &TForm1::btConnectsClick);
    item(RunStop1, "RunStop1", "RunStop", Qt::Key_F9, &TForm1::sbControlClick);
}

void TForm1::BuildTrayIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;   // no tray: the window minimises as usual
    TrayIcon1 = new QSystemTrayIcon(TImageList::AppIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(U8(txt::kTrayHint));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Only the plain Trigger activation toggles the window. Double clicks and context requests
        // on the icon are ignored.
        if (why == QSystemTrayIcon::Trigger) TrayIcon1Click();
    });
    TrayIcon1->show();
}

void TForm1::OnComponentMouseMove(QWidget* sender) {
    statusBar()->showMessage(THintTracker::HintOf(sender));
}

// When the window is visible, not minimised and active, a click puts it away: it is hidden if a
// tray icon exists, otherwise minimised. In every other case the window is restored and brought to
// the front.
void TForm1::TrayIcon1Click() {
    if (isVisible() && !isMinimized() && isActiveWindow()) {
        if (TrayIcon1) hide(); else showMinimized();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising hides the window into the tray, when there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon1) {
        // The hide is posted to the event loop with a zero delay, so the state change finishes
        // before the window disappears.
        QTimer::singleShot(0, this, [this] { hide(); });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    // Hides the icon so it does not stay in the tray after the window has closed.
    if (TrayIcon1) TrayIcon1->hide();
    event->accept();
}

bool TForm1::FormCloseQuery() {
    if (!configChanged_) return true;
    // Yes saves the lists. Ignore sends, which also saves first and then asks the service to
    // reload. No closes without saving, and Cancel keeps the window open.
    switch (fTessorFTPServiceExitModal->Ask()) {
        case TfTessorFTPServiceExitModal::mrCancel: return false;
        case TfTessorFTPServiceExitModal::mrYes: btSaveClick(); return true;
        case TfTessorFTPServiceExitModal::mrIgnore: btSendClick(); return true;
        case TfTessorFTPServiceExitModal::mrNo: return true;
    }
    // Reached only for a result outside the four listed, which keeps the window open.
    return false;
}

}  // namespace tessor::conf
