// The terminal's main window: menu bar, the "Standard" toolbar, status bar
// and the main view. Keeps its first size as the smallest, saves or offers
// to save changed settings on closing, shows help by context and answers
// port requests from other programs.
#pragma once

#include "terminal/ui/ControlIds.h"
#include "terminal/core/CPortRequests.h"
#include "common/ui/FrameCommands.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace velmora::ipc {
class WindowDirectory;
}

namespace velmora::lorvex {

class CLorvexApp;
class CLorvexDoc;
class CLorvexView;
namespace capture {
class CaptureUi;
}
namespace plot {
class PlotUi;
}

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DefaultHelpContext = HelpContextMainWindow;

    explicit CMainFrame(CLorvexApp* app);
    ~CMainFrame() override;

    // Given once after start-up; port requests are ignored before.
    void SetDocument(CLorvexDoc* document, CLorvexView* view);
    CLorvexView* View() const { return view_; }
    // Capture to file: its menu entries, toolbar button and status text
    // (there once SetDocument gave the view).
    capture::CaptureUi* Capture() const { return capture_.get(); }
    // The live plot: its command in the Edit menu and the screen's context
    // menu, and its window (there once SetDocument gave the view).
    plot::PlotUi* Plot() const { return plot_; }

    // Help context shown by Help and F1: 106 / 107 while the port and setup
    // dialogs are open, else 103.
    int HelpContext = DefaultHelpContext;
    // The context Help shows now: HelpContext, or the default when it is 0.
    int CurrentHelpContext() const { return HelpContext != 0 ? HelpContext : DefaultHelpContext; }
    void OnHelp();
    void OnDefaultHelp();
    // Shows the help page of `context`.
    void ShowHelp(int context);

    // WM_PORT_REQUEST: always answers 1.
    int OnPortRequest(int wParam, int lParam);
    // The posted-message entry of the window directory.
    void OnPostedMessage(unsigned message, int wParam, int lParam);
    bool IsPublished() const;
    QString ServiceName() const;

    // Printing plugs in here; until then the Print command is disabled.
    void SetPrintHandler(std::function<void()> handler);
    bool CanPrint() const { return static_cast<bool>(printHandler_); }
    void Print();

    QAction* Action(int commandId) const;
    // Re-enables the Save and Edit commands for the current state.
    void UpdateCommandStates();
    // The recent-file entries of the File menu.
    void UpdateRecentFiles(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // An action for command `id` with its shortcuts from the command table.
    QAction* AddCommand(int id, const QString& text, const QString& prompt);
    void AddTransferCommands(QMenu* file);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void FocusPane(bool next);

    CLorvexApp* app_;
    CLorvexDoc* document_ = nullptr;
    CLorvexView* view_ = nullptr;
    std::unique_ptr<ipc::WindowDirectory> directory_;
    CPortRequests portRequests_;  // a port released for a request, to take back
    std::function<void()> printHandler_;
    ui::RecentFileEntries recentFiles_;
    std::unique_ptr<capture::CaptureUi> capture_;
    plot::PlotUi* plot_ = nullptr;  // a child of the frame
};

} // namespace velmora::lorvex
