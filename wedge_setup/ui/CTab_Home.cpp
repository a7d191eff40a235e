/*
 * Builds and runs the Home page of the setup view: the device buttons, the input port summary, the
 * end-of-packet and minimum-packet groups, and the function check boxes. Edits go straight into
 * the document's current setup blocks, through rules helpers or block setters. Each handler then
 * redraws checks, recomputes which controls are enabled and asks the view to update its modified
 * indication. LoadHome copies block values into the controls with their signals blocked, so
 * loading does not run those handlers. The Enable methods work out which controls are usable from
 * the block flags, and Send immediately turns off the minimum packet group, most functions and
 * every page from the third on.
 */
#include "wedge_setup/ui/CTab_Home.h"

#include "wedge_setup/core/BlockRules.h"
#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/ControlIds.h"
#include "wedge_setup/ui/pages/CTab_Read_Sw.h"
#include "wedge_setup/ui/pages/CharList.h"
#include "wedge_setup/ui/pages/EntryField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora::keyloom {

namespace {

// The object name built from the id is how Control and other code find the widget again.
template <typename W>
W* Named(W* widget, int id)
{
    widget->setObjectName(IdName(id));
    return widget;
}

QLineEdit* DigitsEdit(int id, int maxLength, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), id);
    MakeNumberField(edit, maxLength);
    const int digitWidth = edit->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The width gives room for one digit more than maxLength, plus 16 px. For a 7 px digit and
    // maxLength 4 that is 7*5+16 = 51 px.
    edit->setFixedWidth(digitWidth * (maxLength + 1) + 16);
    return edit;
}

} // namespace

CTab_Home::CTab_Home(CKeyloom_AT_SetupView& view, QWidget* parent) : CTabPage(view, parent), view_(view)
{
    setObjectName(IdName(IDD_TAB_HOME));
    // Controls are built before handlers are connected, because the connections use the member
    // pointers that the build fills in.
    BuildControls();
    ConnectHandlers();
}

int CTab_Home::HelpContext() const
{
    return HELP_HOME;
}

SetupBlocks& CTab_Home::Blocks()
{
    // A reference into the document, so every edit on this page changes the document itself.
    return view_.Document().Current;
}

QWidget* CTab_Home::Control(int id) const
{
    // Returns nullptr when no child has the name for that id.
    return findChild<QWidget*>(IdName(id));
}

