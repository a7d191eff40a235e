#include "terminal/ui/CLorvexView.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CMainFrame.h"
#include "common/serial/CRS232.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include "common/ui/MessageBox.h"
#include "common/ui/ProductInfo.h"
#include "common/ui/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>

namespace velmora::lorvex {

const QString CLorvexView::OnlineGroupText =
    QStringLiteral("Communications  (Received = Yellow,  Transmitted = Green): ");
const QString CLorvexView::OfflineGroupText =
    QStringLiteral("Communications  (Received = Yellow,  Transmitted = Green,  Serial port is off-line): ");
const QColor CLorvexView::OfflineBackground(0, 0, 102);

namespace {

const QColor kTitleColour(18, 59, 134);

template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Points of a screen font size code: 7 to 12 as they are, 13 = 25, 14 = 40,
// 15 = 60. Codes outside the list (a damaged file) give the default 10.
double FontPoints(int code)
{
    if (code >= 7 && code <= 12)
        return code;
    switch (code) {
    case 13: return 25;
    case 14: return 40;
    case 15: return 60;
    default: return 10;
    }
}

QString LongSetName(const QString& name)
{
    if (name == QLatin1String("RS-232 Remote with ATZB"))
        return QStringLiteral("Fieldhive RS-232 Remote with ATZB Radio Module");
    if (name == QLatin1String("RS-232 Remote with LX2.4"))
        return QStringLiteral("Fieldhive RS-232 Remote with LX2.4 Radio Module");
    if (name == QLatin1String("Digital Remote with LX2.4"))
        return QStringLiteral("Fieldhive Digital Remote with LX2.4 Radio Module");
    return name;
}

QPixmap DrawLogo()
{
    // The maker's logo, 196 x 36.
    QPixmap pixmap(196, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kTitleColour);
    const QPointF wave[] = {{2, 30}, {12, 6}, {20, 22}, {28, 6}, {38, 30}, {31, 30}, {28, 20}, {20, 34}, {12, 20}, {9, 30}};
    p.drawPolygon(wave, 10);
    QFont font(QStringLiteral("Arial"), 17, QFont::Bold, true);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.setPen(kTitleColour);
    p.drawText(QRect(44, 0, 152, 36), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VELMORA"));
    return pixmap;
}

} // namespace

CLorvexView::CLorvexView(CLorvexApp* app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("101"));
    if (app_)
        app_->View = this;
    BuildForm();
}

CLorvexView::~CLorvexView()
{
    // A poll that still arrives does nothing; the engine is closed with the view.
    TimerBusy = 1;
    StopPolling();
    if (Engine)
        Engine->Close();
    if (app_ && app_->View == this)
        app_->View = nullptr;
}

QLabel* CLorvexView::MakeLed(int id)
{
    auto* led = Named(new QLabel(this), id);
    led->setFixedSize(CLED_Ctrl::Size, CLED_Ctrl::Size);
    return led;
}

void CLorvexView::BuildForm()
{
    TitleFont = QFont(QStringLiteral("Microsoft Sans Serif"), 10, QFont::Bold);
    TitleFont.setStyleHint(QFont::SansSerif);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 8);

