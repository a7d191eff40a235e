/*
 * The terminal's main window builds its File, Edit and Help menus, the "Standard" toolbar and the
 * status bar in its constructor, then publishes itself through a window directory so other
 * programs can post port requests to it. SetDocument comes afterwards and attaches the view:
 * status notes, the port-opened hook and the capture, hex/find, timestamp and plot features, which
 * find their menus by position (File first, Edit second) and the toolbar by name. Command
 * enablement is refreshed when focus moves, when File or Edit opens, and when the print handler
 * changes. Closing decides whether to save silently, prompt, or drop changes.
 */
#include "terminal/ui/CMainFrame.h"

#include "terminal/capture/CaptureUi.h"
#include "terminal/plot/ui/PlotUi.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/hexfind/ui/CHexView.h"
#include "terminal/hexfind/ui/HexFindUi.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/StampUi.h"
#include "terminal/ui/CommandKeys.h"
#include "terminal/transfer/ui/CTransferCommands.h"

#include "common/ipc/PortRequest.h"
#include "common/ipc/WindowDirectory.h"
#include "common/ui/FrameCommands.h"
#include "common/ui/HelpWindow.h"
#include "common/ui/TerminationSignals.h"
#include "common/ui/ThemeIcons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace velmora::lorvex {

// The order matters: BuildToolBar looks up actions that BuildMenus created and uses them without a
// null check, so building the toolbar first would dereference null.
CMainFrame::CMainFrame(CLorvexApp* app) : QMainWindow(nullptr), app_(app)
{
    setObjectName(QStringLiteral("MainFrame"));
    setAcceptDrops(true);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();

    // Other programs find this window by its title and post port requests.
    ipc::WindowDirectory::Callbacks callbacks;
    // These callbacks capture `this`; the directory that holds them is owned by the frame, so they
    // cannot outlive it.
    callbacks.title = [this] { return windowTitle(); };
    callbacks.visible = [this] { return isVisible(); };
    callbacks.postMessage = [this](unsigned message, int wParam, int lParam) { OnPostedMessage(message, wParam, lParam); };
    callbacks.activate = [this] { ui::BringToFront(this); };
    directory_ = std::make_unique<ipc::WindowDirectory>(callbacks, this);

    // Cut, Copy and Paste depend on the view's edit state, so enablement is recomputed each time
    // focus moves from one widget to another.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandStates(); });
}

CMainFrame::~CMainFrame()
{
    // The view goes with the frame's children, after this body: focus
    // changes on the way must not reach a view that is half gone.
    disconnect(qApp, nullptr, this, nullptr);
    // A running capture ends (and closes its file) while the port is there.
    capture_.reset();
    // Nulling the view makes every view_ check (edit commands, transfer output, FocusPane,
    // OnPortRequest) do nothing while the children are torn down.
    view_ = nullptr;
}

bool CMainFrame::IsPublished() const
{
    // The directory is created in the constructor, so this is false only while registration has
    // not succeeded.
    return directory_ && directory_->IsRegistered();
}

QString CMainFrame::ServiceName() const
{
    return directory_ ? directory_->ServiceName() : QString();
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& prompt)
{
    // The action's objectName comes from IdName(id), and Action() finds it by that name; if an id
    // were added twice, Action would return only one of the two.
    QAction* action = ui::AddFrameCommand(this, IdName(id), text, prompt);
    action->setShortcuts(CommandShortcuts(id));
    return action;
}

QAction* CMainFrame::Action(int commandId) const
{
    // findChild searches all descendants. It returns nullptr for an id that was never added, and
    // several callers dereference the result without checking.
    return findChild<QAction*>(IdName(commandId));
}

