// The terminal's application object: start-up, the document's file
// commands, the title and the Help menu.
#pragma once

#include "terminal/core/StartupOptions.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace velmora::ui {
class HelpRouter;
class TerminationSignals;
}

namespace velmora::lorvex {

class CLorvexDoc;
class CLorvexView;
class CMainFrame;

class CLorvexApp : public QObject {
    Q_OBJECT
public:
    static constexpr int RecentFileCount = 4;

    CLorvexApp();
    ~CLorvexApp() override;

    // Start-up: profile, command line, document/frame/view, the main window,
    // and the splash unless -H. False ends the program.
    bool InitInstance(const QStringList& arguments);

    // The title, always beginning "Velmora Lorvex (".
    void UpdateTitle();
    QString Title() const;

    void OnFileNew();
    void OnFileOpen();
    // Opens `path` as the framework would: save prompt for a changed
    // document first. Used by File Open, the recent files and dropped files.
    bool OpenDocumentFile(const QString& path);
    // The file named on the command line, once the view is set up.
    void OpenAtStartup(const QString& path);
    // The Save command (disabled while a customer set is active).
    bool OnFileSave();
    // Save as the save prompt does it: into the document's file when it
    // exists, otherwise through Save As.
    bool DoSave();
    // Save As: asks for the file (confirming a new or an existing one).
    bool OnFileSaveAs();
    bool SaveAs(const QString& path);
    bool CanSave() const { return Options.CustomerSetCode == 0; }

    void OnHelpTopics();
    void OnHelpUsersGuide();
    void OnHelpMakerWeb();
    void OnHelpProductWeb();
    void OnHelpWhitePaper();
    void OnAppAbout();

    // The framework's modified flag and save prompt.
    void SetModified(bool modified) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    // Asks to save a modified document: false when the user cancelled.
    bool SaveModified();
    // Path of the document as the framework knows it (Save's target).
    QString PathName() const { return pathName_; }

    QStringList RecentFiles() const;

    StartupOptions Options;
    CMainFrame* MainFrame = nullptr;
    CLorvexDoc* Document = nullptr;
    CLorvexView* View = nullptr;
    QString ProgramFolder;
    int InitialFrameWidth = 0;
    int InitialFrameHeight = 0;

private:
    void AddRecentFile(const QString& path);
    void ShowMessage(const QString& text);

    std::unique_ptr<CLorvexDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<ui::HelpRouter> helpRouter_;
    std::unique_ptr<ui::TerminationSignals> signals_;
    bool modified_ = false;
    QString pathName_;
};

} // namespace velmora::lorvex