    // Header: tagline, web link and logo never move.
    auto* header = new QHBoxLayout;
    auto* tagline = Named(new QLabel(QStringLiteral("Serial data collection solutions since 1986"), this), IDC_TAGLINE);
    tagline->setFont(TitleFont);
    QPalette pal = tagline->palette();
    pal.setColor(QPalette::WindowText, kTitleColour);
    tagline->setPalette(pal);
    header->addWidget(tagline);
    header->addSpacing(24);
    auto* link = Named(new QLabel(this), IDC_WEB_LINK);
    QFont linkFont = TitleFont;
    linkFont.setPointSize(9);
    link->setFont(linkFont);
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#123b86;\">%1</a>").arg(ui::WebHost()));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setFocusPolicy(Qt::NoFocus);  // the link never keeps the focus
    connect(link, &QLabel::linkActivated, this, [](const QString& text) {
        if (text.contains(ui::WebHost()))
            ui::OpenExternal(ui::WebPage());
    });
    header->addWidget(link);
    header->addSpacing(24);
    Logo = DrawLogo();
    logoLabel_ = Named(new QLabel(this), IDC_LOGO);
    logoLabel_->setPixmap(Logo);
    logoLabel_->setFixedSize(Logo.size());
    header->addWidget(logoLabel_);
    header->addStretch(1);
    outer->addLayout(header);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    // The right-hand panel keeps its width and moves with the right edge.
    auto* rightPanel = new QWidget(this);
    rightPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* right = new QVBoxLayout(rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    body->addWidget(rightPanel, 0);

    // Communications: takes all extra width and height.
    auto* commGroup = Named(new QGroupBox(OnlineGroupText, this), IDC_COMM_GROUP);
    auto* commLayout = new QGridLayout(commGroup);
    CommScreen = new CVideoScreen(commGroup);
    CommScreen->SetOwner(this);
    CommScreen->setMinimumSize(520, 260);
    commLayout->addWidget(CommScreen, 0, 0, 1, 6);
    commLayout->setColumnStretch(0, 1);
    auto* clearComm = Named(new QPushButton(QStringLiteral("Clear Text"), commGroup), IDC_CLEAR_COMM);
    auto* newLine = Named(new QPushButton(QStringLiteral("New Line"), commGroup), IDC_NEW_LINE);
    auto* wrap = Named(new QCheckBox(QStringLiteral("Wrap Text"), commGroup), IDC_WRAP_TEXT);
    commLayout->addWidget(clearComm, 1, 1);
    commLayout->addWidget(newLine, 1, 2);
    commLayout->addWidget(wrap, 1, 3);
    commLayout->addWidget(MakeLed(IDC_WRAP_LED), 1, 4);
    commLayout->setRowStretch(0, 1);
    left->addWidget(commGroup, 1);

    // Local commands: moves down, grows wider.
    auto* localGroup = Named(new QGroupBox(QStringLiteral("Local commands: "), this), IDC_LOCAL_GROUP);
    auto* localLayout = new QGridLayout(localGroup);
    LocalScreen = new CUserCmdScreen(localGroup);
    LocalScreen->SetOwner(this);
    LocalScreen->setFixedHeight(64);
    localLayout->addWidget(LocalScreen, 0, 0, 1, 6);
    localLayout->setColumnStretch(0, 1);
    auto* clearLocal = Named(new QPushButton(QStringLiteral("Clear Text"), localGroup), IDC_CLEAR_LOCAL);
    auto* send = Named(new QPushButton(QStringLiteral("Send"), localGroup), IDC_SEND);
    auto* sendLf = Named(new QCheckBox(QStringLiteral("Send LF"), localGroup), IDC_SEND_LF);
    localLayout->addWidget(clearLocal, 1, 1);
    localLayout->addWidget(send, 1, 2);
    localLayout->addWidget(sendLf, 1, 3);
    localLayout->addWidget(MakeLed(IDC_SEND_LF_LED), 1, 4);
    left->addWidget(localGroup, 0);

    // User command buttons: two rows of six sharing the width equally.
    auto* cmdGroup = Named(new QGroupBox(QStringLiteral("User defined commands: "), this), IDC_USER_CMD_GROUP);
    auto* cmdLayout = new QGridLayout(cmdGroup);
    for (int i = 0; i < 12; ++i) {
        const int row = i / 6;
        const int column = i % 6;
        auto* button = Named(new QPushButton(QStringLiteral("User Cmd %1-%2").arg(row + 1).arg(column + 1), cmdGroup),
                             IDC_USER_CMD_FIRST + i);
        button->setMinimumWidth(90);
        cmdLayout->addWidget(button, row, column);
        cmdLayout->setColumnStretch(column, 1);
        connect(button, &QPushButton::clicked, this, [this, i] { SendUserCommand(i); });
    }
    left->addWidget(cmdGroup, 0);

    // Connection status: moves right only.
    auto* status = Named(new QGroupBox(QStringLiteral("Connection status: "), this), IDC_STATUS_GROUP);
    auto* st = new QGridLayout(status);
    st->setHorizontalSpacing(6);
    st->addWidget(Named(new QLabel(QStringLiteral("Lo"), status), IDC_LO_HEADING), 0, 1, Qt::AlignHCenter);
    st->addWidget(Named(new QLabel(QStringLiteral("Hi"), status), IDC_HI_HEADING), 0, 2, Qt::AlignHCenter);
    st->addWidget(Named(new QLabel(QStringLiteral("CTS (Input H/S)"), status), IDC_CTS_LABEL), 1, 0);
    st->addWidget(MakeLed(IDC_CTS_LO), 1, 1, Qt::AlignHCenter);
    st->addWidget(MakeLed(IDC_CTS_HI), 1, 2, Qt::AlignHCenter);
    st->addWidget(Named(new QLabel(QStringLiteral("DSR (Input H/S)"), status), IDC_DSR_LABEL), 2, 0);
    st->addWidget(MakeLed(IDC_DSR_LO), 2, 1, Qt::AlignHCenter);
    st->addWidget(MakeLed(IDC_DSR_HI), 2, 2, Qt::AlignHCenter);
    auto* sep1 = Named(new QFrame(status), IDC_SEPARATOR_1);
    sep1->setFrameShape(QFrame::HLine);
    sep1->setFrameShadow(QFrame::Sunken);
    st->addWidget(sep1, 3, 0, 1, 3);
    auto* rts = Named(new QPushButton(QStringLiteral("RTS (Output H/S)"), status), IDC_RTS);
    auto* dtr = Named(new QPushButton(QStringLiteral("DTR (Output H/S)"), status), IDC_DTR);
    st->addWidget(rts, 4, 0);
    st->addWidget(MakeLed(IDC_RTS_LO), 4, 1, Qt::AlignHCenter);
    st->addWidget(MakeLed(IDC_RTS_HI), 4, 2, Qt::AlignHCenter);
    st->addWidget(dtr, 5, 0);
    st->addWidget(MakeLed(IDC_DTR_LO), 5, 1, Qt::AlignHCenter);
    st->addWidget(MakeLed(IDC_DTR_HI), 5, 2, Qt::AlignHCenter);
    auto* sep2 = Named(new QFrame(status), IDC_SEPARATOR_2);
    sep2->setFrameShape(QFrame::HLine);
    sep2->setFrameShadow(QFrame::Sunken);
    st->addWidget(sep2, 6, 0, 1, 3);
    const std::pair<int, const char*> checks[] = {{IDC_SERIAL_PORT_CHECK, "Serial Port (COMx)"},
                                                  {IDC_DISPLAY_RECEIVED, "Display Received Data"},
                                                  {IDC_SHOW_SPACES, "Show Spaces in { }"},
                                                  {IDC_SHOW_CRLF, "Show CR && LF in { }"}};
    const int checkLeds[] = {IDC_PORT_LED, IDC_DISPLAY_LED, IDC_SHOW_SPACES_LED, IDC_SHOW_CRLF_LED};
    for (int i = 0; i < 4; ++i) {
        auto* box = Named(new QCheckBox(QString::fromLatin1(checks[i].second), status), checks[i].first);
        st->addWidget(box, 7 + i, 0, 1, 2);
        st->addWidget(MakeLed(checkLeds[i]), 7 + i, 2, Qt::AlignHCenter);
    }
    right->addWidget(status, 0);

    // Character set: moves right, grows taller.
    auto* charGroup = Named(new QGroupBox(QStringLiteral("Character set: "), this), IDC_CHARSET_GROUP);
    auto* cs = new QGridLayout(charGroup);
    cs->addWidget(Named(new QLabel(QStringLiteral("Char"), charGroup), IDC_CHAR_HEADING), 0, 0);
    cs->addWidget(Named(new QLabel(QStringLiteral("Decimal"), charGroup), IDC_DECIMAL_HEADING), 0, 1);
    cs->addWidget(Named(new QLabel(QStringLiteral("Hex"), charGroup), IDC_HEX_HEADING), 0, 2);
    CharSetList = Named(new QListWidget(charGroup), IDC_CHARSET_LIST);
    CharSetList->setMinimumHeight(80);
    // The panel keeps its width: the communications screen takes it all.
    CharSetList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    cs->addWidget(CharSetList, 1, 0, 1, 3);
    cs->setRowStretch(1, 1);
    right->addWidget(charGroup, 1);

    auto* hint = Named(new QLabel(QStringLiteral("Double-click char to send"), this), IDC_DOUBLE_CLICK_HINT);
    right->addWidget(hint);
    auto* radios = new QGridLayout;
    auto* toComm = Named(new QRadioButton(QStringLiteral("To Communications"), this), IDC_TO_COMM);
    auto* toLocal = Named(new QRadioButton(QStringLiteral("To Local Commands"), this), IDC_TO_LOCAL);
    radios->addWidget(toComm, 0, 0);
    radios->addWidget(MakeLed(IDC_TO_COMM_LED), 0, 1);
    radios->addWidget(toLocal, 1, 0);
    radios->addWidget(MakeLed(IDC_TO_LOCAL_LED), 1, 1);
    right->addLayout(radios);

    auto* dialogs = new QHBoxLayout;
    auto* serialPort = Named(new QPushButton(QStringLiteral("Serial Port"), this), IDC_SERIAL_PORT);
    auto* setup = Named(new QPushButton(QStringLiteral("Setup"), this), IDC_SETUP);
    dialogs->addWidget(serialPort);
    dialogs->addWidget(setup);
    right->addLayout(dialogs);

    connect(wrap, &QCheckBox::clicked, this, [this] { OnWrapText(); });
    connect(clearComm, &QPushButton::clicked, this, [this] { ClearCommScreen(); });
    connect(newLine, &QPushButton::clicked, this, [this] { NewLine(); });
    connect(sendLf, &QCheckBox::clicked, this, [this] { OnSendLf(); });
    connect(clearLocal, &QPushButton::clicked, this, [this] { ClearLocalScreen(); });
    connect(send, &QPushButton::clicked, this, [this] { SendLocalCommands(); });
    connect(rts, &QPushButton::clicked, this, [this] { OnRts(); });
    connect(dtr, &QPushButton::clicked, this, [this] { OnDtr(); });
    connect(findChild<QCheckBox*>(QString::number(IDC_SERIAL_PORT_CHECK)), &QCheckBox::clicked, this,
            [this] { OnSerialPortCheck(); });
    connect(findChild<QCheckBox*>(QString::number(IDC_DISPLAY_RECEIVED)), &QCheckBox::clicked, this,
            [this] { ToggleDisplayReceived(); });
    connect(findChild<QCheckBox*>(QString::number(IDC_SHOW_SPACES)), &QCheckBox::clicked, this,
            [this] { ToggleShowSpaces(); });
    connect(findChild<QCheckBox*>(QString::number(IDC_SHOW_CRLF)), &QCheckBox::clicked, this,
            [this] { ToggleShowCrLf(); });
    connect(toComm, &QRadioButton::clicked, this, [this] { OnCharSetTarget(0); });
    connect(toLocal, &QRadioButton::clicked, this, [this] { OnCharSetTarget(1); });
    connect(setup, &QPushButton::clicked, this, &CLorvexView::SetupRequested);
    connect(serialPort, &QPushButton::clicked, this, &CLorvexView::SerialPortRequested);
    connect(CommScreen, &CVideoScreen::ContextCommand, this, &CLorvexView::OnContextCommand);
    connect(LocalScreen, &CUserCmdScreen::ContextCommand, this, &CLorvexView::OnContextCommand);
}

QWidget* CLorvexView::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

CConfigRecord* CLorvexView::Config() const
{
    return document_ ? &document_->Record : nullptr;
}

void CLorvexView::SetCheck(int id, bool on)
{
    if (auto* box = qobject_cast<QAbstractButton*>(Control(id)))
        box->setChecked(on);
}

void CLorvexView::OnInitialUpdate(CMainFrame* frame, CLorvexDoc* document)
{
    if (!FirstUpdate)
        return;
    frame_ = frame;
    document_ = document;

    // The frame fits the form, then opens centred: left at half the free
    // width, top at 3/16 of the free height. That first size is the
    // smallest the frame allows.
    if (frame_) {
        frame_->adjustSize();
        if (QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            const QSize size = frame_->size();
            frame_->move(area.x() + (area.width() - size.width()) / 2,
                         area.y() + (3 * area.height() - size.height()) / 16);
        }
        if (app_) {
            app_->InitialFrameWidth = frame_->width();
            app_->InitialFrameHeight = frame_->height();
        }
    }

    // Load the configuration: a file named on the command line, else the
    // defaults and the default-parameters file; the line options on top.
    if (document_) {
        StartupOptions& options = document_->Options();
        if (options.OpenPending) {
            options.OpenPending = 0;
            if (app_)
                app_->OpenAtStartup(options.ConfigPath);
        } else {
            if (app_)
                app_->SetModified(false);
            document_->LoadStartupConfiguration();
        }
        document_->ApplyCommandLineOptions();
    }

    Leds.Init(this);
    ShowPair(IDC_CTS_LO, IDC_CTS_HI, 0);
    ShowPair(IDC_DSR_LO, IDC_DSR_HI, 0);
    ShowPair(IDC_RTS_LO, IDC_RTS_HI, 0);
    ShowPair(IDC_DTR_LO, IDC_DTR_HI, 0);
    Leds.SetLed(IDC_PORT_LED, CLED_Ctrl::DarkRed);
    Leds.SetLed(IDC_TO_COMM_LED, CLED_Ctrl::BrightGreen);
    Leds.SetLed(IDC_TO_LOCAL_LED, CLED_Ctrl::BrightRed);
    Leds.SetLed(IDC_WRAP_LED, CLED_Ctrl::BrightGreen);
    Leds.SetLed(IDC_SEND_LF_LED, CLED_Ctrl::BrightRed);

    ToggleDisplayReceived();
    ToggleShowSpaces();
    ToggleShowCrLf();

    // The character set panel fills the list; until then it shows the
    // printable characters so the form is complete.
    if (CharSetList->count() == 0) {
        for (int c = 32; c < 127; ++c)
            CharSetList->addItem(QStringLiteral("%1\t%2\t%3").arg(Ascii.GetCharText(c, 0)).arg(c).arg(c, 2, 16, QLatin1Char('0')));
    }
    CharSetList->setCurrentRow(0);

    // 95 % of the work area, centred in it.
    if (frame_) {
        if (QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen()) {
            const QRect work = screen->availableGeometry();
            const QSize size(work.width() * 95 / 100, work.height() * 95 / 100);
            frame_->resize(size.expandedTo(QSize(app_ ? app_->InitialFrameWidth : 0, app_ ? app_->InitialFrameHeight : 0)));
            frame_->move(work.x() + (work.width() - frame_->width()) / 2, work.y() + (work.height() - frame_->height()) / 2);
        }
    }

    ApplyFontSize();
    SetSendLfDisplay();
    LocalScreen->setFocus();
    ApplyWrap();
    UpdateCommandButtons();

    // The configured port, or the lowest installed one when it is gone.
    Ports.ListInstalledPorts();
    if (CConfigRecord* cfg = Config()) {
        const int port = cfg->PortNumber();
        if (port < 1 || port > serial::MaxPorts || !Ports.Installed[port - 1]) {
            int lowest = 1;
            for (int n = 1; n <= serial::MaxPorts; ++n) {
                if (Ports.Installed[n - 1]) {
                    lowest = n;
                    break;
                }
            }
            cfg->SetPortNumber(static_cast<uint8_t>(lowest));
        }
    }
    UpdatePortLabel();

    Engine = std::make_unique<serial::CRS232>();
    CopySettingsToEngine();

    if (app_)
        app_->UpdateTitle();
    ConnectPort(false, true);

    StartPolling();
    SetCheck(IDC_TO_COMM, true);
    if (app_)
        app_->UpdateTitle();
    FirstUpdate = 0;
}

void CLorvexView::CopySettingsToEngine()
{
    CConfigRecord* cfg = Config();
    if (!Engine || !cfg)
        return;
    Engine->PortNumber = cfg->PortNumber();
    Engine->BaudRate = cfg->BaudRate();
    Engine->Parity = cfg->Parity();
    Engine->DataBits = cfg->DataBits();
    Engine->StopBits = cfg->StopBits();
}

void CLorvexView::StartPolling()
{
    if (PollTimer == 0)
        PollTimer = startTimer(PollIntervalMs);
}

void CLorvexView::StopPolling()
{
    if (PollTimer != 0) {
        killTimer(PollTimer);
        PollTimer = 0;
    }
}

void CLorvexView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == PollTimer && PollTimer != 0) {
        Poll();
        return;
    }
    QWidget::timerEvent(event);
}