void CMainFrame::AddTransferCommands(QMenu* file)
{
    // File transfers come after the described items.
    auto* transfers = new transfer::CTransferCommands(
        this, [this]() -> CPortSession* { return view_ ? &view_->Session() : nullptr; },
        [this](const QString& line) {
            if (!view_)
                return;
            // The line is framed by CRLF on both sides so it stands on its own row: "Done" becomes
            // 8 codes, "\r\nDone\r\n".
            const QString text = QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
            // QString::size counts UTF-16 units, so a character outside the Basic Multilingual
            // Plane arrives as two codes, a surrogate pair.
            std::vector<uint16_t> codes(text.utf16(), text.utf16() + text.size());
            view_->CommScreen()->AppendText(static_cast<int>(codes.size()), codes.data());
        });
    file->addSeparator();
    QAction* send = file->addAction(QStringLiteral("Send File\u2026"));
    // These two actions are named directly instead of through AddCommand, so they get no shortcuts
    // from the command table.
    send->setObjectName(QStringLiteral("ID_FILE_SEND_FILE"));
    QAction* receive = file->addAction(QStringLiteral("Receive File\u2026"));
    receive->setObjectName(QStringLiteral("ID_FILE_RECEIVE_FILE"));
    connect(send, &QAction::triggered, transfers, &transfer::CTransferCommands::SendFile);
    connect(receive, &QAction::triggered, transfers, &transfer::CTransferCommands::ReceiveFile);
}

void CMainFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(AddCommand(ID_FILE_NEW, QStringLiteral("&New\tCtrl+N"), QStringLiteral("Create a new configuration\nNew")));
    file->addAction(AddCommand(ID_FILE_OPEN, QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("Open an existing configuration\nOpen")));
    file->addAction(AddCommand(ID_FILE_SAVE, QStringLiteral("&Save\tCtrl+S"), QStringLiteral("Save the active configuration\nSave")));
    file->addAction(AddCommand(ID_FILE_SAVE_AS, QStringLiteral("Save &As..."), QStringLiteral("Save the active configuration with a new name\nSave As")));
    file->addSeparator();
    QList<QAction*> recent;
    // The recent-file ids are consecutive from ID_FILE_MRU_FIRST; with a count of 4 they run from
    // ID_FILE_MRU_FIRST to ID_FILE_MRU_FIRST + 3.
    for (int i = 0; i < CLorvexApp::RecentFileCount; ++i)
        recent << AddCommand(ID_FILE_MRU_FIRST + i, QStringLiteral("Recent File"), QStringLiteral("Open this configuration"));
    recentFiles_.Build(file, recent, [this](const QString& path) { app_->OpenDocumentFile(path); });
    QAction* exit = AddCommand(ID_APP_EXIT, QStringLiteral("E&xit"), QStringLiteral("\nExit"));
    file->addAction(exit);
    AddTransferCommands(file);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    QAction* undo = AddCommand(ID_EDIT_UNDO, QStringLiteral("Undo"), QStringLiteral("Undo the last action\nUndo"));
    QAction* cut = AddCommand(ID_EDIT_CUT, QStringLiteral("Cut"), QStringLiteral("Cut the selection and put it on the Clipboard\nCut"));
    QAction* copy = AddCommand(ID_EDIT_COPY, QStringLiteral("Copy"), QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"));
    QAction* paste = AddCommand(ID_EDIT_PASTE, QStringLiteral("Paste"), QStringLiteral("Insert Clipboard contents into Local Commands window\nPaste"));
    for (QAction* a : {undo, cut, copy, paste})
        edit->addAction(a);
    // Edit state can change without any focus move (a new selection, for example), so the states
    // are refreshed again just before either menu opens.
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(AddCommand(ID_HELP_TOPICS, QStringLiteral("Help Topics..."), QStringLiteral("Show the help topics\nHelp topics")));
    help->addAction(AddCommand(ID_HELP_USERS_GUIDE, QStringLiteral("Lorvex User's Guide (PDF Document)"), QStringLiteral("User's Guide (requires a PDF reader)\nUser's guide")));
    help->addSeparator();
    help->addAction(AddCommand(ID_HELP_MAKER_WEB, QStringLiteral("Velmora on the Web"), QStringLiteral("Go to the Velmora web page\nVelmora web")));
    help->addAction(AddCommand(ID_HELP_PRODUCT_WEB, QStringLiteral("Lorvex on the Web"), QStringLiteral("Go to the Lorvex web page\nLorvex web page")));
    help->addSeparator();
    help->addAction(AddCommand(ID_HELP_WHITE_PAPER, QStringLiteral("White Paper: Keyboard Wedge Output to Excel"), QString()));
    help->addSeparator();
    help->addAction(AddCommand(ID_APP_ABOUT, QStringLiteral("About Lorvex..."), QStringLiteral("Display program information, version number and copyright\nAbout")));

    // Commands without a menu entry: Print (toolbar and context menu), Help
    // (F1 reaches it through the application's help routing, in menus and
    // dialogs too), the default help and the pane keys.
    QAction* print = AddCommand(ID_FILE_PRINT, QStringLiteral("Print"), QStringLiteral("Print the selection in the Communications window\nPrint"));
    // Print stays disabled until SetPrintHandler supplies a handler; UpdateCommandStates
    // re-derives its state from CanPrint.
    print->setEnabled(false);
    AddCommand(ID_HELP, QStringLiteral("Help"), QString());
    AddCommand(ID_DEFAULT_HELP, QStringLiteral("Help"), QString());
    AddCommand(ID_NEXT_PANE, QStringLiteral("Next Pane"), QString());
    AddCommand(ID_PREV_PANE, QStringLiteral("Previous Pane"), QString());

    // The connections come after every AddCommand call because Action() can only find actions that
    // already exist.
    connect(Action(ID_FILE_NEW), &QAction::triggered, this, [this] { app_->OnFileNew(); });
    connect(Action(ID_FILE_OPEN), &QAction::triggered, this, [this] { app_->OnFileOpen(); });
    connect(Action(ID_FILE_SAVE), &QAction::triggered, this, [this] { app_->OnFileSave(); });
    connect(Action(ID_FILE_SAVE_AS), &QAction::triggered, this, [this] { app_->OnFileSaveAs(); });
    // Exit goes through close(), so it passes the same save checks in closeEvent as closing the
    // window.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(undo, &QAction::triggered, this, [this] { if (view_) view_->EditCommands().Undo(); });
    connect(cut, &QAction::triggered, this, [this] { if (view_) view_->EditCommands().Cut(); });
    connect(copy, &QAction::triggered, this, [this] { if (view_) view_->EditCommands().Copy(); });
    connect(paste, &QAction::triggered, this, [this] { if (view_) view_->EditCommands().Paste(); });
    connect(print, &QAction::triggered, this, &CMainFrame::Print);
    connect(Action(ID_HELP_TOPICS), &QAction::triggered, this, [this] { app_->OnHelpTopics(); });
    connect(Action(ID_HELP_USERS_GUIDE), &QAction::triggered, this, [this] { app_->OnHelpUsersGuide(); });
    connect(Action(ID_HELP_MAKER_WEB), &QAction::triggered, this, [this] { app_->OnHelpMakerWeb(); });
    connect(Action(ID_HELP_PRODUCT_WEB), &QAction::triggered, this, [this] { app_->OnHelpProductWeb(); });
    connect(Action(ID_HELP_WHITE_PAPER), &QAction::triggered, this, [this] { app_->OnHelpWhitePaper(); });
    connect(Action(ID_APP_ABOUT), &QAction::triggered, this, [this] { app_->OnAppAbout(); });
    connect(Action(ID_HELP), &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(Action(ID_DEFAULT_HELP), &QAction::triggered, this, &CMainFrame::OnDefaultHelp);
    connect(Action(ID_NEXT_PANE), &QAction::triggered, this, [this] { FocusPane(true); });
    connect(Action(ID_PREV_PANE), &QAction::triggered, this, [this] { FocusPane(false); });
}

void CMainFrame::BuildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    // SetDocument finds this toolbar by its objectName to give the capture feature its button.
    bar->setObjectName(QStringLiteral("Standard"));
    bar->setMovable(true);
    // The desktop's pictures by their standard names; ours where it has none.
    const std::pair<int, const char*> icons[] = {
        {ID_FILE_NEW, "document-new"}, {ID_FILE_OPEN, "document-open"}, {ID_FILE_SAVE, "document-save"},
        {0, nullptr},
        {ID_FILE_PRINT, "document-print"},
        {0, nullptr},
        {ID_EDIT_CUT, "edit-cut"}, {ID_EDIT_COPY, "edit-copy"}, {ID_EDIT_PASTE, "edit-paste"}};
    for (const auto& [id, icon] : icons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        action->setIcon(ui::ThemeIcon(QString::fromLatin1(icon)));
        bar->addAction(action);
    }
    // Menu entries that have a standard picture show it too.
    const std::pair<int, const char*> menuIcons[] = {
        {ID_FILE_SAVE_AS, "document-save-as"}, {ID_APP_EXIT, "application-exit"}, {ID_EDIT_UNDO, "edit-undo"},
        {ID_HELP_TOPICS, "help-contents"},     {ID_APP_ABOUT, "help-about"}};
    for (const auto& [id, icon] : menuIcons)
        Action(id)->setIcon(ui::ThemeIcon(QString::fromLatin1(icon)));
}

