// The setup utility's view: the tab control with the seven pages, the
// device link and the runner of its sequences. It keeps every page in step
// with the document's blocks, decides which tabs can be selected, and shows
// on every page whether the parameters on screen differ from the device's.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace velmora::keyloom {

class CKeyloom_AT_SetupApp;
class CSerial_Com;
class CTab_Home;
class CTabCtrlWithDisable;
class LinkUiBridge;
class SequenceRunner;
class ViewLinkUi;

class CKeyloom_AT_SetupView : public QWidget, public PageHost {
    Q_OBJECT
public:
    static constexpr int PageCount = 7;

    CKeyloom_AT_SetupView(CKeyloom_AT_SetupApp& app, QWidget* parent = nullptr);
    ~CKeyloom_AT_SetupView() override;

    // First initial update: links the document, sizes and places the frame
    // and enables the tabs. Later calls do nothing.
    void OnInitialUpdate();

    // PageHost.
    CKeyloom_AT_SetupDocData& Document() override;
    bool Connected() const override;
    void UpdateModifiedIndication() override;
    void ReloadAllPages() override;
    void SetHelpContext(int context) override;
    void ShowHelpTopic(int context) override;
    QColor StatusColor() const override { return statusColor_; }
    void SetTabDisabled(int index, int flag) override;

    // Every page, Home first, enables (true) or disables its controls.
    void EnableAllPages(bool flag);
    // Dark green, every status line empty.
    void ClearStatusLines();
    // Home's texts on Home, the shared texts elsewhere; 1 differs, 2 same,
    // 3 empty, anything else leaves the texts.
    void SetStatusLines(int kind);

    // An entry field that has the focus stores what was typed (as when it is
    // left) and keeps the focus. Menu and toolbar commands do not take the
    // focus, so the file commands call this before they look at the blocks.
    void CommitFocusedField();

    // The toolbar's Send Setup: Home selected and focused on its button.
    void OnToolbarSendSetup();
    // Runs a device sequence off the GUI thread; false while one runs.
    bool RunSequence(const std::function<void()>& work);
    bool SequenceRunning() const;

    CKeyloom_AT_SetupApp& App() const { return app_; }
    CSerial_Com& Link() const { return *link_; }
    SequenceRunner& Runner() const { return *runner_; }
    CTab_Home* Home() const { return home_; }
    CTabPage* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    CTabCtrlWithDisable* TabCtrl() const { return tabCtrl_; }
    int TabDisabled(int index) const;

    // Centres the frame across the work area, a third of the free height
    // down; again once it is shown and its decorations are known.
    void PlaceFrame();

    // Captions, two blanks each side.
    static QStringList TabNames();

    // 1 while the input-port dialog, the information dialog or the About
    // box is open: the view leaves the keys alone then.
    int ModalOpen = 0;
    int Initialised = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void CreatePages();
    // Ctrl+Tab / Ctrl+Shift+Tab: the next or previous tab that can be selected.
    void StepTab(int direction);

    CKeyloom_AT_SetupApp& app_;
    QColor statusColor_ = StatusSame;
    std::unique_ptr<SequenceRunner> runner_;
    std::unique_ptr<ViewLinkUi> viewUi_;
    std::unique_ptr<LinkUiBridge> bridge_;
    std::unique_ptr<CSerial_Com> link_;
    CTabCtrlWithDisable* tabCtrl_ = nullptr;
    CTab_Home* home_ = nullptr;
    std::array<CTabPage*, PageCount> pages_{};
    bool reloading_ = false;
    bool reloadAgain_ = false;
};

} // namespace velmora::keyloom
