// The Home tab: the only place where the user talks to the device (Find,
// Disconnect, Information, Set to Defaults, Send Setup), and the editor of
// the first part of the parameter block: the input port settings, the
// end-of-packet rule, the minimum packet size and the switches that enable
// the device's functions. It works on the document's blocks in place and
// tells the view after every change.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/ui/pages/CTabPage.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora::keyloom {

class CCharList;
class CKeyloom_AT_SetupView;

class CTab_Home : public CTabPage {
    Q_OBJECT
public:
    CTab_Home(CKeyloom_AT_SetupView& view, QWidget* parent = nullptr);

    void LoadPage() override { LoadHome(); }
    void EnablePage(bool flag) override { EnableHome(flag); }
    // Home's own status texts.
    void SetPageStatus(int kind) override;
    int HelpContext() const override;

    void LoadHome();
    void EnableHome(bool flag);
    // The input port settings text, e.g. "9600-N-8-1"; a baud code outside
    // 1 to 11 is shown as 9600 and stored as 6.
    void ShowInputSettings();
    static QString HomeStatusText(int kind);

    // Device actions (CTab_HomeDevice.cpp).
    void OnFind();
    void OnDisconnect();
    void OnInformation();
    void OnSetDefaults();
    void OnSendSetup();
    // The input serial port parameters dialog.
    void OnSetParameters();

    QWidget* Control(int id) const;

private:
    void BuildControls();
    void ConnectHandlers();

    void EnableEopGroup(bool flag);
    void EnableMinPacket(bool flag);
    void EnableFunctions(bool flag);
    void ApplySendImmediatelyToTabs();
    void SetAllFunctions(bool on);

    // The end-of-packet events: the block rule, then the boxes follow the
    // block and the enabling is redone.
    void OnEopEvent();
    void OnCrLfChosen();
    void OnOtherChosen();
    void OnOtherCharChanged(int code);
    void OnMinPacketToggled(bool on);
    void OnReadSwitchToggled();
    // The read switch page's rule: continuous mode off without a switch.
    void ClearContinuousWhenOff();

    // Sets a box without running its handler.
    static void SetCheck(QAbstractButton* box, bool checked);
    // The seven function boxes from the blocks.
    void ShowFunctionChecks();
    // The end-of-packet and minimum-size boxes from the block.
    void ShowEopChecks();

    SetupBlocks& Blocks();
    ParameterBlock& Params() { return Blocks().Parameters; }

    CKeyloom_AT_SetupView& view_;

    QGroupBox* connectionGroup_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QPushButton* information_ = nullptr;
    QPushButton* setDefaults_ = nullptr;
    QPushButton* sendSetup_ = nullptr;
    QLineEdit* inputSettings_ = nullptr;
    QLabel* autoBaudText_ = nullptr;
    QPushButton* setParameters_ = nullptr;
    QCheckBox* sendImmediately_ = nullptr;
    QCheckBox* eopCharacter_ = nullptr;
    QRadioButton* crLf_ = nullptr;
    QRadioButton* other_ = nullptr;
    CCharList* otherChar_ = nullptr;
    QCheckBox* gapTime_ = nullptr;
    QLineEdit* gapTimeEdit_ = nullptr;
    QLabel* gapTimeRange_ = nullptr;
    QCheckBox* minPacket_ = nullptr;
    QLabel* minPacketLabel_ = nullptr;
    QLineEdit* minPacketSize_ = nullptr;
    QLabel* minPacketRange_ = nullptr;
    QCheckBox* pushSwitch_ = nullptr;
    QCheckBox* remoteSwitch_ = nullptr;
    QCheckBox* removeFunction_ = nullptr;
    QCheckBox* replaceFunction_ = nullptr;
    QCheckBox* parsingGroup_[3] = {};
    QPushButton* enableAll_ = nullptr;
    QPushButton* disableAll_ = nullptr;
};

} // namespace velmora::keyloom
