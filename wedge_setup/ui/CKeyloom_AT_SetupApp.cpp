#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/SetupFile.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/SetupCommandLine.h"
#include "wedge_setup/ui/SetupFileDialogs.h"
#include "wedge_setup/ui/TerminalLauncher.h"

#include "common/ipc/WindowDirectory.h"

#include "common/ui/AboutDialogs.h"
#include "common/ui/HelpRouter.h"
#include "common/ui/HelpWindow.h"
#include "common/ui/InstallPaths.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProductInfo.h"
#include "common/ui/RecentFiles.h"
#include "common/ui/Shell.h"
#include "common/ui/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace velmora::keyloom {

namespace {

const char* const HelpProgram = "keyloom";
const char* const UsersGuide = "Keyloom_AT_Users_Guide.pdf";

} // namespace

CKeyloom_AT_SetupApp::CKeyloom_AT_SetupApp() = default;

CKeyloom_AT_SetupApp::~CKeyloom_AT_SetupApp()
{
    // A look for running terminals ends within its deadline; its thread
    // would delete itself through an event loop that no longer runs.
    if (terminalLook_) {
        terminalLook_->wait();
        delete terminalLook_.data();
    }
    signals_.reset();
    helpRouter_.reset();
    // The view (with the link) goes with the frame, before the document.
    frame_.reset();
    document_.reset();
}

bool CKeyloom_AT_SetupApp::InitInstance(const QStringList& arguments)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Systems"));
    QCoreApplication::setApplicationName(QString::fromLatin1(AppTitle));
    // The window titles are set in full; nothing is appended to them.
    QApplication::setApplicationDisplayName(QString());

    // Logout, kill or Ctrl+C: File > Exit without questions, from the
    // start on.
    signals_ = std::make_unique<ui::TerminationSignals>();

    ProgramFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    SetupCommandLine commandLine;
    commandLine.Parse(arguments);
    SetupFileArg = commandLine.SetupFileArg;
    SetupFilePending = commandLine.SetupFilePending;

    document_ = std::make_unique<CKeyloom_AT_SetupDoc>([this](const QString& name) { SetMainTitle(name); },
                                                       [this](const QString& text) { ShowMessage(text); });
    Document = document_.get();
    frame_ = std::make_unique<CMainFrame>(*this);
    MainFrame = frame_.get();
    // Once a running device sequence has finished (its port released, a
    // terminal told to take its port back).
    signals_->SetFrame(frame_.get(), [this] { return !View || !View->SequenceRunning(); });
    auto* view = new CKeyloom_AT_SetupView(*this, frame_.get());
    frame_->setCentralWidget(view);
    Document->OnNewDocument();
    view->OnInitialUpdate();

    helpRouter_ = std::make_unique<ui::HelpRouter>([this] { return CurrentHelpContext(); }, [this](int context) { ShowHelp(context); });

    frame_->UpdateRecentFiles(RecentFiles());
    frame_->UpdateCommandStates();
    frame_->show();
    view->PlaceFrame();
    return true;
}

void CKeyloom_AT_SetupApp::SetMainTitle(const QString& name)
{
    QString title = QString::fromLatin1(AppTitle);
    if (!name.isEmpty())
        title += QStringLiteral(" - ") + name;
    if (MainFrame)
        MainFrame->SetTitle(title);
}

void CKeyloom_AT_SetupApp::ShowMessage(const QString& text)
{
    ui::ShowMessage(MainFrame, text);
}

// ---- Setup files ---------------------------------------------------------

void CKeyloom_AT_SetupApp::CommitEdits()
{
    if (View)
        View->CommitFocusedField();
}

void CKeyloom_AT_SetupApp::CheckModifiedSinceOpened()
{
    CommitEdits();
    if (View && Document->OpenedFromFile == 1 && Document->DiffersFromSaved() == 1)
        Document->Modified = true;
}

bool CKeyloom_AT_SetupApp::SaveModified()
{
    CommitEdits();
    if (!Document || !Document->Modified)
        return true;
    const QString name = Document->PathName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(Document->PathName).fileName();
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(AppTitle), QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, MainFrame);
    box.setObjectName(QStringLiteral("SavePrompt"));
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return OnFileSave();
    case QMessageBox::No:
        Document->Modified = false;
        return true;
    default:
        return false;
    }
}

void CKeyloom_AT_SetupApp::OnFileNew()
{
    CommitEdits();
    if (!Document->Modified)
        CheckModifiedSinceOpened();
    if (!SaveModified())
        return;
    Document->OnNewDocument();
    MainFrame->UpdateCommandStates();
}