void CLorvexView::Poll()
{
    if (TimerBusy)
        return;
    TimerBusy = 1;
    if (Engine && Engine->IsOpen()) {
        PollModemLines();
        int k = 0;
        if (Engine->IsOpen() && !Engine->DeviceLost()) {
            // With nothing waiting the read still runs: it returns nothing
            // but finds out whether the device went away.
            const int n = Engine->InQueueCount();
            k = Engine->Read(receiveBuffer_.data(), static_cast<unsigned>(n > 0 ? std::min(n, MaxReadPerPoll) : MaxReadPerPoll));
        }
        if (k > 0 && DisplayReceived) {
            for (int i = 0; i < k; ++i)
                displayBuffer_[i] = receiveBuffer_[i];
            CommScreen->SetInsertionColour(CVideoScreen::ReceivedColour);
            CommScreen->AppendSuspended(k, displayBuffer_.data(), k > RedrawThreshold);
            CommScreen->SetInsertionColour(CVideoScreen::TransmittedColour);
        }
        // An unplugged adapter: release the port and show it off-line; the
        // user reconnects with the Serial Port check box.
        if (Engine->DeviceLost()) {
            Engine->Close();
            ShowPortOffline();
            emit DeviceLost();
        }
    }
    TimerBusy = 0;
}

