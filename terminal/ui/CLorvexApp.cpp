#include "terminal/ui/CLorvexApp.h"

#include "terminal/capture/CaptureUi.h"

#include "terminal/core/CCommandLine.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/Title.h"
#include "terminal/ui/CDialogCommands.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/SaveAsPath.h"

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
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::lorvex {

namespace {

const char* const kOpenTitle = "Open Lorvex Configuration File";
const char* const kFilter = "Lorvex Configuration Files (*.lvx)";

} // namespace

CLorvexApp::CLorvexApp() = default;

CLorvexApp::~CLorvexApp()
{
    // The view goes with the frame; nothing may poll a dead document.
    signals_.reset();
    helpRouter_.reset();
    frame_.reset();
    document_.reset();
}

bool CLorvexApp::InitInstance(const QStringList& arguments)
{
    // Profile: Velmora Systems / Lorvex, four recent files.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Systems"));
    QCoreApplication::setApplicationName(QStringLiteral("Lorvex"));
    QApplication::setApplicationDisplayName(QString());

    // Logout, kill or Ctrl+C: File > Exit without questions, from the
    // start on (the port may be open before the window shows).
    signals_ = std::make_unique<ui::TerminationSignals>();

    // The user's guide sits beside the program.
    ProgramFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    CCommandLine commandLine(Options);
    commandLine.ParseArguments(arguments);

    document_ = std::make_unique<CLorvexDoc>(Options, [this](const QString& text) { ShowMessage(text); });
    Document = document_.get();
    if (Options.ShellCommand == StartupOptions::Shell::FileOpen) {
        // A file named on the command line: the view opens it when set up.
        Options.ConfigPath = Options.FileName;
        Options.OpenPending = 1;
    }

    frame_ = std::make_unique<CMainFrame>(this);
    MainFrame = frame_.get();
    signals_->SetFrame(frame_.get());
    // F1 anywhere: the open dialog's context, else the frame's (which the
    // dialogs set while they are open).
    helpRouter_ = std::make_unique<ui::HelpRouter>(
        [this] { return MainFrame ? MainFrame->CurrentHelpContext() : ui::HelpRouter::NoHelp; },
        [this](int context) {
            if (MainFrame)
                MainFrame->ShowHelp(context);
        });
    auto* view = new CLorvexView(this, frame_.get());
    frame_->setCentralWidget(view);
    frame_->UpdateRecentFiles(RecentFiles());
    // Serial Port, Setup and Print: the dialogs and the printed page.
    new CDialogCommands(this, frame_.get(), view);
    view->OnInitialUpdate(frame_.get(), document_.get());
    frame_->setMinimumSize(InitialFrameWidth, InitialFrameHeight);

    frame_->show();
    frame_->SetDocument(document_.get(), view);
    UpdateTitle();
    if (!Options.CaptureFile.isEmpty() && frame_->Capture()) {
        // A capture started from a script or a launcher: the received
        // bytes as they come, appended to the file.
        capture::CaptureOptions capture;
        capture.path = Options.CaptureFile;
        capture.format = capture::CaptureFormat::Raw;
        capture.append = true;
        frame_->Capture()->Start(capture);
    }

    if (!Options.NoSplash) {
        ui::CSplash_Dlg splash(frame_.get());
        splash.exec();
        // Ended during the splash: the window is gone before the
        // application's loop runs, which must then end at once.
        if (ui::TerminationSignals::Ending())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return true;
}

QString CLorvexApp::Title() const
{
    if (!Document)
        return QString::fromLatin1(TitlePrefix);
    return BuildTitle(Document->Record, Document->DefaultConfigActive == 0, Options.ConfigPath);
}

void CLorvexApp::UpdateTitle()
{
    if (MainFrame)
        MainFrame->setWindowTitle(Title());
}

void CLorvexApp::ShowMessage(const QString& text)
{
    ui::ShowMessage(MainFrame, text);
}

bool CLorvexApp::SaveModified()
{
    if (!modified_)
        return true;
    const QString name = pathName_.isEmpty() ? QStringLiteral("Lorvex") : QFileInfo(pathName_).fileName();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Lorvex"), QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, MainFrame);
    box.setObjectName(QStringLiteral("SavePrompt"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // Saving here is allowed even while the Save command is disabled (a
        // customer set): without a usable file it goes on to Save As.
        return DoSave();
    case QMessageBox::Discard:
        modified_ = false;
        return true;
    default:
        return false;
    }
}

void CLorvexApp::OnFileNew()
{
    if (View && !Document->DefaultConfigActive)
        modified_ = Document->IsChanged();
    if (!SaveModified())
        return;
    Document->NewConfiguration();
    modified_ = false;
    pathName_.clear();
    if (View && View->IsSetUp())
        View->RefreshAfterLoad();
    if (View)
        View->UpdateCommandButtons();
    UpdateTitle();
    if (MainFrame)
        MainFrame->UpdateCommandStates();
}

void CLorvexApp::OnFileOpen()
{
    if (View)
        modified_ = Document->IsChanged();
    QFileDialog dialog(MainFrame, QString::fromLatin1(kOpenTitle), QString(), QString::fromLatin1(kFilter));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenDocumentFile(dialog.selectedFiles().first());
}

bool CLorvexApp::OpenDocumentFile(const QString& path)
{
    if (!SaveModified())
        return false;
    if (!View) {
        Options.ConfigPath = path;
        Options.OpenPending = 1;
        return true;
    }
    const CLorvexDoc::OpenResult result = Document->OpenConfiguration(path);
    modified_ = false;
    if (result != CLorvexDoc::OpenResult::Opened) {
        // The record holds the defaults now: show them, not the old set.
        pathName_.clear();
        UpdateTitle();
        View->RefreshAfterLoad();
        if (MainFrame)
            MainFrame->UpdateCommandStates();
        return false;
    }
    pathName_ = path;
    AddRecentFile(path);
    View->ReconnectWithConfiguration();
    UpdateTitle();
    View->RefreshAfterLoad();
    if (MainFrame)
        MainFrame->UpdateCommandStates();
    return true;
}

void CLorvexApp::OpenAtStartup(const QString& path)
{
    const CLorvexDoc::OpenResult result = Document->OpenConfiguration(path);
    modified_ = false;
    if (result == CLorvexDoc::OpenResult::Opened) {
        pathName_ = path;
        AddRecentFile(path);
    }
}

bool CLorvexApp::OnFileSave()
{
    // The command is disabled while a customer set is active; its key does
    // nothing then either.
    if (!CanSave())
        return false;
    return DoSave();
}

bool CLorvexApp::DoSave()
{
    if (!pathName_.isEmpty() && QFileInfo::exists(pathName_)) {
        const bool ok = Document->SaveConfiguration(pathName_);
        if (ok)
            modified_ = false;
        UpdateTitle();
        return ok;
    }
    return OnFileSaveAs();
}

bool CLorvexApp::OnFileSaveAs()
{
    const QString path = AskSaveAsPath(MainFrame, pathName_);
    return !path.isEmpty() && SaveAs(path);
}

bool CLorvexApp::SaveAs(const QString& path)
{
    const bool ok = Document->SaveConfiguration(path);
    pathName_ = path;
    if (ok) {
        modified_ = false;
        AddRecentFile(path);
    }
    UpdateTitle();
    return ok;
}

QStringList CLorvexApp::RecentFiles() const
{
    return ui::ReadRecentFiles(RecentFileCount);
}

void CLorvexApp::AddRecentFile(const QString& path)
{
    const QStringList files = ui::AddRecentFile(path, RecentFileCount);
    if (MainFrame)
        MainFrame->UpdateRecentFiles(files);
}

void CLorvexApp::OnHelpTopics()
{
    ui::HelpWindow::Show(MainFrame, QStringLiteral("lorvex"), 103);
}

void CLorvexApp::OnHelpUsersGuide()
{
    // Beside the program (build folder), else in the installed data folder.
    const QString path = ui::FindDocument(ProgramFolder, QStringLiteral("Lorvex_Users_Guide.pdf"));
    if (QFileInfo::exists(path)) {
        if (!ui::OpenDocumentFile(path)) {
            ShowMessage(QStringLiteral("Unable to open an appropriate PDF reader.\n") +
                        QStringLiteral("A copy of the Adobe Acrobat PDF reader (or equivalent) must be installed on this computer.     "));
        }
    } else {
        ShowMessage(QStringLiteral("Cannot find the file to be opened: ") + path + QStringLiteral("     ") +
                    QStringLiteral("\n\n") + QStringLiteral("This file must be located in the program folder.") +
                    QStringLiteral("     "));
    }
}

void CLorvexApp::OnHelpMakerWeb()
{
    ui::OpenExternal(ui::WebPage());
}

void CLorvexApp::OnHelpProductWeb()
{
    ui::OpenExternal(ui::WebPage(QStringLiteral("/lorvex")));
}

void CLorvexApp::OnHelpWhitePaper()
{
    ui::OpenExternal(ui::WebPage(QStringLiteral("/excel-guide-to-keyboard-wedge-input-and-data-manipulation/")));
}

void CLorvexApp::OnAppAbout()
{
    std::unique_ptr<ui::CAboutDlg> about(ui::CAboutDlg::ForTerminal(MainFrame));
    about->exec();
}

} // namespace velmora::lorvex
