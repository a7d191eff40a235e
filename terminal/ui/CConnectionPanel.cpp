/*
 * Builds the connection status group as a three-column grid: labels or buttons in column 0 and low
 * and high indicators in columns 1 and 2, then the four check boxes with one indicator each in
 * column 2. Indicators are fixed-size labels that leds_ finds by object name and paints.
 * ShowPortState repaints them from the bound session, the RTS and DTR buttons call into that
 * session, and the check boxes either raise the panel's signals or flip its own display flags.
 */
#include "terminal/ui/CConnectionPanel.h"

#include "terminal/ui/ControlIds.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace velmora::lorvex {

namespace {

// Gives a widget the object name of its control id and returns it, so a widget is created, named
// and placed in one expression; the indicator lookups in LedState and leds_ go by these names.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(IdName(id));
    return widget;
}

// A sunken horizontal line that the constructor spans over all three columns to separate the input
// lines, the output lines and the check boxes.
QFrame* Separator(QWidget* parent, int id)
{
    auto* line = Named(new QFrame(parent), id);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CConnectionPanel::CConnectionPanel(QWidget* parent) : QGroupBox(QStringLiteral("Connection status: "), parent)
{
    setObjectName(IdName(IDC_STATUS_GROUP));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->addWidget(Named(new QLabel(QStringLiteral("Lo"), this), IDC_LO_HEADING), 0, 1, Qt::AlignHCenter);
    grid->addWidget(Named(new QLabel(QStringLiteral("Hi"), this), IDC_HI_HEADING), 0, 2, Qt::AlignHCenter);
    ctsLabel_ = Named(new QLabel(QStringLiteral("CTS (Input H/S)"), this), IDC_CTS_LABEL);
    dsrLabel_ = Named(new QLabel(QStringLiteral("DSR (Input H/S)"), this), IDC_DSR_LABEL);
    grid->addWidget(ctsLabel_, 1, 0);
    grid->addWidget(MakeLed(IDC_CTS_LO), 1, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLed(IDC_CTS_HI), 1, 2, Qt::AlignHCenter);
    grid->addWidget(dsrLabel_, 2, 0);
    grid->addWidget(MakeLed(IDC_DSR_LO), 2, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLed(IDC_DSR_HI), 2, 2, Qt::AlignHCenter);
    grid->addWidget(Separator(this, IDC_SEPARATOR_1), 3, 0, 1, 3);
    rts_ = Named(new QPushButton(QStringLiteral("RTS (Output H/S)"), this), IDC_RTS);
    dtr_ = Named(new QPushButton(QStringLiteral("DTR (Output H/S)"), this), IDC_DTR);
    grid->addWidget(rts_, 4, 0);
    grid->addWidget(MakeLed(IDC_RTS_LO), 4, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLed(IDC_RTS_HI), 4, 2, Qt::AlignHCenter);
    grid->addWidget(dtr_, 5, 0);
    grid->addWidget(MakeLed(IDC_DTR_LO), 5, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLed(IDC_DTR_HI), 5, 2, Qt::AlignHCenter);
    grid->addWidget(Separator(this, IDC_SEPARATOR_2), 6, 0, 1, 3);

    portCheck_ = Named(new QCheckBox(QStringLiteral("Serial Port (COMx)"), this), IDC_SERIAL_PORT_CHECK);
    displayCheck_ = Named(new QCheckBox(QStringLiteral("Display Received Data"), this), IDC_DISPLAY_RECEIVED);
    spacesCheck_ = Named(new QCheckBox(QStringLiteral("Show Spaces in { }"), this), IDC_SHOW_SPACES);
    crLfCheck_ = Named(new QCheckBox(QStringLiteral("Show CR && LF in { }"), this), IDC_SHOW_CRLF);
    const std::pair<QCheckBox*, int> checks[] = {{portCheck_, IDC_PORT_LED},
                                                 {displayCheck_, IDC_DISPLAY_LED},
                                                 {spacesCheck_, IDC_SHOW_SPACES_LED},
                                                 {crLfCheck_, IDC_SHOW_CRLF_LED}};
    // Row 7 is the first row below the second separator; each box spans columns 0 and 1.
    int row = 7;
    for (const auto& [box, led] : checks) {
        grid->addWidget(box, row, 0, 1, 2);
        grid->addWidget(MakeLed(led), row, 2, Qt::AlignHCenter);
        ++row;
    }
    // SetLed ignores every call until this stores the owner, so Init must run before any indicator
    // is set; the labels are looked up later, at SetLed time.
    leds_.Init(this);

    // Where the port is switched on and off, its context menu (right click,
    // or the menu key) also says whether a lost device is reconnected.
    autoReconnect_ = new QAction(QStringLiteral("Reconnect Automatically"), portCheck_);
    autoReconnect_->setObjectName(QStringLiteral("AutoReconnect"));
    autoReconnect_->setCheckable(true);
    autoReconnect_->setChecked(true);
    portCheck_->addAction(autoReconnect_);
    // With this policy, the check box's context menu is just its list of actions, here the single
    // checkable entry.
    portCheck_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(autoReconnect_, &QAction::toggled, this, &CConnectionPanel::AutoReconnectToggled);

    connect(portCheck_, &QCheckBox::clicked, this, &CConnectionPanel::PortCheckClicked);
    connect(displayCheck_, &QCheckBox::clicked, this, &CConnectionPanel::ToggleDisplayReceived);
    connect(spacesCheck_, &QCheckBox::clicked, this, &CConnectionPanel::ToggleShowSpaces);
    connect(crLfCheck_, &QCheckBox::clicked, this, &CConnectionPanel::ToggleShowCrLf);
    // Without a bound session the clicks do nothing; ShowPortState also disables both buttons
    // unless the port is open.
    connect(rts_, &QPushButton::clicked, this, [this] {
        if (session_)
            session_->ToggleRts();
    });
    connect(dtr_, &QPushButton::clicked, this, [this] {
        if (session_)
            session_->ToggleDtr();
    });
}

QLabel* CConnectionPanel::MakeLed(int id)
{
    auto* led = Named(new QLabel(this), id);
    led->setFixedSize(CLED_Ctrl::Size, CLED_Ctrl::Size);
    return led;
}

// Reads back the ledState property that SetLed stores; an unknown id, or an indicator never set,
// gives 0, the Unchanged state.
int CConnectionPanel::LedState(int id) const
{
    const QLabel* led = findChild<QLabel*>(IdName(id));
    return led ? led->property("ledState").toInt() : 0;
}

// Opened, Closed and LinesChanged each lead to a full repaint through ShowPortState.
void CConnectionPanel::Bind(CPortSession* session)
{
    session_ = session;
    connect(session_, &CPortSession::Opened, this, &CConnectionPanel::ShowPortState);
    connect(session_, &CPortSession::Closed, this, &CConnectionPanel::ShowPortState);
    connect(session_, &CPortSession::LinesChanged, this, &CConnectionPanel::ShowPortState);
}

// Low lights the low LED bright green and leaves the high LED dark red; High gives dark green and
// bright red; any other state, such as Closed, leaves both dark.
void CConnectionPanel::ShowPair(int loId, int hiId, LineState state)
{
    leds_.SetLed(loId, state == LineState::Low ? CLED_Ctrl::BrightGreen : CLED_Ctrl::DarkGreen);
    leds_.SetLed(hiId, state == LineState::High ? CLED_Ctrl::BrightRed : CLED_Ctrl::DarkRed);
}

void CConnectionPanel::ShowInitialState()
{
    for (auto [lo, hi] : {std::pair{IDC_CTS_LO, IDC_CTS_HI}, std::pair{IDC_DSR_LO, IDC_DSR_HI},
                          std::pair{IDC_RTS_LO, IDC_RTS_HI}, std::pair{IDC_DTR_LO, IDC_DTR_HI}})
        ShowPair(lo, hi, LineState::Closed);
    // Dark red marks a port that was never tried; ShowPortState shows bright red for a closed
    // port.
    leds_.SetLed(IDC_PORT_LED, CLED_Ctrl::DarkRed);
}

void CConnectionPanel::ShowPortState()
{
    // A missing session counts as a closed port, and every pair then shows as closed.
    const bool open = session_ && session_->IsOpen();
    leds_.SetLed(IDC_PORT_LED, open ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
    // setChecked does not emit clicked, so mirroring the port state here never raises
    // PortCheckClicked.
    portCheck_->setChecked(open);
    ShowPair(IDC_CTS_LO, IDC_CTS_HI, session_ ? session_->Cts() : LineState::Closed);
    ShowPair(IDC_DSR_LO, IDC_DSR_HI, session_ ? session_->Dsr() : LineState::Closed);
    ShowPair(IDC_RTS_LO, IDC_RTS_HI, session_ ? session_->Rts() : LineState::Closed);
    ShowPair(IDC_DTR_LO, IDC_DTR_HI, session_ ? session_->Dtr() : LineState::Closed);
    // Off-line, the lines can neither be read nor driven.
    ctsLabel_->setEnabled(open);
    dsrLabel_->setEnabled(open);
    rts_->setEnabled(open);
    dtr_->setEnabled(open);
}

void CConnectionPanel::SetPortNumber(int port)
{
    portCheck_->setText(QStringLiteral("Serial port  (COM%1)").arg(port));
}

void CConnectionPanel::SetAutoReconnect(bool on)
{
    // Blocks toggled while the state is set from outside, so AutoReconnectToggled reports only the
    // user's own changes.
    const QSignalBlocker quiet(autoReconnect_);
    autoReconnect_->setChecked(on);
}

void CConnectionPanel::ShowFlag(QCheckBox* box, int ledId, bool on)
{
    // Sets the check mark from the flag instead of relying on the click, so the box, the flag and
    // the indicator agree even when a toggle is called from code; on shows bright green, off
    // bright red.
    box->setChecked(on);
    leds_.SetLed(ledId, on ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CConnectionPanel::ToggleDisplayReceived()
{
    // Unlike the other two toggles, this one emits no signal; callers read the flag through
    // DisplayReceived.
    displayReceived_ = !displayReceived_;
    ShowFlag(displayCheck_, IDC_DISPLAY_LED, displayReceived_);
}

void CConnectionPanel::ToggleShowSpaces()
{
    showSpaces_ = !showSpaces_;
    ShowFlag(spacesCheck_, IDC_SHOW_SPACES_LED, showSpaces_);
    emit ShowSpacesChanged(showSpaces_);
}

void CConnectionPanel::ToggleShowCrLf()
{
    showCrLf_ = !showCrLf_;
    ShowFlag(crLfCheck_, IDC_SHOW_CRLF_LED, showCrLf_);
    emit ShowCrLfChanged(showCrLf_);
}

} // namespace velmora::lorvex