void CLorvexView::ConnectPort(bool showError, bool focusCommunications)
{
    if (Engine && !Engine->IsOpen()) {
        if (Engine->Open()) {
            CommScreen->SetBackground(Qt::black);
            if (auto* group = qobject_cast<QGroupBox*>(Control(IDC_COMM_GROUP)))
                group->setTitle(OnlineGroupText);
            Leds.SetLed(IDC_PORT_LED, CLED_Ctrl::BrightGreen);
            SetCheck(IDC_SERIAL_PORT_CHECK, true);
            RtsState = 0;
            DtrState = 0;
            PollModemLines();
            // The toggles below raise a line unless the command line asked
            // for it low.
            if (document_) {
                const StartupOptions& options = document_->Options();
                if (options.DtrOption != OptionNotGiven)
                    DtrState = options.DtrOption == 0 ? 2 : 1;
                if (options.RtsOption != OptionNotGiven)
                    RtsState = options.RtsOption == 0 ? 2 : 1;
            }
            OnDtr();
            OnRts();
        } else {
            Leds.SetLed(IDC_PORT_LED, CLED_Ctrl::BrightRed);
            SetCheck(IDC_SERIAL_PORT_CHECK, false);
            ShowPortOffline();
            if (showError) {
                ui::ShowMessage(this, QStringLiteral("Unable to open serial port COM%1.\n").arg(Engine->PortNumber) +
                                          QStringLiteral("This port is not installed or is already in use.     "));
            }
        }
    }
    if (focusCommunications)
        CommScreen->setFocus();
}

