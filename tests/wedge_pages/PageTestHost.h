// A small view for page tests: a real document, the pages in a tab widget
// inside a shown, active window, and the view's page operations (reload,
// modified indication with the status lines) over them.
#pragma once

#include "wedge_setup/core/SetupDocData.h"
#include "wedge_setup/ui/pages/CTabPage.h"

#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <vector>

namespace velmora::testing {

class PageTestHost : public keyloom::PageHost {
public:
    keyloom::CKeyloom_AT_SetupDocData& Document() override { return doc; }
    bool Connected() const override { return connected; }
    void UpdateModifiedIndication() override;
    void ReloadAllPages() override;
    void SetHelpContext(int context) override { helpContext = context; }
    void ShowHelpTopic(int context) override { helpTopics.push_back(context); }
    QColor StatusColor() const override { return statusColor; }
    void SetTabDisabled(int, int) override {}

    keyloom::CKeyloom_AT_SetupDocData doc;
    bool connected = true;
    std::vector<keyloom::CTabPage*> pages;
    QColor statusColor = keyloom::StatusSame;
    int helpContext = 0;
    std::vector<int> helpTopics;
    int updates = 0;
    int reloads = 0;
};

// A window with a tab widget: the page under test first, then an empty tab
// to switch to, so the page is hidden as when the user picks another tab.
class PageWindow {
public:
    explicit PageWindow(PageTestHost& host);
    ~PageWindow();
    // Adds a page (owned by the window) and lets the host know it.
    template <typename Page, typename... Args>
    Page* Add(Args&&... args)
    {
        auto* page = new Page(host_, std::forward<Args>(args)...);
        tabs_->insertTab(tabs_->count() - 1, page, page->objectName());
        host_.pages.push_back(page);
        return page;
    }
    // Shows the window, active, with the first tab, and loads and enables
    // the pages as after a find (the device copy equals the blocks).
    void Start();
    void SelectTab(int index);
    void LeaveToOtherTab() { SelectTab(tabs_->count() - 1); }
    QWidget* Window() { return window_.get(); }

private:
    PageTestHost& host_;
    std::unique_ptr<QWidget> window_;
    QTabWidget* tabs_ = nullptr;
};

// A control of a page by its id.
template <typename W>
W* Control(QWidget* page, int id)
{
    return page->findChild<W*>(QString::number(id));
}

// Gives `field` the focus, types `text` into it (after clearing it) and moves
// the focus away, so the field commits.
void TypeAndLeave(QWidget* field, const QString& text);

} // namespace velmora::testing
