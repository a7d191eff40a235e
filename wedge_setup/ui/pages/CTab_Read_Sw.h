// The "Read Sw" page: the push-button and remote read switches, their
// actions and command strings, and the continuous-device mode that changes
// what the action lists offer.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::keyloom {

struct ParameterBlock;

class CTab_Read_Sw : public CTabPage {
    Q_OBJECT
public:
    // The host's document must exist: the page starts in normal mode and
    // clears ContinuousDevice in the current block.
    explicit CTab_Read_Sw(PageHost& host, QWidget* parent = nullptr);

    void LoadPage() override { LoadReadSwitchPage(); }
    void EnablePage(bool flag) override { EnableReadSwitchPage(flag); }
    int HelpContext() const override { return HELP_READ_SWITCH; }

    void LoadReadSwitchPage();
    void EnableReadSwitchPage(bool enabled);
    // Puts the entries of the current mode into both action lists when the
    // mode changed; a ContinuousDevice other than 0 and 1 keeps the lists.
    void RefillActionLists();
    // With neither switch enabled, continuous mode goes off and both actions
    // return to the first entry. The Home page calls it after it changes the
    // switch enable flags.
    void ClearContinuousWhenOff();

private:
    // One switch's controls; both switches are handled alike.
    struct SwitchControls {
        QCheckBox* enable = nullptr;
        QComboBox* action = nullptr;
        QLabel* cmdLabel = nullptr;
        QLineEdit* cmd = nullptr;
        QCheckBox* repeat = nullptr;
        QLineEdit* repeatMs = nullptr;
        QLabel* msecLabel = nullptr;
    };

    ParameterBlock& Block();
    QWidget* BuildSwitchGroup(SwitchControls& c, bool push);
    void EnableSwitch(const SwitchControls& c, int enabled, int action, int repeat);
    void OnContinuousToggled(bool checked);

    SwitchControls push_;
    SwitchControls remote_;
    QCheckBox* continuous_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* help_ = nullptr;
    // 1 while the lists hold the continuous entries; starts at 1 so the
    // first refill always runs.
    int listMode_ = 1;
};

} // namespace velmora::keyloom