void CLorvexView::ShowPortOffline()
{
    CommScreen->SetBackground(OfflineBackground);
    if (auto* group = qobject_cast<QGroupBox*>(Control(IDC_COMM_GROUP)))
        group->setTitle(OfflineGroupText);
    Leds.SetLed(IDC_PORT_LED, CLED_Ctrl::BrightRed);
    SetCheck(IDC_SERIAL_PORT_CHECK, false);
    PollModemLines();
    OnDtr();
    OnRts();
}

void CLorvexView::ShowPair(int loId, int hiId, int state)
{
    Leds.SetLed(loId, state == 1 ? CLED_Ctrl::BrightGreen : CLED_Ctrl::DarkGreen);
    Leds.SetLed(hiId, state == 2 ? CLED_Ctrl::BrightRed : CLED_Ctrl::DarkRed);
}

void CLorvexView::PollModemLines()
{
    QWidget* ctsLabel = Control(IDC_CTS_LABEL);
    QWidget* dsrLabel = Control(IDC_DSR_LABEL);
    if (Engine && Engine->IsOpen()) {
        const uint32_t status = Engine->GetModemStatus();
        const int cts = (status & serial::MS_CTS_ON) ? 2 : 1;
        const int dsr = (status & serial::MS_DSR_ON) ? 2 : 1;
        if (cts != CtsState) {
            CtsState = cts;
            ShowPair(IDC_CTS_LO, IDC_CTS_HI, cts);
        }
        if (dsr != DsrState) {
            DsrState = dsr;
            ShowPair(IDC_DSR_LO, IDC_DSR_HI, dsr);
        }
        ctsLabel->setEnabled(true);
        dsrLabel->setEnabled(true);
    } else {
        if (CtsState != 0) {
            CtsState = 0;
            ShowPair(IDC_CTS_LO, IDC_CTS_HI, 0);
        }
        if (DsrState != 0) {
            DsrState = 0;
            ShowPair(IDC_DSR_LO, IDC_DSR_HI, 0);
        }
        ctsLabel->setEnabled(false);
        dsrLabel->setEnabled(false);
    }
}

