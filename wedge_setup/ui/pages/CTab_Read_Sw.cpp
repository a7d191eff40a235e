/*
 * Builds the read-switch page. The push and remote switches each get a SwitchControls group from
 * BuildSwitchGroup, and edits are written straight into the document's ParameterBlock. The
 * continuous-device flag chooses which action list both drop lists hold and greys the command and
 * repeat controls. listMode_ records which list is loaded, so RefillActionLists rebuilds only when
 * the mode changes. Each handler ends in EnableReadSwitchPage(true), which re-greys the controls
 * and asks the host to refresh the status lines.
 */
#include "wedge_setup/ui/pages/CTab_Read_Sw.h"

#include "wedge_setup/core/BlockRules.h"
#include "wedge_setup/core/EntryNotation.h"
#include "wedge_setup/core/SetupDocData.h"
#include "wedge_setup/ui/pages/EntryField.h"
#include "wedge_setup/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::keyloom {

namespace {

// Character counts passed to MakeEdit; the repeat fields also pass theirs to MakeNumberField.
constexpr int RepeatChars = 5;
constexpr int CommandChars = 60;

} // namespace

CTab_Read_Sw::CTab_Read_Sw(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_READ_SW));

    // The push switch group comes first and the remote one second, side by side.
    auto* switches = new QHBoxLayout;
    switches->addWidget(BuildSwitchGroup(push_, true));
    switches->addWidget(BuildSwitchGroup(remote_, false));

    continuous_ = MakeCheck(this, IDC_RS_CONTINUOUS, QStringLiteral("Serial device sends continuously, use read switches"));

    auto* special = MakeGroup(this, QStringLiteral("Entering special characters: "));
    explanation_ = MakeLabel(special, IDC_RS_EXPLANATION, SpecialCharsExplanation(QStringLiteral("Cmd")));
    explanation_->setWordWrap(true);
    help_ = MakeButton(special, IDC_RS_HELP_SPECIAL, QString::fromLatin1(SpecialCharsHelpText));
    auto* specialLayout = new QHBoxLayout(special);
    specialLayout->addWidget(explanation_, 1);
    specialLayout->addWidget(help_, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(switches);
    layout->addWidget(continuous_);
    layout->addWidget(special);
    layout->addStretch(1);
    layout->addWidget(MakeStatusLine());

    // Switching a switch off can end continuous mode once neither switch is on, so that check runs
    // before the page is re-greyed.
    connect(push_.enable, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetPushSwitchEnabled(on ? 1 : 0);
        ClearContinuousWhenOff();
        EnableReadSwitchPage(true);
    });
    connect(remote_.enable, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetRemoteSwitchEnabled(on ? 1 : 0);
        ClearContinuousWhenOff();
        EnableReadSwitchPage(true);
    });
    // This handler is a member function because ClearContinuousWhenOff calls it directly as well.
    connect(continuous_, &QCheckBox::toggled, this, &CTab_Read_Sw::OnContinuousToggled);
    connect(push_.repeat, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetPushSwitchRepeat(on ? 1 : 0);
        EnableReadSwitchPage(true);
    });
    connect(remote_.repeat, &QCheckBox::toggled, this, [this](bool on) {
        Block().SetRemoteSwitchRepeat(on ? 1 : 0);
        EnableReadSwitchPage(true);
    });
    connect(push_.action, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        Block().SetPushSwitchAction(static_cast<uint8_t>(index));
        EnableReadSwitchPage(true);
    });
    connect(remote_.action, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        Block().SetRemoteSwitchAction(static_cast<uint8_t>(index));
        EnableReadSwitchPage(true);
    });
    WireEntryField(push_.cmd, [this] { return std::span<uint8_t>(Block().PushSwitchCmd()); }, CommandStoreMax,
                   [this] { EnableReadSwitchPage(true); });
    WireEntryField(remote_.cmd, [this] { return std::span<uint8_t>(Block().RemoteSwitchCmd()); }, CommandStoreMax,
                   [this] { EnableReadSwitchPage(true); });
    WireNumberField(push_.repeatMs, [this](const QString& text) { return rules::CommitPushRepeat(Block(), text); },
                    [this] { EnableReadSwitchPage(true); });
    WireNumberField(remote_.repeatMs, [this](const QString& text) { return rules::CommitRemoteRepeat(Block(), text); },
                    [this] { EnableReadSwitchPage(true); });
    connect(help_, &QPushButton::clicked, this, [this] { host_.ShowHelpTopic(HELP_SPECIAL_CHARS); });

    // The page starts in normal mode, whatever the block said.
    Block().SetContinuousDevice(0);
    // Fills both action lists for the normal mode just stored.
    RefillActionLists();
}