void CTab_Home::BuildControls()
{
    // Grid: column 0 holds the device buttons over rows 0 to 2, column 1 holds the three setting
    // groups one per row, column 2 holds the functions over rows 0 to 2, and row 3 holds the
    // status line across all three columns.
    auto* layout = new QGridLayout(this);

    // Left: the device buttons and the status line.
    connectionGroup_ = Named(new QGroupBox(QStringLiteral("Connection status: "), this), IDC_CONNECTION_GROUP);
    auto* device = new QVBoxLayout(connectionGroup_);
    find_ = Named(new QPushButton(QStringLiteral("Find the\nKeyloom"), connectionGroup_), IDC_FIND);
    disconnect_ = Named(new QPushButton(QStringLiteral("Disconnect\nKeyloom"), connectionGroup_), IDC_DISCONNECT);
    information_ = Named(new QPushButton(QStringLiteral("Keyloom\nInformation"), connectionGroup_), IDC_INFORMATION);
    setDefaults_ = Named(new QPushButton(QStringLiteral("Set Keyloom\nto Defaults"), connectionGroup_), IDC_SET_DEFAULTS);
    sendSetup_ = Named(new QPushButton(QStringLiteral("Send Setup\nto Keyloom"), connectionGroup_), IDC_SEND_SETUP);
    for (QPushButton* button : {find_, disconnect_, information_, setDefaults_, sendSetup_}) {
        // Six extra pixels of height make room for the two-line captions.
        button->setMinimumHeight(button->sizeHint().height() + 6);
        device->addWidget(button);
    }
    device->addStretch();
    // Wide enough for the title naming the port, so finding the device does
    // not move the columns.
    connectionGroup_->setMinimumWidth(
        connectionGroup_->fontMetrics().horizontalAdvance(QStringLiteral("Connection status (COM200 @ 9600-N-8-1): ")) + 24);
    layout->addWidget(connectionGroup_, 0, 0, 3, 1);
    layout->addWidget(MakeStatusLine(), 3, 0, 1, 3);

    // Middle: the device's input port, the end of a packet, the minimum size.
    auto* input = Named(new QGroupBox(QStringLiteral("Connected serial device communications: "), this), IDC_INPUT_GROUP);
    auto* inputLayout = new QGridLayout(input);
    inputSettings_ = Named(new QLineEdit(input), IDC_INPUT_SETTINGS);
    inputSettings_->setReadOnly(true);
    // Wide enough for the longest settings text plus a margin.
    inputSettings_->setMaximumWidth(inputSettings_->fontMetrics().horizontalAdvance(QStringLiteral("115.2K-N-8-1")) + 24);
    autoBaudText_ = Named(new QLabel(QStringLiteral("(Auto baud rater detection enabled)"), input), IDC_AUTO_BAUD_TEXT);
    setParameters_ = Named(new QPushButton(QStringLiteral("Set Parameters"), input), IDC_SET_PARAMETERS);
    inputLayout->addWidget(inputSettings_, 0, 0);
    inputLayout->addWidget(setParameters_, 0, 1);
    inputLayout->addWidget(autoBaudText_, 1, 0, 1, 3);
    inputLayout->setColumnStretch(2, 1);
    layout->addWidget(input, 0, 1);

    auto* eop = Named(new QGroupBox(QStringLiteral("Input end-of-packet: "), this), IDC_EOP_GROUP);
    auto* eopLayout = new QGridLayout(eop);
    sendImmediately_ = Named(new QCheckBox(QStringLiteral("Send immediately"), eop), IDC_SEND_IMMEDIATELY);
    eopCharacter_ = Named(new QCheckBox(QStringLiteral("Character"), eop), IDC_EOP_CHARACTER);
    crLf_ = Named(new QRadioButton(QStringLiteral("CR, CR/LF or LF/CR"), eop), IDC_EOP_CRLF);
    other_ = Named(new QRadioButton(QStringLiteral("Other"), eop), IDC_EOP_OTHER);
    otherChar_ = Named(new CCharList(CharListKind::Plain, eop), IDC_EOP_OTHER_CHAR);
    gapTime_ = Named(new QCheckBox(QStringLiteral("Gap time"), eop), IDC_EOP_GAP_TIME);
    // Four digits hold a gap of up to 5000 ms; the minimum packet size below takes two digits for
    // up to 10.
    gapTimeEdit_ = DigitsEdit(IDC_GAP_TIME, 4, eop);
    gapTimeRange_ = Named(new QLabel(QStringLiteral("msec  (10 to 5000)"), eop), IDC_GAP_TIME_RANGE);
    eopLayout->addWidget(sendImmediately_, 0, 0, 1, 3);
    eopLayout->addWidget(eopCharacter_, 1, 0, 1, 3);
    eopLayout->addWidget(crLf_, 2, 1, 1, 2);
    eopLayout->addWidget(other_, 3, 1);
    eopLayout->addWidget(otherChar_, 3, 2);
    eopLayout->addWidget(gapTime_, 4, 0, 1, 2);
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(gapTimeEdit_);
    gapRow->addWidget(gapTimeRange_);
    gapRow->addStretch();
    eopLayout->addLayout(gapRow, 4, 2);
    // The empty 16 px column 0 indents the CR/LF and Other choices under Character.
    eopLayout->setColumnMinimumWidth(0, 16);
    eopLayout->setColumnStretch(2, 1);
    layout->addWidget(eop, 1, 1);

    auto* minimum = Named(new QGroupBox(QStringLiteral("Minimum packet size: "), this), IDC_MIN_PACKET_GROUP);
    auto* minimumLayout = new QGridLayout(minimum);
    minPacket_ = Named(new QCheckBox(QStringLiteral("Require a minimum packet size"), minimum), IDC_MIN_PACKET_ENABLE);
    minPacketLabel_ = Named(new QLabel(QStringLiteral("Minimum packet size to process"), minimum), IDC_MIN_PACKET_LABEL);
    minPacketSize_ = DigitsEdit(IDC_MIN_PACKET_SIZE, 2, minimum);
    minPacketRange_ = Named(new QLabel(QStringLiteral("(2 to 10)"), minimum), IDC_MIN_PACKET_RANGE);
    minimumLayout->addWidget(minPacket_, 0, 0, 1, 3);
    minimumLayout->addWidget(minPacketLabel_, 1, 0);
    minimumLayout->addWidget(minPacketSize_, 1, 1);
    minimumLayout->addWidget(minPacketRange_, 1, 2);
    minimumLayout->setColumnStretch(2, 1);
    layout->addWidget(minimum, 2, 1);

    // Right: the functions the other pages detail.
    auto* functions = new QGroupBox(QStringLiteral("Enabled functions: "), this);
    auto* functionsLayout = new QVBoxLayout(functions);
    pushSwitch_ = Named(new QCheckBox(QStringLiteral("Push button read switch"), functions), IDC_PUSH_SWITCH);
    remoteSwitch_ = Named(new QCheckBox(QStringLiteral("Remote read switch"), functions), IDC_REMOTE_SWITCH);
    removeFunction_ = Named(new QCheckBox(QStringLiteral("Character removal"), functions), IDC_REMOVE_FUNCTION);
    replaceFunction_ = Named(new QCheckBox(QStringLiteral("Character replacement"), functions), IDC_REPLACE_FUNCTION);
    for (QCheckBox* box : {pushSwitch_, remoteSwitch_, removeFunction_, replaceFunction_})
        functionsLayout->addWidget(box);
    for (int g = 0; g < ParsingGroupCount; ++g) {
        // The check box ids are consecutive, starting at IDC_PARSING_GROUP_1.
        parsingGroup_[g] = Named(new QCheckBox(QStringLiteral("Parsing group %1").arg(g + 1), functions), IDC_PARSING_GROUP_1 + g);
        functionsLayout->addWidget(parsingGroup_[g]);
    }
    functionsLayout->addStretch();
    auto* allRow = new QHBoxLayout;
    enableAll_ = Named(new QPushButton(QStringLiteral("Enable\nAll"), functions), IDC_ENABLE_ALL);
    disableAll_ = Named(new QPushButton(QStringLiteral("Disable\nAll"), functions), IDC_DISABLE_ALL);
    allRow->addWidget(enableAll_);
    allRow->addWidget(disableAll_);
    functionsLayout->addLayout(allRow);
    layout->addWidget(functions, 0, 2, 3, 1);

    // Row 2 takes the extra height, so the groups above it keep their natural size.
    layout->setRowStretch(2, 1);
}