void CMainFrame::BuildStatusBar()
{
    statusBar()->showMessage(QStringLiteral("Ready"));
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
    // The status text goes back to "Ready" when a prompt is cleared.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->showMessage(QStringLiteral("Ready"));
    });
}

namespace {

// The hex view and Find on the communications screen, reaching it through
// the hooks given here: their commands go to the Edit menu and the
// screen's context menu.
void AddHexFind(QWidget* frame, QMenu* editMenu, CLorvexView* view)
{
    CVideoScreen* screen = view->CommScreen();
    // The hooks give the hex view and Find access to the screen's lines, bytes, colours, selection
    // and scrolling without depending on CVideoScreen itself.
    hexfind::ScreenHooks hooks;
    hooks.screen = screen;
    hooks.lines = &screen->Lines();
    hooks.bytes = &screen->Bytes();
    hooks.received = CVideoScreen::ReceivedColour;
    hooks.sent = CVideoScreen::TransmittedColour;
    hooks.selectShown = [screen](long long from, long long to) {
        screen->Select(from, to);
        screen->EnsureCaretVisible();
    };
    hooks.shownSelection = [screen] {
        const CScreenView::Selection selection = screen->CurrentSelection();
        return std::make_pair(selection.start, selection.end);
    };
    hooks.topShownIndex = [screen] { return screen->IndexAt(QPoint(0, 0)); };
    hooks.endInView = [screen] { return screen->EndInView(); };
    // Sent and shown as the local commands' bytes are.
    hooks.send = [view, screen](const QByteArray& bytes) {
        // QByteArray yields char, which may be signed, so high bytes widen to large values. The
        // mask restores 0 to 255: byte 0xE9 read as -23 becomes 0xFFE9, then 0xE9.
        std::vector<uint16_t> codes(bytes.begin(), bytes.end());
        for (uint16_t& code : codes)
            code &= 0xFF;
        // The bytes are written to the port first and then echoed on the communications screen in
        // the transmitted colour.
        view->Session().Write(bytes);
        screen->AppendTransmitted(static_cast<int>(codes.size()), codes.data());
    };
    hooks.setShownView = [screen](std::function<QString(bool)> text) { screen->SetShownView(std::move(text)); };
    auto* hexFind = new hexfind::HexFindUi(frame, editMenu, std::move(hooks));
    // The hex command is appended each time the screen builds its context menu, after a separator.
    QObject::connect(screen, &CVideoScreen::ContextMenuPreparing, hexFind,
                     [hexFind](QMenu* menu) {
                         menu->addSeparator();
                         menu->addAction(hexFind->HexAction());
                     });
}

} // namespace

