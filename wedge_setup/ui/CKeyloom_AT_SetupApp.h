// The setup utility's application object: start-up (profile, program folder,
// command line, document, frame and view), the title, the file commands with
// their modified check, the Help and Utilities commands, and the setup file
// of the command line that is opened after each successful find.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::ui {
class HelpRouter;
class TerminationSignals;
}

namespace velmora::keyloom {

class CKeyloom_AT_SetupDoc;
class CKeyloom_AT_SetupView;
class CMainFrame;

class CKeyloom_AT_SetupApp : public QObject {
    Q_OBJECT
public:
    static constexpr int RecentFileCount = 4;
    static constexpr const char* AppTitle = "Keyloom AT Setup";

    CKeyloom_AT_SetupApp();
    ~CKeyloom_AT_SetupApp() override;

    // Start-up; `arguments` without the program name. False ends the program.
    bool InitInstance(const QStringList& arguments);

    // "Keyloom AT Setup", then " - " and `name` when there is one.
    void SetMainTitle(const QString& name);

    // File commands.
    void OnFileNew();
    void OnFileOpen();
    // The framework's open path: save prompt for a modified setup, then the
    // document's open; on success the path becomes the document's and goes
    // into the recent files. Recent files use it directly.
    bool OpenDocumentFile(const QString& path);
    // A file dropped on the window opens like File Open.
    void OpenDroppedFile(const QString& path);
    bool OnFileSave();
    bool OnFileSaveAs();
    // Save As once a path has been chosen.
    bool SaveAs(const QString& path);
    // Asks whether to save a modified setup: false when the user cancelled.
    bool SaveModified();
    QStringList RecentFiles() const;

    // After a successful find: the setup file of the command line, when one
    // is pending; otherwise the pages show the blocks just read.
    void ShowReadBlocks();
    // The command line's setup file: in the program's folder, or the full
    // path given.
    QString SetupFilePath() const;

    // Help and Utilities.
    void OnHelpUsersGuide();
    void OnWebPage(const QString& path);
    void OnAppAbout();
    // Brings a running terminal forward or starts one; the look for running
    // terminals asks the bus off the window's thread, so the rest follows
    // when the answer is in (TerminalLookPending() until then).
    void OnLaunchTerminal();
    bool TerminalLookPending() const { return terminalLookPending_; }
    void OnSendSetup();
    // F1: the frame's context (107 when it is 0); NoHelp does nothing.
    int CurrentHelpContext() const;
    void ShowHelp(int context);

    CKeyloom_AT_SetupDoc* Document = nullptr;
    CKeyloom_AT_SetupView* View = nullptr;
    CMainFrame* MainFrame = nullptr;
    // Folder of the program file, with its separator; the terminal, the
    // user's guide and the command line's setup file are looked for there.
    QString ProgramFolder;
    QString SetupFileArg;
    int SetupFilePending = 0;

private:
    // The modified check before New and Open: only a setup opened from a
    // file and changed since is offered for saving.
    void CheckModifiedSinceOpened();
    // What is being typed into a field goes into the blocks first.
    void CommitEdits();
    void AddRecentFile(const QString& path);
    void ShowMessage(const QString& text);

    std::unique_ptr<CKeyloom_AT_SetupDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<ui::HelpRouter> helpRouter_;
    std::unique_ptr<ui::TerminationSignals> signals_;
    QPointer<QThread> terminalLook_;  // the last look for running terminals (it deletes itself)
    bool terminalLookPending_ = false;
};

} // namespace velmora::keyloom
