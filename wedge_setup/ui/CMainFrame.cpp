/*
 * Builds the setup program's main window and routes its commands to the application object.
 * AddCommand creates each command as a QAction named after its id and records it, so Action can
 * find it again by id. The toolbar and icon tables reuse the actions BuildMenus made, which is why
 * the constructor builds the menus before the toolbar. UpdateCommandStates runs each time the File
 * menu opens and greys commands by the view's sequence and connection state. The window registers
 * in a window directory whose callbacks may run off the GUI thread, so the title they read sits
 * under a mutex and the shown flag is atomic. Closing goes through the application's save prompt,
 * and dropped files are opened through the application as well.
 */
#include "wedge_setup/ui/CMainFrame.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/ControlIds.h"

#include "common/ipc/WindowDirectory.h"
#include "common/ui/FrameCommands.h"
#include "common/ui/TerminationSignals.h"
#include "common/ui/ThemeIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace velmora::keyloom {

// The application is held by reference and every command handler calls into it, so it must outlive
// the frame. With no parent this is a top-level window.
CMainFrame::CMainFrame(CKeyloom_AT_SetupApp& app) : QMainWindow(nullptr), app_(app)
{
    setObjectName(QStringLiteral("MainFrame"));
    // Caption, system menu and minimise box; no sizing border, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Without this the drag and drop handlers below are never called.
    setAcceptDrops(true);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    // Publish comes last; until SetTitle is first called, the directory's title callback returns
    // an empty string.
    Publish();
}

CMainFrame::~CMainFrame() = default;

// The three callbacks capture this, so they are valid only while the frame exists; the directory
// they are handed to is owned by the frame through directory_.
void CMainFrame::Publish()
{
    // A running terminal is found the same way; this window's title never
    // matches a terminal's, so nothing is posted to it.
    ipc::WindowDirectory::Callbacks callbacks;
    // Returns a copy taken under titleLock_, which pairs with the locked write in SetTitle.
    callbacks.title = [this] {
        std::lock_guard lock(titleLock_);
        return publishedTitle_;
    };
    // shown_ is atomic for the same reason; showEvent and hideEvent keep it.
    callbacks.visible = [this] { return shown_.load(); };
    callbacks.activate = [this] { ui::BringToFront(this); };
    directory_ = std::make_unique<ipc::WindowDirectory>(callbacks, this);
}

bool CMainFrame::IsPublished() const
{
    // False when Publish has not run or the directory did not register.
    return directory_ && directory_->IsRegistered();
}

QString CMainFrame::ServiceName() const
{
    // Empty when there is no directory.
    return directory_ ? directory_->ServiceName() : QString();
}

void CMainFrame::SetTitle(const QString& title)
{
    {
        // Only the copy is locked; the widget title is set after the lock is released.
        std::lock_guard lock(titleLock_);
        publishedTitle_ = title;
    }
    setWindowTitle(title);
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& prompt)
{
    // The object name comes from IdName(id), and Action looks the command up by that same name, so
    // each id should be used once.
    QAction* action = ui::AddFrameCommand(this, IdName(id), text, prompt);
    // Every command lands in commands_, including the recent-file entries and the commands with no
    // menu entry, so UpdateCommandStates can grey all of them.
    commands_.push_back(action);
    return action;
}

QAction* CMainFrame::Action(int commandId) const
{
    // Returns nullptr for an id that no AddCommand call registered. Callers here use the result
    // without a check, so only registered ids may be passed.
    return findChild<QAction*>(IdName(commandId));
}

void CMainFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(AddCommand(ID_FILE_NEW, QStringLiteral("&New"), QStringLiteral("Create a new Keyloom AT setup\nNew")));
    file->addAction(AddCommand(ID_FILE_OPEN, QStringLiteral("&Open..."), QStringLiteral("Open an existing Keyloom AT setup\nOpen")));
    file->addAction(AddCommand(ID_FILE_SAVE, QStringLiteral("&Save"), QStringLiteral("Save the current Keyloom AT setup\nSave")));
    file->addAction(AddCommand(ID_FILE_SAVE_AS, QStringLiteral("Save &As..."),
                               QStringLiteral("Save the current Keyloom AT setup in a new file\nSave As")));
    file->addSeparator();
    QList<QAction*> recent;
    // RecentFileCount entries start with empty text, and recentFiles_ fills them later through
    // UpdateRecentFiles. Only the first entry has a different status prompt.
    for (int i = 0; i < CKeyloom_AT_SetupApp::RecentFileCount; ++i)
        recent << AddCommand(ID_FILE_MRU_FIRST + i, QString(),
                             i == 0 ? QStringLiteral("Open this document") : QStringLiteral("Open this Keyloom AT setup"));
    // Recent files open without the modified check and with no device.
    recentFiles_.Build(file, recent, [this](const QString& path) { app_.OpenDocumentFile(path); });
    QAction* exit = AddCommand(ID_APP_EXIT, QStringLiteral("E&xit"), QStringLiteral("Quit the Keyloom AT setup program"));
    file->addAction(exit);
    // Command states are recomputed each time the File menu opens, just before the user can pick
    // from it.
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

    QMenu* utilities = menuBar()->addMenu(QStringLiteral("&Utilities"));
    utilities->addAction(AddCommand(ID_LAUNCH_TERMINAL, QStringLiteral("Lorvex Communications Test Program"),
                                    QStringLiteral("Load serial communications test program\nLoad Lorvex")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(AddCommand(ID_HELP_HELP, QStringLiteral("Help"), QStringLiteral("Display Keyloom AT Help file")));
    help->addAction(AddCommand(ID_HELP_SPECIAL_CHARS, QStringLiteral("Entering special characters"),
                               QStringLiteral("How to enter special characters such as carrage return, etc.")));
    help->addSeparator();
    help->addAction(AddCommand(ID_HELP_USERS_GUIDE, QStringLiteral("Keyloom AT User's Guide (PDF document)"),
                               QStringLiteral("Keyloom AT User's Guide (requires a PDF reader)")));
    help->addSeparator();
    help->addAction(AddCommand(ID_HELP_MAKER_WEB, QStringLiteral("Velmora on the Web"), QStringLiteral("Go to the Velmora home page on the web")));
    help->addAction(AddCommand(ID_HELP_PURCHASE, QStringLiteral("Purchase Keyloom AT"),
                               QStringLiteral("Go to the main Keyloom page on the Velmora web site")));
    help->addAction(AddCommand(ID_HELP_SOFTWARE_UPDATES, QStringLiteral("Software Updates"),
                               QStringLiteral("Check the Velmora web for Keyloom software & firmware updates")));
    help->addAction(AddCommand(ID_HELP_FIRMWARE_UPDATES, QStringLiteral("Firmware Updates"), QString()));
    help->addSeparator();
    help->addAction(AddCommand(ID_HELP_WHITE_PAPER, QStringLiteral("White Paper: Keyboard Wedge Output to Excel"), QString()));
    help->addSeparator();
    help->addAction(AddCommand(ID_APP_ABOUT, QStringLiteral("About Keyloom AT Setup..."),
                               QStringLiteral("Display program information, version number and copyright\nAbout")));

    // Commands without a menu entry: F1 (the application-wide help routing
    // catches the key), the default help and the toolbar's Send Setup.
    AddCommand(ID_HELP, QStringLiteral("Help"), QStringLiteral("Display Keyloom AT Help file"));
    AddCommand(ID_DEFAULT_HELP, QStringLiteral("Help"), QString());
    // Send Setup has its only visible place on the toolbar.
    AddCommand(ID_SEND_SETUP, QStringLiteral("Send Setup"), QStringLiteral("Send setup to Keyloom\nSend setup to Keyloom"));

    // The lookups below depend on the AddCommand calls above having run first.
    connect(Action(ID_FILE_NEW), &QAction::triggered, this, [this] { app_.OnFileNew(); });
    connect(Action(ID_FILE_OPEN), &QAction::triggered, this, [this] { app_.OnFileOpen(); });
    connect(Action(ID_FILE_SAVE), &QAction::triggered, this, [this] { app_.OnFileSave(); });
    connect(Action(ID_FILE_SAVE_AS), &QAction::triggered, this, [this] { app_.OnFileSaveAs(); });
    // Exit closes the window instead of quitting directly, so closeEvent and its save prompt still
    // run.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(Action(ID_LAUNCH_TERMINAL), &QAction::triggered, this, [this] { app_.OnLaunchTerminal(); });
    connect(Action(ID_SEND_SETUP), &QAction::triggered, this, [this] { app_.OnSendSetup(); });
    // The Help menu entry and the default help both open DefaultHelpContext, whereas ID_HELP goes
    // through OnHelp.
    connect(Action(ID_HELP_HELP), &QAction::triggered, this, [this] { app_.ShowHelp(DefaultHelpContext); });
    connect(Action(ID_DEFAULT_HELP), &QAction::triggered, this, [this] { app_.ShowHelp(DefaultHelpContext); });
    connect(Action(ID_HELP_SPECIAL_CHARS), &QAction::triggered, this, [this] { app_.ShowHelp(HELP_SPECIAL_CHARACTERS); });
    connect(Action(ID_HELP), &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(Action(ID_HELP_USERS_GUIDE), &QAction::triggered, this, [this] { app_.OnHelpUsersGuide(); });
    // The web commands differ only in the path they pass to OnWebPage; this one passes an empty
    // path.
    connect(Action(ID_HELP_MAKER_WEB), &QAction::triggered, this, [this] { app_.OnWebPage(QString()); });
    connect(Action(ID_HELP_PURCHASE), &QAction::triggered, this,
            [this] { app_.OnWebPage(QStringLiteral("/shop/hardware-wedge/keyloom-at")); });
    connect(Action(ID_HELP_SOFTWARE_UPDATES), &QAction::triggered, this,
            [this] { app_.OnWebPage(QStringLiteral("/keyloom-keyboard-wedges/setup-programs-utilities")); });
    connect(Action(ID_HELP_FIRMWARE_UPDATES), &QAction::triggered, this,
            [this] { app_.OnWebPage(QStringLiteral("/keyloom-keyboard-wedges/firmware-updates")); });
    connect(Action(ID_HELP_WHITE_PAPER), &QAction::triggered, this,
            [this] { app_.OnWebPage(QStringLiteral("/excel-guide-to-keyboard-wedge-input-and-data-manipulation")); });
    connect(Action(ID_APP_ABOUT), &QAction::triggered, this, [this] { app_.OnAppAbout(); });
}

void CMainFrame::BuildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("Standard"));
    // Docked at the top for good: no gripper.
    bar->setMovable(false);
    bar->setFloatable(false);
    // With its view action disabled, the toolbar cannot be hidden through that action.
    bar->toggleViewAction()->setEnabled(false);
    // Turning off the frame's context menu removes the right-click menu that would list the
    // toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);
    // The desktop's pictures by their standard names; ours where it has none.
    const std::pair<int, const char*> buttons[] = {
        {ID_FILE_NEW, "document-new"}, {ID_FILE_OPEN, "document-open"}, {ID_FILE_SAVE, "document-save"},
        {0, nullptr},
        {ID_LAUNCH_TERMINAL, "utilities-terminal"},
        {0, nullptr},
        {ID_SEND_SETUP, "document-send"}};
    // Entries with id 0 are separators, so 0 must not be a command id. Every other id must already
    // have a command, since Action's result is used without a check.
    for (const auto& [id, icon] : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        action->setIcon(ui::ThemeIcon(QString::fromLatin1(icon)));
        // The toolbar button shares the menu's action, so enabling or greying one changes both.
        bar->addAction(action);
    }
    // Menu entries that have a standard picture show it too.
    const std::pair<int, const char*> menuIcons[] = {
        {ID_FILE_SAVE_AS, "document-save-as"}, {ID_APP_EXIT, "application-exit"},
        {ID_HELP_HELP, "help-contents"},       {ID_APP_ABOUT, "help-about"}};
    // These ids must also be registered commands, for the same reason.
    for (const auto& [id, icon] : menuIcons)
        Action(id)->setIcon(ui::ThemeIcon(QString::fromLatin1(icon)));
}

