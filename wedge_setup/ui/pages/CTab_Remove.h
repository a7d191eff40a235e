// The "Remove" page: character classes to delete from each packet and up to
// 20 specific characters picked from a 126-entry list.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace velmora::keyloom {

struct ParameterBlock;

class CTab_Remove : public CTabPage {
    Q_OBJECT
public:
    explicit CTab_Remove(PageHost& host, QWidget* parent = nullptr);

    void LoadPage() override { LoadRemovePage(); }
    void EnablePage(bool flag) override { EnableRemovePage(flag); }
    int HelpContext() const override { return HELP_REMOVE; }

    void LoadRemovePage();
    void EnableRemovePage(bool enabled);

    // The most characters the device removes.
    static constexpr int MaxSpecific = 20;

private:
    ParameterBlock& Block();
    void OnSelectionChanged();
    void OnClear();
    void ShowCount();

    // Enable, control, alpha, numeric, non-numeric, extended, specific.
    std::array<QCheckBox*, 7> checks_{};
    QLabel* limitLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* clear_ = nullptr;
    // Set while the page itself changes the list's selection.
    bool applying_ = false;
};

} // namespace velmora::keyloom