void CLorvexView::OnRts()
{
    ToggleOutputLine(IDC_RTS, IDC_RTS_LO, IDC_RTS_HI, RtsState, &serial::CRS232::SetRTS);
}

void CLorvexView::OnDtr()
{
    ToggleOutputLine(IDC_DTR, IDC_DTR_LO, IDC_DTR_HI, DtrState, &serial::CRS232::SetDTR);
}

void CLorvexView::ToggleOutputLine(int buttonId, int loId, int hiId, int& state, void (serial::CRS232::*setLine)(bool))
{
    QWidget* button = Control(buttonId);
    if (Engine && Engine->IsOpen()) {
        state = state == 2 ? 1 : 2;
        ((*Engine).*setLine)(state == 2);
        button->setEnabled(true);
    } else {
        state = 0;
        button->setEnabled(false);
    }
    ShowPair(loId, hiId, state);
}

void CLorvexView::UpdatePortLabel()
{
    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_SERIAL_PORT_CHECK)))
        box->setText(QStringLiteral("Serial port  (COM%1)").arg(Config() ? Config()->PortNumber() : 1));
}

void CLorvexView::ApplyFontSize()
{
    CConfigRecord* cfg = Config();
    if (!cfg || cfg->ScreenFontCode() == AppliedFontCode)
        return;
    const double points = FontPoints(cfg->ScreenFontCode());
    CommScreen->SetFontPoints(points);
    LocalScreen->SetFontPoints(points);
    AppliedFontCode = cfg->ScreenFontCode();
}