void CTab_Home::ConnectHandlers()
{
    connect(find_, &QPushButton::clicked, this, &CTab_Home::OnFind);
    connect(disconnect_, &QPushButton::clicked, this, &CTab_Home::OnDisconnect);
    connect(information_, &QPushButton::clicked, this, &CTab_Home::OnInformation);
    connect(setDefaults_, &QPushButton::clicked, this, &CTab_Home::OnSetDefaults);
    connect(sendSetup_, &QPushButton::clicked, this, &CTab_Home::OnSendSetup);
    connect(setParameters_, &QPushButton::clicked, this, &CTab_Home::OnSetParameters);

    // Each end-of-packet check goes through a rule that works on the whole blocks. OnEopEvent then
    // redisplays every check from the blocks, so any other flag the rule changed shows too.
    connect(sendImmediately_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetSendImmediately(Blocks(), on);
        OnEopEvent();
    });
    connect(eopCharacter_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetEopOnCharacter(Blocks(), on);
        OnEopEvent();
    });
    connect(gapTime_, &QCheckBox::toggled, this, [this](bool on) {
        rules::SetEopOnGapTime(Blocks(), on);
        OnEopEvent();
    });
    // Switching radio buttons emits toggled for both; only the one turning on acts, so one handler
    // runs per switch.
    connect(crLf_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnCrLfChosen();
    });
    connect(other_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnOtherChosen();
    });
    connect(otherChar_, &CCharList::CodeSelected, this, &CTab_Home::OnOtherCharChanged);
    // The numbers commit when their box loses the focus, however it goes.
    WireNumberField(gapTimeEdit_, [this](const QString& text) { return rules::CommitGapTime(Params(), text); },
                    [this] { EnableEopGroup(true); });
    WireNumberField(minPacketSize_, [this](const QString& text) { return rules::CommitMinPacketSize(Params(), text); },
                    [this] { view_.UpdateModifiedIndication(); });
    connect(minPacket_, &QCheckBox::toggled, this, &CTab_Home::OnMinPacketToggled);
    connect(pushSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        // A read switch change also runs ClearContinuousWhenOff, through OnReadSwitchToggled.
        Params().SetPushSwitchEnabled(on ? 1 : 0);
        OnReadSwitchToggled();
    });
    connect(remoteSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        Params().SetRemoteSwitchEnabled(on ? 1 : 0);
        OnReadSwitchToggled();
    });
    connect(removeFunction_, &QCheckBox::toggled, this, [this](bool on) {
        Params().SetRemoveEnabled(on ? 1 : 0);
        view_.UpdateModifiedIndication();
    });
    connect(replaceFunction_, &QCheckBox::toggled, this, [this](bool on) {
        Params().SetReplaceEnabled(on ? 1 : 0);
        view_.UpdateModifiedIndication();
    });
    for (int g = 0; g < ParsingGroupCount; ++g) {
        // g is captured by value, so each box writes to its own parsing group.
        connect(parsingGroup_[g], &QCheckBox::toggled, this, [this, g](bool on) {
            Blocks().Parsing[static_cast<size_t>(g)].SetGroupEnabled(on ? 1 : 0);
            view_.UpdateModifiedIndication();
        });
    }
    connect(enableAll_, &QPushButton::clicked, this, [this] { SetAllFunctions(true); });
    // Disable All also runs ClearContinuousWhenOff, the same step a read switch toggle takes.
    connect(disableAll_, &QPushButton::clicked, this, [this] {
        SetAllFunctions(false);
        ClearContinuousWhenOff();
        view_.UpdateModifiedIndication();
    });
}