void CMainFrame::BuildStatusBar()
{
    // The window has no sizing border, so the size grip is turned off.
    statusBar()->setSizeGripEnabled(false);
    statusBar()->showMessage(QString::fromLatin1(IdleText));
    // Three lock-key indicators are added, and each label's object name equals its text so it can
    // be found by that name.
    for (const char* key : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(key), statusBar());
        indicator->setObjectName(QString::fromLatin1(key));
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        // Lock-key states are not reported to applications on every
        // desktop: the indicators stay greyed, as with the keys off.
        indicator->setEnabled(false);
        statusBar()->addPermanentWidget(indicator);
    }
    // The idle text comes back when a prompt is cleared.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        // An empty message means a prompt was cleared. Putting the idle text back emits
        // messageChanged again with non-empty text, so this does not loop.
        if (text.isEmpty())
            statusBar()->showMessage(QString::fromLatin1(IdleText));
    });
}

void CMainFrame::UpdateCommandStates()
{
    // The window takes no input while a sequence runs: its commands show it
    // from the start of the sequence to its end.
    const bool busy = app_.View && app_.View->SequenceRunning();
    // When busy, every command goes grey, Exit and Help included, and the connection check below
    // is skipped.
    for (QAction* action : commands_)
        action->setEnabled(!busy);
    if (busy)
        return;
    // When not busy, everything has just been enabled, and then only the five commands below
    // follow the link. With no view, busy and connected are both false, so those five go grey and
    // the rest stay enabled.
    const bool connected = app_.View && app_.View->Connected();
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SEND_SETUP})
        Action(id)->setEnabled(connected);
}

void CMainFrame::UpdateRecentFiles(const QStringList& files)
{
    recentFiles_.Update(files);
}

void CMainFrame::OnHelp()
{
    // Asks the application for the help context at the moment help is requested.
    app_.ShowHelp(app_.CurrentHelpContext());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Ended by a signal: nobody can answer the save prompt; an unsaved
    // setup is left as the file on disk holds it.
    if (ui::TerminationSignals::Ending()) {
        event->accept();
        return;
    }
    // If SaveModified returns false the window stays open; if it returns true the window closes.
    if (app_.SaveModified())
        event->accept();
    else
        event->ignore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // AcceptFileDrag decides whether the drag is accepted.
    ui::AcceptFileDrag(event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString path = ui::TakeDroppedFile(event);
    // An empty path means the drop held no file to open, and then nothing happens.
    if (!path.isEmpty()) {
        // The frame is activated before the document opens, so the window the file was dropped on
        // comes to the front.
        activateWindow();
        app_.OpenDroppedFile(path);
    }
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shown_ feeds the directory's visible callback.
    shown_ = true;
}

void CMainFrame::hideEvent(QHideEvent* event)
{
    // Both show and hide run the base handler first.
    QMainWindow::hideEvent(event);
    // Minimising hides the window too, but it stays a visible window.
    if (!isMinimized())
        shown_ = false;
}

} // namespace velmora::keyloom
