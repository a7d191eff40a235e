// The setup utility's main window: fixed size, menu bar, toolbar and status
// bar around the view. Holds the help context F1 shows, enables the file
// commands and Send Setup by the link's Connected flag, opens dropped files
// and publishes itself in the window directory.
#pragma once

#include "common/ui/FrameCommands.h"

#include <QMainWindow>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QAction;

namespace velmora::ipc {
class WindowDirectory;
}

namespace velmora::keyloom {

class CKeyloom_AT_SetupApp;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DefaultHelpContext = 107;
    static constexpr const char* IdleText = "Press F1 for Help";

    explicit CMainFrame(CKeyloom_AT_SetupApp& app);
    ~CMainFrame() override;

    // The context F1 shows; pages and dialogs set it while they are shown.
    int HelpContext = DefaultHelpContext;
    // Help command (F1): HelpContext, or the default when it is 0.
    void OnHelp();

    // The window title; the window directory may read it from the worker
    // thread of a device sequence, so it is kept under a lock as well.
    void SetTitle(const QString& title);

    QAction* Action(int commandId) const;
    // New, Open, Save, Save As and Send Setup follow the link's flag; while
    // a device sequence runs every command is greyed.
    void UpdateCommandStates();
    // The recent-file entries of the File menu.
    void UpdateRecentFiles(const QStringList& files);

    bool IsPublished() const;
    QString ServiceName() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QAction* AddCommand(int id, const QString& text, const QString& prompt);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void Publish();

    CKeyloom_AT_SetupApp& app_;
    ui::RecentFileEntries recentFiles_;
    std::vector<QAction*> commands_;
    std::unique_ptr<ipc::WindowDirectory> directory_;
    mutable std::mutex titleLock_;
    QString publishedTitle_;
    std::atomic<bool> shown_{false};
};

} // namespace velmora::keyloom