QString CTab_Home::HomeStatusText(int kind)
{
    switch (kind) {
    case StatusDiffers:
        return QStringLiteral("Parameters have changed.  You need\nto send the values to Keyloom.");
    case StatusSameAsDevice:
        return QStringLiteral("Parameters displayed are the\nsame as stored in Keyloom.");
    // StatusEmpty and any other kind give an empty text.
    default:
        return QString();
    }
}

void CTab_Home::SetPageStatus(int kind)
{
    // With no status line or an unknown kind, the page is left as it is; StatusEmpty clears the
    // text.
    if (!statusLine_ || (kind != StatusDiffers && kind != StatusSameAsDevice && kind != StatusEmpty))
        return;
    statusLine_->setText(HomeStatusText(kind));
    RefreshStatusColor();
}

void CTab_Home::SetCheck(QAbstractButton* box, bool checked)
{
    // Signals are blocked so that setting a box from the blocks does not run its toggled handler,
    // which would write the value back and redraw again.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void CTab_Home::ShowEopChecks()
{
    const ParameterBlock& p = Params();
    // A box is checked only when its flag is exactly 1.
    SetCheck(sendImmediately_, p.EopSendImmediately() == 1);
    SetCheck(eopCharacter_, p.EopOnCharacter() == 1);
    SetCheck(gapTime_, p.EopOnGapTime() == 1);
    SetCheck(minPacket_, p.MinPacketEnabled() == 1);
}

void CTab_Home::ShowFunctionChecks()
{
    const SetupBlocks& b = Blocks();
    SetCheck(pushSwitch_, b.Parameters.PushSwitchEnabled() == 1);
    SetCheck(remoteSwitch_, b.Parameters.RemoteSwitchEnabled() == 1);
    SetCheck(removeFunction_, b.Parameters.RemoveEnabled() == 1);
    SetCheck(replaceFunction_, b.Parameters.ReplaceEnabled() == 1);
    for (int g = 0; g < ParsingGroupCount; ++g)
        SetCheck(parsingGroup_[g], b.Parsing[static_cast<size_t>(g)].GroupEnabled() == 1);
}

void CTab_Home::LoadHome()
{
    const CSerial_Com& link = view_.Link();
    // The port appears in the title only while Connected is 1.
    connectionGroup_->setTitle(link.Connected == 1 ? QStringLiteral("Connection status (COM%1 @ 9600-N-8-1): ").arg(link.DevicePort)
                                                   : QStringLiteral("Connection status: "));
    // ShowInputSettings may correct the stored baud code, so loading can change the blocks.
    ShowInputSettings();
    ShowEopChecks();
    const ParameterBlock& p = Params();
    {
        // Both radio buttons are blocked, because checking one unchecks the other and either one
        // would otherwise run its handler.
        const QSignalBlocker a(crLf_);
        const QSignalBlocker b(other_);
        (p.EopCrLfGroup() == 1 ? crLf_ : other_)->setChecked(true);
    }
    otherChar_->SelectCode(p.EopOtherChar());
    gapTimeEdit_->setText(QString::number(p.GapTimeMs()));
    minPacketSize_->setText(QString::number(p.MinPacketSize()));
    ShowFunctionChecks();
}

void CTab_Home::ShowInputSettings()
{
    ParameterBlock& p = Params();
    int code = p.InputBaudCode();
    // A code outside 1 to the number of DeviceBaudRates is replaced by 6 and written back to the
    // block.
    if (code < 1 || code > static_cast<int>(DeviceBaudRates.size())) {
        code = 6;
        p.SetInputBaudCode(static_cast<uint8_t>(code));
    }
    // Parity is stored as a character code. Example: parity 'N', 8 data bits and 1 stop bit append
    // -N-8-1 to the baud text.
    inputSettings_->setText(QString::fromStdString(BaudCodeText(code)) +
                            QStringLiteral("-%1-%2-%3").arg(QChar(char16_t(p.InputParity()))).arg(p.InputDataBits()).arg(p.InputStopBits()));
    autoBaudText_->setText(p.InputAutoBaud() == 1 ? QStringLiteral("(Auto baud rate detection enabled)")
                                                  : QStringLiteral("(Baud rate manually set)"));
}

void CTab_Home::EnableHome(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{disconnect_, information_, setDefaults_, sendSetup_, setParameters_, inputSettings_, autoBaudText_})
        w->setEnabled(flag);
    // Find stays enabled whatever the flag, so a disconnected page can still look for the device.
    find_->setEnabled(true);
    EnableEopGroup(flag);
    EnableMinPacket(flag);
    EnableFunctions(flag);
    // The tabs follow Send immediately even when the page is disabled.
    ApplySendImmediatelyToTabs();
}