void CKeyloom_AT_SetupApp::OnFileOpen()
{
    CheckModifiedSinceOpened();
    const QString path = AskOpenSetupFile(MainFrame);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CKeyloom_AT_SetupApp::OpenDroppedFile(const QString& path)
{
    CheckModifiedSinceOpened();
    OpenDocumentFile(path);
}

bool CKeyloom_AT_SetupApp::OpenDocumentFile(const QString& path)
{
    if (!SaveModified())
        return false;
    if (!Document->OnOpenDocument(path))
        return false;
    Document->Modified = false;
    Document->PathName = path;
    AddRecentFile(path);
    MainFrame->UpdateCommandStates();
    return true;
}

bool CKeyloom_AT_SetupApp::OnFileSave()
{
    CommitEdits();
    if (!Document->PathName.isEmpty() && QFileInfo::exists(Document->PathName)) {
        const bool saved = Document->OnSaveDocument(Document->PathName);
        if (saved)
            Document->Modified = false;
        return saved;
    }
    return OnFileSaveAs();
}

bool CKeyloom_AT_SetupApp::OnFileSaveAs()
{
    CommitEdits();
    const QString path = AskSaveSetupFile(MainFrame, Document->PathName);
    if (path.isEmpty())
        return false;
    return SaveAs(path);
}

bool CKeyloom_AT_SetupApp::SaveAs(const QString& path)
{
    const bool saved = Document->OnSaveDocument(path);
    // The chosen path is the document's even when writing failed.
    Document->PathName = path;
    AddRecentFile(path);
    if (saved)
        Document->Modified = false;
    return saved;
}

QStringList CKeyloom_AT_SetupApp::RecentFiles() const
{
    return ui::ReadRecentFiles(RecentFileCount);
}

void CKeyloom_AT_SetupApp::AddRecentFile(const QString& path)
{
    const QStringList files = ui::AddRecentFile(path, RecentFileCount);
    if (MainFrame)
        MainFrame->UpdateRecentFiles(files);
}

void CKeyloom_AT_SetupApp::ShowReadBlocks()
{
    if (SetupFilePending) {
        // The command line's file goes over the values just read, so the
        // pages show it against the device.
        const bool opened = OpenDocumentFile(SetupFilePath());
        SetupFilePending = Document->OpenedFromFile;
        if (opened)
            return;
    }
    // A file that could not be read leaves the blocks read from the device,
    // and the pages show those.
    if (View)
        View->ReloadAllPages();
}

QString CKeyloom_AT_SetupApp::SetupFilePath() const
{
    // A name is relative to the program's folder; a full path (a setup file
    // opened from the file manager through the desktop entry) is taken as it
    // is, since the program's folder in front of it would name nothing.
    if (QDir::isAbsolutePath(SetupFileArg))
        return SetupFileArg;
    return ProgramFolder + SetupFileArg;
}

// ---- Help and Utilities --------------------------------------------------

int CKeyloom_AT_SetupApp::CurrentHelpContext() const
{
    if (!MainFrame)
        return CMainFrame::DefaultHelpContext;
    return MainFrame->HelpContext != 0 ? MainFrame->HelpContext : CMainFrame::DefaultHelpContext;
}

void CKeyloom_AT_SetupApp::ShowHelp(int context)
{
    if (context == ui::HelpRouter::NoHelp)
        return;
    ui::HelpWindow::Show(MainFrame, QString::fromLatin1(HelpProgram), context);
}

void CKeyloom_AT_SetupApp::OnHelpUsersGuide()
{
    // Beside the program (build folder), else in the installed data folder.
    const QString path = ui::FindDocument(ProgramFolder, QString::fromLatin1(UsersGuide));
    // Without the file there is nothing a viewer could show.
    if (!QFileInfo::exists(path) || !ui::OpenDocumentFile(path)) {
        ShowMessage(QStringLiteral("Unable to open the Keyloom AT User's Guide.\n\n") +
                    QStringLiteral("The User's Guide and Adobe Acrobat PDF reader (or equivalent) must be installed on this computer."));
    }
}

void CKeyloom_AT_SetupApp::OnWebPage(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui::OpenExternal(ui::WebPage(path, ui::ProductInfo::SetupUtility().secureWeb));
    QApplication::restoreOverrideCursor();
}

void CKeyloom_AT_SetupApp::OnAppAbout()
{
    const int previous = MainFrame->HelpContext;
    MainFrame->HelpContext = ui::HelpRouter::NoHelp;
    View->ModalOpen = 1;
    {
        std::unique_ptr<ui::CAboutDlg> about(ui::CAboutDlg::ForSetupUtility(MainFrame));
        about->exec();
    }
    View->ModalOpen = 0;
    MainFrame->HelpContext = previous;
}

void CKeyloom_AT_SetupApp::OnLaunchTerminal()
{
    if (terminalLookPending_)
        return;  // the command given again before the first look answered
    terminalLookPending_ = true;
    terminalLook_ = velmora::ipc::WindowDirectory::FindVisibleWindowsLater(
        {QString::fromLatin1(terminal_launch::TitlePrefix)}, this, [this](const QList<velmora::ipc::WindowEntry>& windows) {
            terminalLookPending_ = false;
            if (terminal_launch::ActivateFirst(windows))
                return;
            // Whatever port the link knows: the last one found, or 1 before any search.
            if (!terminal_launch::StartTerminal(ProgramFolder, View->Link().DevicePort))
                ShowMessage(terminal_launch::StartFailedMessage());
        });
}

void CKeyloom_AT_SetupApp::OnSendSetup()
{
    View->OnToolbarSendSetup();
}

} // namespace velmora::keyloom
