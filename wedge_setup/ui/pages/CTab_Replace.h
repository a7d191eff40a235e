// The "Replace" page: commas to tabs or to carriage returns (never both),
// carriage returns to tabs, and two freely chosen character pairs.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

class QCheckBox;
class QLabel;

namespace velmora::keyloom {

class CCharList;
struct ParameterBlock;

class CTab_Replace : public CTabPage {
    Q_OBJECT
public:
    explicit CTab_Replace(PageHost& host, QWidget* parent = nullptr);

    void LoadPage() override { LoadReplacePage(); }
    void EnablePage(bool flag) override { EnableReplacePage(flag); }
    int HelpContext() const override { return HELP_REPLACE; }

    void LoadReplacePage();
    void EnableReplacePage(bool enabled);

private:
    ParameterBlock& Block();

    QCheckBox* enable_ = nullptr;
    QCheckBox* commaToTab_ = nullptr;
    QCheckBox* commaToCr_ = nullptr;
    QCheckBox* crToTab_ = nullptr;
    QCheckBox* pair1_ = nullptr;
    CCharList* pair1From_ = nullptr;
    QLabel* pair1ToLabel_ = nullptr;
    CCharList* pair1To_ = nullptr;
    QCheckBox* pair2_ = nullptr;
    CCharList* pair2From_ = nullptr;
    QLabel* pair2ToLabel_ = nullptr;
    CCharList* pair2To_ = nullptr;
};

} // namespace velmora::keyloom
