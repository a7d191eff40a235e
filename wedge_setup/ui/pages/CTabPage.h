// What every page of the setup utility's tab control shares, and the narrow
// view interface the pages use. Pages edit the document's current blocks in
// place and tell the host after each change; the host (the view) decides what
// the status lines say and which tabs may be selected. Tests drive a page
// with a small host of their own, without the view.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmora::keyloom {

class CKeyloom_AT_SetupDocData;

// The status-line colours: parameters differ from the device / the same.
inline const QColor StatusChanged(128, 0, 0);
inline const QColor StatusSame(0, 128, 0);

// Status-line kinds (SetStatusLines): differs, same, empty; others leave it.
enum StatusKind : int { StatusDiffers = 1, StatusSameAsDevice = 2, StatusEmpty = 3 };

class PageHost {
public:
    virtual ~PageHost() = default;
    // The document's data: current blocks, device and saved copies.
    virtual CKeyloom_AT_SetupDocData& Document() = 0;
    // The device link's Connected flag.
    virtual bool Connected() const = 0;
    // After every edit: compare with the device copy, rewrite the status lines.
    virtual void UpdateModifiedIndication() = 0;
    // Every page loads from the document, then enables by Connected.
    virtual void ReloadAllPages() = 0;
    // The main frame's HelpContext (F1).
    virtual void SetHelpContext(int context) = 0;
    // Shows a help topic at once (the pages' "?" buttons: topic 117).
    virtual void ShowHelpTopic(int context) = 0;
    // The current status-line colour (StatusChanged or StatusSame).
    virtual QColor StatusColor() const = 0;
    // Tabs 2..6 follow EopSendImmediately; the Home page sets them.
    virtual void SetTabDisabled(int index, int flag) = 0;
};

class CTabPage : public QWidget {
    Q_OBJECT
public:
    // Control id of every page's status line.
    static constexpr int IDC_STATUS_LINE = 1095;

    CTabPage(PageHost& host, QWidget* parent = nullptr);

    // Controls from the document's current blocks.
    virtual void LoadPage() = 0;
    // Enables (true) or disables the page's controls as its rules say.
    virtual void EnablePage(bool flag) = 0;
    // Status text of the given kind (Home has its own texts).
    virtual void SetPageStatus(int kind);
    // Help context while the page is shown.
    virtual int HelpContext() const = 0;

    // Repaints the status line in the host's current colour.
    void RefreshStatusColor();
    QString StatusText() const;

    // The shared page texts.
    static QString PageStatusText(int kind);

protected:
    // Creates the status line (control 1095, bold 8-point "Microsoft Sans
    // Serif", centred, two lines); the page places it in its layout.
    QLabel* MakeStatusLine();
    // The page becomes visible: sets the frame's HelpContext.
    virtual void PageShown();
    // The page takes the focus itself, so a focused entry field commits.
    void TakeFocus();
    // The page is hidden: takes the focus itself (a focused field commits)
    // and has every page reloaded. Pages with more to do override and call it.
    virtual void PageHidden();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    PageHost& host_;
    QLabel* statusLine_ = nullptr;
};

} // namespace velmora::keyloom