void CLorvexView::ApplyWrap()
{
    const bool wrap = Config() ? Config()->Wrap() == 1 : true;
    SetCheck(IDC_WRAP_TEXT, wrap);
    Leds.SetLed(IDC_WRAP_LED, wrap ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
    CommScreen->setUpdatesEnabled(false);
    if (wrap) {
        CommScreen->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        CommScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        CommScreen->setLineWrapMode(QPlainTextEdit::NoWrap);
        CommScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        CommScreen->horizontalScrollBar()->setValue(0);
    }
    CommScreen->setUpdatesEnabled(true);
    CommScreen->viewport()->update();
    CommScreen->setFocus();
}

void CLorvexView::OnWrapText()
{
    if (CConfigRecord* cfg = Config())
        cfg->SetWrap(cfg->Wrap() == 1 ? 0 : 1);
    ApplyWrap();
}

void CLorvexView::SetSendLfDisplay()
{
    const bool on = Config() && Config()->SendLf() == 1;
    SetCheck(IDC_SEND_LF, on);
    Leds.SetLed(IDC_SEND_LF_LED, on ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::OnSendLf()
{
    if (CConfigRecord* cfg = Config())
        cfg->SetSendLf(cfg->SendLf() == 1 ? 0 : 1);
    SetSendLfDisplay();
    LocalScreen->setFocus();
}

void CLorvexView::ToggleDisplayReceived()
{
    DisplayReceived = DisplayReceived ? 0 : 1;
    SetCheck(IDC_DISPLAY_RECEIVED, DisplayReceived);
    Leds.SetLed(IDC_DISPLAY_LED, DisplayReceived ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::ToggleShowSpaces()
{
    ShowSpaces = ShowSpaces ? 0 : 1;
    CommScreen->Renderer().ShowSpaces = ShowSpaces;
    SetCheck(IDC_SHOW_SPACES, ShowSpaces);
    Leds.SetLed(IDC_SHOW_SPACES_LED, ShowSpaces ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::ToggleShowCrLf()
{
    ShowCrLf = ShowCrLf ? 0 : 1;
    CommScreen->Renderer().ShowCrLf = ShowCrLf;
    SetCheck(IDC_SHOW_CRLF, ShowCrLf);
    Leds.SetLed(IDC_SHOW_CRLF_LED, ShowCrLf ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::OnSerialPortCheck()
{
    if (Engine && Engine->IsOpen()) {
        Engine->Close();
        ShowPortOffline();
        CommScreen->setFocus();
    } else {
        ConnectPort(true, true);
    }
    SetCheck(IDC_SERIAL_PORT_CHECK, Engine && Engine->IsOpen());
}

void CLorvexView::OnCharSetTarget(int target)
{
    if (target == CharSetTarget)
        return;
    CharSetTarget = target;
    Leds.SetLed(IDC_TO_COMM_LED, target == 0 ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
    Leds.SetLed(IDC_TO_LOCAL_LED, target == 1 ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::NewLine()
{
    NewLineKey = 1;
    CommScreen->TypeChar(10);
    NewLineKey = 0;
    CommScreen->setFocus();
}

void CLorvexView::ClearCommScreen()
{
    CommScreen->Clear();
    CommScreen->setHorizontalScrollBarPolicy(Config() && Config()->Wrap() == 1 ? Qt::ScrollBarAlwaysOff
                                                                                : Qt::ScrollBarAlwaysOn);
    CommScreen->setFocus();
}

void CLorvexView::ClearLocalScreen()
{
    LocalScreen->clear();
    LocalScreen->setFocus();
}

void CLorvexView::SendLocalCommands()
{
    QString text = LocalScreen->CommandText();
    if (Config() && Config()->SendLf() == 1)
        text.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    const std::vector<uint16_t> codes = ConvertEscapes(text);
    if (!codes.empty() && Engine) {
        std::vector<unsigned char> bytes(codes.size());
        std::transform(codes.begin(), codes.end(), bytes.begin(), [](uint16_t c) { return static_cast<unsigned char>(c & 0xFF); });
        Engine->Write(bytes.data(), static_cast<int>(bytes.size()));
    }
    KeysToPort = 0;
    CommScreen->AppendTransmitted(static_cast<int>(codes.size()), codes.data());
    KeysToPort = 1;
    LocalScreen->moveCursor(QTextCursor::End);
    LocalScreen->setFocus();
}

void CLorvexView::SendUserCommand(int index)
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    const int set = CConfigRecord::ValidSet(cfg->CurrentSet()) ? cfg->CurrentSet() : 0;
    const QString command = cfg->ButtonCommand(set, index);
    if (command.isEmpty())
        return;
    if (command == QLatin1String("\"Clear Text\"")) {
        ClearCommScreen();
    } else {
        const std::vector<uint16_t> codes = ConvertEscapes(command);
        if (!codes.empty() && Engine) {
            std::vector<unsigned char> bytes(codes.size());
            std::transform(codes.begin(), codes.end(), bytes.begin(), [](uint16_t c) { return static_cast<unsigned char>(c & 0xFF); });
            Engine->Write(bytes.data(), static_cast<int>(bytes.size()));
        }
        KeysToPort = 0;
        CommScreen->AppendTransmitted(static_cast<int>(codes.size()), codes.data());
        KeysToPort = 1;
    }
    CommScreen->setFocus();
}

void CLorvexView::UpdateCommandButtons()
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    const int set = CConfigRecord::ValidSet(cfg->CurrentSet()) ? cfg->CurrentSet() : 0;
    if (auto* group = qobject_cast<QGroupBox*>(Control(IDC_USER_CMD_GROUP)))
        group->setTitle(LongSetName(cfg->CommandSetName(set)) + QStringLiteral(": "));
    for (int i = 0; i < 12; ++i) {
        auto* button = qobject_cast<QPushButton*>(Control(IDC_USER_CMD_FIRST + i));
        const QString label = cfg->ButtonLabel(set, i);
        button->setEnabled(!label.isEmpty());
        // A label is shown as it is: "&" is no mnemonic here.
        button->setText(label.isEmpty() ? QStringLiteral("Undefined") : QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
}

void CLorvexView::ApplySerialSettings(int port, int baud, char parity, int dataBits, int stopBits)
{
    CConfigRecord* cfg = Config();
    if (!cfg || !Engine)
        return;
    const bool timerWasOn = IsPolling();
    StopPolling();
    const bool samePort = port == cfg->PortNumber();
    cfg->SetPortNumber(static_cast<uint8_t>(port));
    cfg->SetBaudRate(baud);
    cfg->SetParity(parity);
    cfg->SetDataBits(static_cast<uint8_t>(dataBits));
    cfg->SetStopBits(static_cast<uint8_t>(stopBits));
    if (Engine->IsOpen() && samePort) {
        CopySettingsToEngine();
        Engine->ApplyLineSettings();
    } else {
        if (Engine->IsOpen()) {
            Engine->Close();
            ShowPortOffline();
            CommScreen->setFocus();
        }
        UpdatePortLabel();
        CopySettingsToEngine();
        ConnectPort(true, true);
    }
    if (app_)
        app_->UpdateTitle();
    if (timerWasOn)
        StartPolling();
}

void CLorvexView::ApplySetupResult(const CConfigRecord& edited)
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    const bool timerWasOn = IsPolling();
    StopPolling();
    *cfg = edited;
    ApplyFontSize();
    UpdateCommandButtons();
    if (timerWasOn)
        StartPolling();
}

QWidget* CLorvexView::FocusedScreen() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == CommScreen || focus == LocalScreen)
        return focus;
    return nullptr;
}

bool CLorvexView::CanUndo() const { return FocusedScreen() == LocalScreen; }
bool CLorvexView::CanCut() const { return FocusedScreen() == LocalScreen; }
bool CLorvexView::CanPaste() const { return FocusedScreen() == LocalScreen; }
bool CLorvexView::CanCopy() const { return FocusedScreen() != nullptr; }

void CLorvexView::Undo()
{
    if (CanUndo())
        LocalScreen->undo();
}

void CLorvexView::Cut()
{
    if (CanCut())
        LocalScreen->cut();
}

void CLorvexView::Copy()
{
    if (FocusedScreen() == CommScreen)
        CommScreen->copy();
    else if (FocusedScreen() == LocalScreen)
        LocalScreen->copy();
}

void CLorvexView::Paste()
{
    if (!CanPaste())
        return;
    // Plain text only.
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        LocalScreen->insertPlainText(text);
}

void CLorvexView::PrepareContextMenu(QMenu* menu) const
{
    for (QAction* action : menu->actions()) {
        const int id = action->objectName().toInt();
        if (id == ID_EDIT_COPY)
            action->setEnabled(CanCopy());
        else if (id == ID_EDIT_CUT)
            action->setEnabled(CanCut());
        else if (id == ID_EDIT_PASTE)
            action->setEnabled(CanPaste());
        else if (id == ID_FILE_PRINT)
            action->setEnabled(frame_ && frame_->CanPrint());
    }
}

void CLorvexView::OnContextCommand(int commandId)
{
    switch (commandId) {
    case ID_EDIT_COPY: Copy(); break;
    case ID_EDIT_CUT: Cut(); break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_FILE_PRINT:
        if (frame_)
            frame_->Print();
        break;
    case IDC_CLEAR_COMM: ClearCommScreen(); break;
    case IDC_NEW_LINE: NewLine(); break;
    case IDC_CLEAR_LOCAL: ClearLocalScreen(); break;
    case IDC_SEND: SendLocalCommands(); break;
    default: break;
    }
}

} // namespace velmora::lorvex
