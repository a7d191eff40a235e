// The terminal's main window: menu bar, the "Standard" toolbar, status bar
// and the main view. Keeps its first size as the smallest, saves or offers
// to save changed settings on closing, shows help by context and answers
// port requests from other programs.
#pragma once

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

// Menu and toolbar commands.
enum FrameCommandId {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FIRST = 57616,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_HELP_TOPICS = 32805,
    ID_HELP_USERS_GUIDE = 32829,
    ID_HELP_MAKER_WEB = 32803,
    ID_HELP_PRODUCT_WEB = 32825,
    ID_HELP_WHITE_PAPER = 32834,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DefaultHelpContext = 103;

    explicit CMainFrame(CLorvexApp* app);
    ~CMainFrame() override;

    // Given once after start-up; port requests are ignored before.
    void SetDocument(CLorvexDoc* document, CLorvexView* view);
    CLorvexView* View() const { return view_; }

    // Help context shown by Help and F1: 106 / 107 while the port and setup
    // dialogs are open, else 103.
    int HelpContext = DefaultHelpContext;
    void OnHelp();
    void OnDefaultHelp();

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
    QAction* AddCommand(int id, const QString& text, const QString& prompt, const QKeySequence& shortcut = {});
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void FocusPane(bool next);

    CLorvexApp* app_;
    CLorvexDoc* document_ = nullptr;
    CLorvexView* view_ = nullptr;
    std::unique_ptr<ipc::WindowDirectory> directory_;
    std::function<void()> printHandler_;
    QList<QAction*> recentActions_;
    QAction* recentSeparator_ = nullptr;
};

} // namespace velmora::lorvex