void CTab_Home::EnableEopGroup(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{sendImmediately_, eopCharacter_, gapTime_})
        w->setEnabled(flag);
    // Example: with Character on and CR/LF chosen, both radio buttons are enabled and the
    // character list is disabled. With Gap time off, its box and range label are disabled.
    if (flag) {
        const ParameterBlock& p = Params();
        const bool onCharacter = p.EopOnCharacter() != 0;
        crLf_->setEnabled(onCharacter);
        other_->setEnabled(onCharacter);
        otherChar_->setEnabled(onCharacter && p.EopCrLfGroup() == 0);
        gapTimeEdit_->setEnabled(p.EopOnGapTime() != 0);
        gapTimeRange_->setEnabled(p.EopOnGapTime() != 0);
        // Only the enabling branch asks the view to update the modified indication.
        view_.UpdateModifiedIndication();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{crLf_, other_, otherChar_, gapTimeEdit_, gapTimeRange_})
            w->setEnabled(false);
    }
}

void CTab_Home::EnableMinPacket(bool flag)
{
    // Send immediately overrides the caller's flag and disables the whole group.
    if (Params().EopSendImmediately() == 1)
        flag = false;
    minPacket_->setEnabled(flag);
    // The size box and its labels also need the check box to be on.
    const bool details = flag && Params().MinPacketEnabled() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{minPacketLabel_, minPacketSize_, minPacketRange_})
        w->setEnabled(details);
    if (flag)
        view_.UpdateModifiedIndication();
}