// Fills c with the group's widgets; `push` chooses the control ids and the texts for one switch or
// the other.
QWidget* CTab_Read_Sw::BuildSwitchGroup(SwitchControls& c, bool push)
{
    auto* group = MakeGroup(this, push ? QStringLiteral("Push button read switch: ") : QStringLiteral("Remote read switch: "));
    c.enable = MakeCheck(group, push ? IDC_RS_PUSH_ENABLE : IDC_RS_REMOTE_ENABLE,
                         push ? QStringLiteral("Enable push button read switch") : QStringLiteral("Enable remote read switch"));
    c.action = MakeDropList(group, push ? IDC_RS_PUSH_ACTION : IDC_RS_REMOTE_ACTION);
    c.cmdLabel = MakeLabel(group, push ? IDC_RS_PUSH_CMD_LABEL : IDC_RS_REMOTE_CMD_LABEL, QStringLiteral("Cmd"));
    c.cmd = MakeEdit(group, push ? IDC_RS_PUSH_CMD : IDC_RS_REMOTE_CMD, CommandChars);
    c.cmdLabel->setBuddy(c.cmd);
    c.repeat = MakeCheck(group, push ? IDC_RS_PUSH_REPEAT : IDC_RS_REMOTE_REPEAT, QStringLiteral("Repeat every"));
    c.repeatMs = MakeEdit(group, push ? IDC_RS_PUSH_REPEAT_MS : IDC_RS_REMOTE_REPEAT_MS, RepeatChars);
    MakeNumberField(c.repeatMs, RepeatChars);
    // Each repeat field is wide enough for six zeros plus a 12-pixel margin.
    c.repeatMs->setMaximumWidth(c.repeatMs->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    c.msecLabel = MakeLabel(group, push ? IDC_RS_PUSH_MSEC_LABEL : IDC_RS_REMOTE_MSEC_LABEL, QStringLiteral("msec"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(c.enable, 0, 0, 1, 4);
    grid->addWidget(c.action, 1, 0, 1, 4);
    grid->addWidget(c.cmdLabel, 2, 0);
    grid->addWidget(c.cmd, 2, 1, 1, 3);
    grid->addWidget(c.repeat, 3, 0);
    grid->addWidget(c.repeatMs, 3, 1);
    grid->addWidget(c.msecLabel, 3, 2);
    grid->setColumnStretch(3, 1);
    return group;
}

ParameterBlock& CTab_Read_Sw::Block()
{
    return host_.Document().Parameters();
}

void CTab_Read_Sw::RefillActionLists()
{
    // A rebuild happens only when the block's mode differs from listMode_. Example: continuous 1
    // with listMode_ 0 loads the continuous list and sets listMode_ to 1, and a second call
    // returns early. A value other than 0 or 1 leaves the lists untouched.
    const int continuous = Block().ContinuousDevice();
    QStringList entries;
    if (continuous == 1 && listMode_ != 1) {
        listMode_ = 1;
        for (const char* text : SwitchActionsContinuous)
            entries << QString::fromLatin1(text);
    } else if (continuous == 0 && listMode_ != 0) {
        listMode_ = 0;
        for (const char* text : SwitchActionsNormal)
            entries << QString::fromLatin1(text);
    } else {
        return;
    }
    for (QComboBox* list : {push_.action, remote_.action}) {
        // Signals are blocked so that clearing and refilling store no index in the block. Each
        // list is left with no current entry, and the caller picks one.
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(entries);
        list->setCurrentIndex(-1);
    }
}

void CTab_Read_Sw::LoadReadSwitchPage()
{
    const ParameterBlock& b = Block();
    SetChecked(push_.enable, b.PushSwitchEnabled() == 1);
    SetChecked(remote_.enable, b.RemoteSwitchEnabled() == 1);
    SetChecked(push_.repeat, b.PushSwitchRepeat() == 1);
    SetChecked(remote_.repeat, b.RemoteSwitchRepeat() == 1);
    SetChecked(continuous_, b.ContinuousDevice() == 1);
    ShowEntryField(push_.cmd, b.PushSwitchCmd());
    ShowEntryField(remote_.cmd, b.RemoteSwitchCmd());
    push_.repeatMs->setText(QString::number(b.PushSwitchRepeatMs()));
    remote_.repeatMs->setText(QString::number(b.RemoteSwitchRepeatMs()));
    // The lists are refilled before the actions are selected, so the stored indices refer to the
    // entries of the current mode.
    RefillActionLists();
    SetCurrent(push_.action, b.PushSwitchAction());
    SetCurrent(remote_.action, b.RemoteSwitchAction());
}

void CTab_Read_Sw::EnableSwitch(const SwitchControls& c, int enabled, int action, int repeat)
{
    const auto setCommand = [&c](bool on) {
        c.cmdLabel->setEnabled(on);
        c.cmd->setEnabled(on);
    };
    const auto setRepeat = [&c](bool box, bool field) {
        c.repeat->setEnabled(box);
        c.repeatMs->setEnabled(field);
        c.msecLabel->setEnabled(field);
    };
    // A switch that is off greys its action, command and repeat controls. Its enable box is left
    // to the caller.
    if (enabled != 1) {
        c.action->setEnabled(false);
        setCommand(false);
        setRepeat(false, false);
    } else if (Block().ContinuousDevice() != 0) {
        setCommand(false);
        setRepeat(false, false);
    } else {
        // The command is sent only by the two "Send cmd" actions; an unknown
        // action leaves the field as it is.
        if (action == 0 || action == 1)
            setCommand(true);
        else if (action == 2)
            setCommand(false);
        // The repeat box is usable, and the millisecond field and its label follow the stored
        // repeat flag.
        setRepeat(true, repeat != 0);
    }
}

void CTab_Read_Sw::EnableReadSwitchPage(bool enabled)
{
    // A disabled page greys every control, including both enable boxes and the continuous box.
    if (!enabled) {
        for (const SwitchControls* c : {&push_, &remote_}) {
            for (QWidget* w : std::initializer_list<QWidget*>{c->enable, c->action, c->cmdLabel, c->cmd, c->repeat,
                                                              c->repeatMs, c->msecLabel})
                w->setEnabled(false);
        }
        continuous_->setEnabled(false);
        explanation_->setEnabled(false);
        help_->setEnabled(false);
        return;
    }
    const ParameterBlock& b = Block();
    // The enable box and action list are enabled before EnableSwitch runs, because EnableSwitch
    // greys the action again when the switch is off.
    push_.enable->setEnabled(true);
    push_.action->setEnabled(true);
    explanation_->setEnabled(true);
    help_->setEnabled(true);
    EnableSwitch(push_, b.PushSwitchEnabled(), b.PushSwitchAction(), b.PushSwitchRepeat());
    remote_.enable->setEnabled(true);
    remote_.action->setEnabled(true);
    EnableSwitch(remote_, b.RemoteSwitchEnabled(), b.RemoteSwitchAction(), b.RemoteSwitchRepeat());
    // Continuous mode can be chosen only while at least one switch holds the value 1.
    continuous_->setEnabled(b.PushSwitchEnabled() == 1 || b.RemoteSwitchEnabled() == 1);
    host_.UpdateModifiedIndication();
}

void CTab_Read_Sw::ClearContinuousWhenOff()
{
    ParameterBlock& b = Block();
    // If either switch is still on, continuous mode is kept.
    if (b.PushSwitchEnabled() == 1 || b.RemoteSwitchEnabled() == 1)
        return;
    b.SetContinuousDevice(0);
    SetChecked(continuous_, false);
    // The toggle handler is called directly, so the lists refill for normal mode and both actions
    // reset to entry 0.
    OnContinuousToggled(false);
}

void CTab_Read_Sw::OnContinuousToggled(bool checked)
{
    // Indices from the previous list have no meaning in the new one, so after the refill both
    // switches start again at entry 0.
    rules::SetContinuousDevice(Block(), checked);
    RefillActionLists();
    SetCurrent(push_.action, 0);
    SetCurrent(remote_.action, 0);
    EnableReadSwitchPage(true);
}

} // namespace velmora::keyloom