void CMainFrame::SetDocument(CLorvexDoc* document, CLorvexView* view)
{
    document_ = document;
    view_ = view;
    // The connections below are made on each call that passes a view. The feature objects are
    // guarded, so they are created only the first time.
    if (view_)
        connect(view_, &CLorvexView::StatusNote, this, [this](const QString& text, int timeoutMs) {
            statusBar()->showMessage(text, timeoutMs);
        });
    // A port opened by anyone (the user, the watcher) is no longer one a
    // request released.
    if (view_)
        connect(&view_->Session(), &CPortSession::Opened, this, [this] { portRequests_.Forget(); });
    if (view_ && !capture_)
        capture_ = std::make_unique<capture::CaptureUi>(this, menuBar()->actions().constFirst()->menu(),
                                                        findChild<QToolBar*>(QStringLiteral("Standard")), view_->Session());
    if (view_ && !findChild<hexfind::HexFindUi*>())
        AddHexFind(this, menuBar()->actions().at(1)->menu(), view_);
    if (view_ && !findChild<StampUi*>()) {
        auto* stamps = new StampUi(this, menuBar()->actions().at(1)->menu(), view_->CommScreen(), view_->Session());
        // With timestamps shown, each hex row carries its first byte's time.
        if (auto* hexFind = findChild<hexfind::HexFindUi*>()) {
            // The hex view first takes the current timestamp setting, then follows each toggle of
            // it.
            hexFind->HexView()->SetShowTimes(stamps->ShowAction()->isChecked());
            connect(stamps->ShowAction(), &QAction::toggled, hexFind->HexView(), &hexfind::CHexView::SetShowTimes);
        }
    }
    if (view_ && !plot_) {
        plot_ = new plot::PlotUi(this, menuBar()->actions().at(1)->menu(), view_->Session(),
                                 [this] { return QStringLiteral("COM%1").arg(view_->Session().Settings().port); });
        connect(view_->CommScreen(), &CVideoScreen::ContextMenuPreparing, plot_, [this](QMenu* menu) {
            menu->addSeparator();
            menu->addAction(plot_->Action());
        });
    }
    UpdateCommandStates();
}


void CMainFrame::UpdateCommandStates()
{
    // Save is the only command looked up with a check; the Edit and Print actions always exist
    // after BuildMenus.
    if (QAction* save = Action(ID_FILE_SAVE))
        save->setEnabled(app_->CanSave());
    // Because of the short-circuit, EditCommands() is never called while there is no view.
    const bool hasView = view_ != nullptr;
    Action(ID_EDIT_UNDO)->setEnabled(hasView && view_->EditCommands().CanUndo());
    Action(ID_EDIT_CUT)->setEnabled(hasView && view_->EditCommands().CanCut());
    Action(ID_EDIT_COPY)->setEnabled(hasView && view_->EditCommands().CanCopy());
    Action(ID_EDIT_PASTE)->setEnabled(hasView && view_->EditCommands().CanPaste());
    Action(ID_FILE_PRINT)->setEnabled(CanPrint());
}

void CMainFrame::UpdateRecentFiles(const QStringList& files)
{
    recentFiles_.Update(files);
}

void CMainFrame::SetPrintHandler(std::function<void()> handler)
{
    printHandler_ = std::move(handler);
    // Enablement is refreshed at once, so Print turns on as soon as a handler is set and off again
    // if an empty one is passed.
    UpdateCommandStates();
}

void CMainFrame::Print()
{
    if (printHandler_)
        printHandler_();
}

void CMainFrame::ShowHelp(int context)
{
    ui::HelpWindow::Show(this, QStringLiteral("lorvex"), context);
}

void CMainFrame::OnHelp()
{
    ShowHelp(CurrentHelpContext());
}

void CMainFrame::OnDefaultHelp()
{
    ShowHelp(DefaultHelpContext);
}