void CTab_Home::EnableFunctions(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{pushSwitch_, remoteSwitch_, enableAll_, disableAll_})
        w->setEnabled(flag);
    // The read switches and the All buttons follow only the flag. Removal, replacement and the
    // parsing groups are also off under Send immediately.
    const bool functions = flag && Params().EopSendImmediately() != 1;
    for (QWidget* w : std::initializer_list<QWidget*>{removeFunction_, replaceFunction_, parsingGroup_[0], parsingGroup_[1], parsingGroup_[2]})
        w->setEnabled(functions);
}

void CTab_Home::ApplySendImmediatelyToTabs()
{
    const int disabled = Params().EopSendImmediately() == 1 ? 1 : 0;
    // Pages 0 and 1 stay selectable, and every later page gets the same flag.
    for (int i = 2; i < CKeyloom_AT_SetupView::PageCount; ++i)
        view_.SetTabDisabled(i, disabled);
}

void CTab_Home::OnEopEvent()
{
    // Checks are redrawn first, then the enable states are set from the blocks, then the tabs.
    ShowEopChecks();
    ShowFunctionChecks();
    EnableEopGroup(true);
    EnableMinPacket(true);
    EnableFunctions(true);
    ApplySendImmediatelyToTabs();
}

void CTab_Home::OnCrLfChosen()
{
    // Setting the group flag makes the enable refresh grey the character list.
    Params().SetEopCrLfGroup(1);
    EnableEopGroup(true);
}

void CTab_Home::OnOtherChosen()
{
    // The list's current code is stored before the group flag is cleared, so Other takes the
    // character that is shown.
    Params().SetEopOtherChar(static_cast<uint8_t>(otherChar_->SelectedCode()));
    Params().SetEopCrLfGroup(0);
    EnableEopGroup(true);
}

void CTab_Home::OnOtherCharChanged(int code)
{
    // The code is stored as one byte.
    Params().SetEopOtherChar(static_cast<uint8_t>(code));
    EnableEopGroup(true);
}

void CTab_Home::OnMinPacketToggled(bool on)
{
    Params().SetMinPacketEnabled(on ? 1 : 0);
    EnableMinPacket(true);
}

// qobject_cast yields nullptr when page 1 is absent or of another type, and the rule then runs on
// the parameters alone.
void CTab_Home::ClearContinuousWhenOff()
{
    // With both read switches off the device cannot send continuously; the
    // read switch page also puts its action lists back.
    if (auto* readSwitch = qobject_cast<CTab_Read_Sw*>(view_.Page(1)))
        readSwitch->ClearContinuousWhenOff();
    else
        rules::ClearContinuousWhenOff(Params());
}

void CTab_Home::OnReadSwitchToggled()
{
    ClearContinuousWhenOff();
    view_.UpdateModifiedIndication();
}

void CTab_Home::SetAllFunctions(bool on)
{
    // The boxes are redrawn afterwards because the rule changes the blocks without touching the
    // controls.
    rules::SetAllFunctions(Blocks(), on);
    ShowFunctionChecks();
    view_.UpdateModifiedIndication();
}

} // namespace velmora::keyloom