void CMainFrame::FocusPane(bool next)
{
    if (!view_)
        return;
    QWidget* panes[] = {view_->CommScreen(), view_->LocalScreen()};
    const bool inComm = QApplication::focusWidget() == view_->CommScreen();
    Q_UNUSED(next);  // two panes: next and previous are the same move
    (inComm ? panes[1] : panes[0])->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnPostedMessage(unsigned message, int wParam, int lParam)
{
    if (message == ipc::WM_PORT_REQUEST)
        OnPortRequest(wParam, lParam);
}

int CMainFrame::OnPortRequest(int wParam, int lParam)
{
    // Requests that arrive before SetDocument are ignored but still answered with 1.
    if (!document_ || !view_)
        return 1;
    CPortSession& session = view_->Session();
    const bool samePort = CPortRequests::NamesPort(lParam, session.Settings().port);
    // Only a port this terminal released for a request is taken back: one
    // the user closed, or that never opened, stays closed. A released port
    // is not reconnected behind the other program's back; taking it back
    // resumes the look for a device that is still lost.
    CPortWatcher& watcher = view_->Watcher();
    // Named variants act only on the port named in lParam; unnamed ones act on whatever port this
    // session uses. For example, a ReleasePort naming a different port matches neither branch.
    const bool named = wParam == ipc::PortRequestReleasePort || wParam == ipc::PortRequestTakeBackPort;
    const bool release = wParam == ipc::PortRequestReleasePort || wParam == ipc::PortRequestRelease;
    const bool takeBack = wParam == ipc::PortRequestTakeBackPort || wParam == ipc::PortRequestTakeBack;
    // Handle runs for every request, even one that names another port, so portRequests_ tracks
    // each request; its result decides whether to close or reopen.
    const CPortRequests::Action action = portRequests_.Handle(wParam, lParam, session.IsOpen(), session.Settings().port);
    if (release && (samePort || !named)) {
        // The watcher is released before any close, and only a Close action actually shuts the
        // port, with the reason PortRequest.
        watcher.Release();
        if (action == CPortRequests::Action::Close)
            session.Close(CloseReason::PortRequest);
    } else if (takeBack && (samePort || !named)) {
        if (action == CPortRequests::Action::Reopen)
            view_->ConnectPort(false, false);
        watcher.TakeBack();
        // The other program has just let go: a lost device is looked for at
        // once rather than at the watcher's next tick.
        if (watcher.IsWatching())
            watcher.Check();
    }
    return 1;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Without a view or a document there is nothing to save, so the window simply closes.
    if (!app_->View || !document_) {
        event->accept();
        return;
    }
    // Unchanged settings clear the modified flag, so no later prompt appears.
    if (!document_->IsChanged()) {
        app_->SetModified(false);
        event->accept();
        return;
    }
    if (document_->DefaultConfigActive) {
        // Changed default settings are kept for the next start, silently;
        // but a default file this run did not read (a customer set, a
        // locked or unreadable file) holds the user's own defaults and is
        // never replaced by what this run holds.
        if (!document_->KeepDefaultFile)
            document_->SaveDefaultParameters();
        app_->SetModified(false);
        event->accept();
        return;
    }
    // The default-configuration case comes before this check, so changed defaults are still saved
    // when a signal ends the program.
    if (ui::TerminationSignals::Ending()) {
        // Ended by a signal: nobody can answer the save prompt; the named
        // file stays as it is on disk.
        app_->SetModified(false);
        event->accept();
        return;
    }
    // Setting the flag first makes the application's SaveModified see the document as changed and
    // offer to save; if it returns false (the user cancels), ignoring the event keeps the window
    // open.
    app_->SetModified(true);
    if (app_->SaveModified())
        event->accept();
    else
        event->ignore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    ui::AcceptFileDrag(event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString path = ui::TakeDroppedFile(event);
    // An empty path means the drop held no file to take, and nothing happens; otherwise the window
    // is activated before the file is opened.
    if (!path.isEmpty()) {
        activateWindow();
        app_->OpenDocumentFile(path);
    }
}

} // namespace velmora::lorvex
