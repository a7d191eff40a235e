/*
 * Builds and runs the terminal's main view, which links a port session to the form's widgets.
 * OnInitialUpdate runs once, after the app has made the frame and document: it places the frame,
 * loads the configuration, sets the indicators, picks an installed port, copies the line settings
 * into the session, opens the port and starts polling. After that, session signals (data, open,
 * close) and the port watcher's reconnect notes drive the display, and the form's buttons, screens
 * and status panel call back into the view. The configuration record always comes through the
 * document, so Config() is null before the initial update, and every handler that needs it checks
 * for that.
 */
#include "terminal/ui/CLorvexView.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CCharSet.h"
#include "terminal/ui/CConnectionPanel.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/PaneFocusKeys.h"

#include "common/ui/Captions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProductInfo.h"
#include "common/ui/Shell.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace velmora::lorvex {

// Group titles for the two port states; ShowPortState switches between them.
const QString CLorvexView::OnlineGroupText =
    QStringLiteral("Communications  (Received = Yellow,  Transmitted = Green): ");
const QString CLorvexView::OfflineGroupText =
    QStringLiteral("Communications  (Received = Yellow,  Transmitted = Green,  Serial port is off-line): ");
// Background of the communications screen while the port is closed; an open port uses black.
const QColor CLorvexView::OfflineBackground(0, 0, 102);

namespace {

// How long the note of a reconnected port stays on the status bar.
constexpr int ReconnectNoteMs = 10000;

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

// Three known set names get a longer form that names the radio module; any other name, including
// an empty one, comes back unchanged.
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

// A stored set index that fails ValidSet falls back to set 0, so the button lookups in
// SendUserCommand and UpdateCommandButtons never receive it.
int CurrentSet(const CConfigRecord& cfg)
{
    return CConfigRecord::ValidSet(cfg.CurrentSet()) ? cfg.CurrentSet() : 0;
}

} // namespace

// Members are built in their declaration order: form_ creates the widgets before edit_ and send_
// take its screens, and session_ exists before send_ and the watcher bind to it. The print check
// in edit_ reads frame_, which stays null until OnInitialUpdate, so printing is refused until
// then.
CLorvexView::CLorvexView(CLorvexApp* app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      form_(this),
      edit_(form_.commScreen, form_.localScreen, [this] { return frame_ && frame_->CanPrint(); }),
      send_(session_, *form_.commScreen),
      ports_([this](const std::string& message) { ui::ShowMessage(this, QString::fromStdString(message)); })
{
    // The view carries its form's id as object name, the same scheme the form's controls get.
    setObjectName(IdName(IDD_MAIN_FORM));
    // The group has its title before the frame takes its first size.
    form_.commGroup->setTitle(OnlineGroupText);
    // Registers with the app; the destructor clears the pointer only if it still points here.
    if (app_)
        app_->View = this;
    form_.status->Bind(&session_);
    // Ctrl+Tab and Ctrl+Shift+Tab lead out of the two panes.
    auto* paneKeys = new PaneFocusKeys(this);
    form_.commScreen->installEventFilter(paneKeys);
    form_.localScreen->installEventFilter(paneKeys);
    ConnectControls();
}

CLorvexView::~CLorvexView()
{
    // The session releases the port with the view, silently.
    session_.StopPolling();
    if (app_ && app_->View == this)
        app_->View = nullptr;
}

void CLorvexView::ConnectControls()
{
    // With the times the bytes arrived: the screen stamps its lines by them.
    connect(&session_, &CPortSession::ReceivedAt, this,
            [this](const QByteArray& bytes, const serial::ArrivalMarks& marks) {
                CommScreen()->SetArrivalMarks(&marks);
                OnReceived(bytes);
                CommScreen()->SetArrivalMarks(nullptr);
            });
    connect(&session_, &CPortSession::Opened, this, &CLorvexView::ShowPortState);
    connect(&session_, &CPortSession::Closed, this, &CLorvexView::OnClosed);
    // Qt runs slots in connection order, so ShowPortState has already run when this clears a
    // "lost" note left on the status bar.
    connect(&session_, &CPortSession::Opened, this, [this] {
        if (lostNoteShown_)
            emit StatusNote(QString(), 0);
        lostNoteShown_ = false;
    });
    connect(&watcher_, &CPortWatcher::Reconnected, this, [this](int port) {
        emit StatusNote(QStringLiteral("COM%1 reconnected").arg(port), ReconnectNoteMs);
    });

    // Only a link whose text names the maker's host opens the web page; any other activated link
    // is ignored.
    connect(form_.webLink, &QLabel::linkActivated, this, [](const QString& text) {
        if (text.contains(ui::WebHost()))
            ui::OpenExternal(ui::WebPage());
    });
    connect(form_.wrapText, &QCheckBox::clicked, this, &CLorvexView::OnWrapText);
    connect(form_.clearComm, &QPushButton::clicked, this, &CLorvexView::ClearCommScreen);
    connect(form_.newLine, &QPushButton::clicked, this, &CLorvexView::NewLine);
    connect(form_.sendLf, &QCheckBox::clicked, this, &CLorvexView::OnSendLf);
    connect(form_.clearLocal, &QPushButton::clicked, this, &CLorvexView::ClearLocalScreen);
    connect(form_.send, &QPushButton::clicked, this, &CLorvexView::SendLocalCommands);
    // The index is captured by value, so each button sends its own command number.
    for (int i = 0; i < CMainForm::UserCommandCount; ++i)
        connect(form_.userCommands[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { SendUserCommand(i); });
    connect(form_.toComm, &QRadioButton::clicked, this, [this] { OnCharSetTarget(0); });
    connect(form_.toLocal, &QRadioButton::clicked, this, [this] { OnCharSetTarget(1); });
    connect(form_.charSetList, &CCharSet::SendRequested, this, &CLorvexView::SendCharSetSelection);
    connect(form_.setup, &QPushButton::clicked, this, &CLorvexView::SetupRequested);
    connect(form_.serialPort, &QPushButton::clicked, this, &CLorvexView::SerialPortRequested);

    CConnectionPanel* status = form_.status;
    connect(status, &CConnectionPanel::PortCheckClicked, this, &CLorvexView::OnSerialPortCheck);
    // The watcher follows the check box at once, and the choice is stored so the next start-up
    // restores it.
    connect(status, &CConnectionPanel::AutoReconnectToggled, this, [this](bool on) {
        watcher_.SetEnabled(on);
        SaveAutoReconnectSetting(on);
    });
    connect(status, &CConnectionPanel::ShowSpacesChanged, this, [this](bool on) { CommScreen()->Renderer().ShowSpaces = on; });
    connect(status, &CConnectionPanel::ShowCrLfChanged, this, [this](bool on) { CommScreen()->Renderer().ShowCrLf = on; });

    CVideoScreen* comm = form_.commScreen;
    connect(comm, &CVideoScreen::Typed, this, [this](int keyCode) { send_.SendTyped(keyCode); });
    connect(comm, &CVideoScreen::ContextCommand, this, &CLorvexView::OnContextCommand);
    connect(comm, &CVideoScreen::ContextMenuPreparing, this, [this](QMenu* menu) { edit_.PrepareContextMenu(menu); });
    CUserCmdScreen* local = form_.localScreen;
    connect(local, &CUserCmdScreen::ContextCommand, this, &CLorvexView::OnContextCommand);
    connect(local, &CUserCmdScreen::ContextMenuPreparing, this, [this](QMenu* menu) { edit_.PrepareContextMenu(menu); });
}

// Looks the control up by the object name its id gives; an id with no such child returns null.
QWidget* CLorvexView::Control(int id) const
{
    return findChild<QWidget*>(IdName(id));
}

int CLorvexView::LedState(int id) const
{
    const QWidget* led = Control(id);
    // A missing control or one without the "ledState" property reads as 0.
    return led ? led->property("ledState").toInt() : 0;
}

CConfigRecord* CLorvexView::Config() const
{
    // Null until OnInitialUpdate has set the document.
    return document_ ? &document_->Record : nullptr;
}

void CLorvexView::PlaceFrame()
{
    // The frame fits the form, then opens centred: left at half the free
    // width, top at 3/16 of the free height. That first size is the
    // smallest the frame allows.
    frame_->adjustSize();
    // Example: a 1920 x 1080 screen and an 800 x 600 frame give x = (1920 - 800) / 2 = 560 and y =
    // (3240 - 600) / 16 = 165.
    if (QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize size = frame_->size();
        frame_->move(area.x() + (area.width() - size.width()) / 2, area.y() + (3 * area.height() - size.height()) / 16);
    }
    if (app_) {
        // Recorded before the later resize to 95 % of the work area, which uses these values as
        // its lower bound.
        app_->InitialFrameWidth = frame_->width();
        app_->InitialFrameHeight = frame_->height();
    }
}

void CLorvexView::OnInitialUpdate(CMainFrame* frame, CLorvexDoc* document)
{
    // A second call would reload the configuration and reopen the port, so it returns at once.
    if (setUp_)
        return;
    frame_ = frame;
    document_ = document;
    if (frame_)
        PlaceFrame();

    // Load the configuration: a file named on the command line, else the
    // defaults and the default-parameters file; the line options on top.
    if (document_) {
        StartupOptions& options = document_->Options();
        // With a file named on the command line the app opens it; the flag is cleared first so
        // that happens only once.
        if (options.OpenPending) {
            options.OpenPending = 0;
            if (app_)
                app_->OpenAtStartup(options.ConfigPath);
        } else {
            if (app_)
                app_->SetModified(false);
            document_->LoadStartupConfiguration();
        }
        // Runs after both load paths, so command-line options override what the file or the
        // defaults set.
        document_->ApplyCommandLineOptions();
        // -K: the level RTS and DTR get at every open.
        auto level = [](uint8_t option) { return option == OptionNotGiven ? std::nullopt : std::optional<bool>(option == 1); };
        session_.SetOpenLevels(level(options.RtsOption), level(options.DtrOption));
    }

    leds_.Init(this);
    form_.status->ShowInitialState();
    // Starting indicator states; ApplyWrap and ShowSendLf below set wrap and Send LF again from
    // the configuration.
    leds_.SetLed(IDC_TO_COMM_LED, CLED_Ctrl::BrightGreen);
    leds_.SetLed(IDC_TO_LOCAL_LED, CLED_Ctrl::BrightRed);
    leds_.SetLed(IDC_WRAP_LED, CLED_Ctrl::BrightGreen);
    leds_.SetLed(IDC_SEND_LF_LED, CLED_Ctrl::BrightRed);

    // The display flags start off, on, on and are toggled once each.
    form_.status->ToggleDisplayReceived();
    form_.status->ToggleShowSpaces();
    form_.status->ToggleShowCrLf();

    form_.charSetList->Fill();

    // 95 % of the work area, centred in it.
    if (frame_) {
        if (QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen()) {
            const QRect work = screen->availableGeometry();
            const QSize size(work.width() * 95 / 100, work.height() * 95 / 100);
            // Never smaller than the fitted first size. Example: a 1366 x 728 work area gives 1297
            // x 691, raised to the initial width or height if either is larger.
            frame_->resize(size.expandedTo(QSize(app_ ? app_->InitialFrameWidth : 0, app_ ? app_->InitialFrameHeight : 0)));
            frame_->move(work.x() + (work.width() - frame_->width()) / 2, work.y() + (work.height() - frame_->height()) / 2);
        }
    }

    ApplyFontSize();
    ShowSendLf();
    LocalScreen()->setFocus();
    // ApplyWrap ends by focusing the communications screen, so the local focus set just before it
    // does not last.
    ApplyWrap();
    UpdateCommandButtons();

    // The port is settled before the label and the session copy, so both show any substituted
    // port.
    ChooseInstalledPort();
    UpdatePortLabel();
    CopySettingsToSession();

    watcher_.SetEnabled(AutoReconnectSetting());
    // The panel shows the watcher's actual state rather than the stored setting.
    form_.status->SetAutoReconnect(watcher_.IsEnabled());

    if (app_)
        app_->UpdateTitle();
    // A port that cannot be opened at start-up gives no message, only the
    // off-line display.
    ConnectPort(false, true);

    // Polling starts only after the first open attempt, whether or not it succeeded.
    session_.StartPolling();
    // setChecked does not emit clicked, so OnCharSetTarget is not called; charSetTarget_ is
    // already 0 and the indicators already match.
    form_.toComm->setChecked(true);
    if (app_)
        app_->UpdateTitle();
    setUp_ = true;
}

void CLorvexView::ChooseInstalledPort()
{
    // The configured port, or the lowest installed one when it is gone. With
    // nothing installed at all the port list says so, once.
    ports_.ListInstalledPorts();
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    const int port = cfg->PortNumber();
    // An in-range, installed port is kept as it is.
    if (port >= 1 && port <= serial::MaxPorts && ports_.Installed[static_cast<size_t>(port - 1)])
        return;
    // Stays 1 when nothing is installed. Example: configured COM5 with only COM3 and COM7
    // installed gives COM3.
    int lowest = 1;
    for (int n = 1; n <= serial::MaxPorts; ++n) {
        if (ports_.Installed[static_cast<size_t>(n - 1)]) {
            lowest = n;
            break;
        }
    }
    cfg->SetPortNumber(static_cast<uint8_t>(lowest));
}

void CLorvexView::CopySettingsToSession()
{
    if (const CConfigRecord* cfg = Config())
        session_.SetSettings(LineSettings{cfg->PortNumber(), cfg->BaudRate(), static_cast<char>(cfg->Parity()),
                                          cfg->DataBits(), cfg->StopBits()});
}

void CLorvexView::OnReceived(const QByteArray& bytes)
{
    // The session keeps draining the port; with the display off the bytes
    // are simply dropped.
    if (!form_.status->DisplayReceived())
        return;
    // QByteArray holds char, which may be signed, so bytes 0x80 to 0xFF would widen to 0xFF80 and
    // above; the mask brings each back into 0 to 255.
    displayBuffer_.assign(bytes.begin(), bytes.end());
    for (uint16_t& c : displayBuffer_)
        c &= 0xFF;
    CVideoScreen* screen = CommScreen();
    const int count = static_cast<int>(displayBuffer_.size());
    screen->SetInsertionColour(CVideoScreen::ReceivedColour);
    // The last argument asks for a full redraw only when the chunk is larger than RedrawThreshold.
    screen->AppendSuspended(count, displayBuffer_.data(), count > CVideoScreen::RedrawThreshold);
    // Restored so text typed afterwards is shown in the transmitted colour.
    screen->SetInsertionColour(CVideoScreen::TransmittedColour);
}

void CLorvexView::OnClosed(CloseReason reason)
{
    // Every close refreshes the display; only a lost device also leaves a note, which stays
    // (timeout 0) until the Opened handler clears it.
    ShowPortState();
    // An unplugged adapter: the port is released and shown off-line, without
    // a box; the watcher brings it back when the device returns.
    if (reason == CloseReason::DeviceLost) {
        const int port = session_.Settings().port;
        emit StatusNote(watcher_.IsWatching() ? QStringLiteral("COM%1 lost: reconnects when the device is back").arg(port)
                                              : QStringLiteral("COM%1 lost").arg(port),
                        0);
        lostNoteShown_ = true;
        emit DeviceLost();
    }
}

void CLorvexView::ConnectPort(bool showError, bool focusCommunications)
{
    // An open port is left alone; only a failed open refreshes the display and, when asked, shows
    // the session's reason.
    if (!session_.IsOpen() && !session_.Open()) {
        ShowPortState();
        if (showError)
            ui::ShowMessage(this, session_.OpenFailureText());
    }
    if (focusCommunications)
        CommScreen()->setFocus();
}

void CLorvexView::ShowPortState()
{
    const bool open = session_.IsOpen();
    CommScreen()->SetBackground(open ? QColor(Qt::black) : OfflineBackground);
    form_.commGroup->setTitle(open ? OnlineGroupText : OfflineGroupText);
    form_.status->ShowPortState();
}

void CLorvexView::ReconnectWithConfiguration()
{
    // Closed first so the file's settings are copied into the session before it reopens; this
    // reason is not DeviceLost, so OnClosed leaves no note.
    session_.Close(CloseReason::ConfigurationLoaded);
    CommScreen()->setFocus();
    UpdatePortLabel();
    CopySettingsToSession();
    if (app_)
        app_->UpdateTitle();
    ConnectPort(true, true);
}

void CLorvexView::OnSerialPortCheck()
{
    if (session_.IsOpen()) {
        session_.Close(CloseReason::User);
        CommScreen()->setFocus();
    } else {
        ConnectPort(true, true);
    }
    // The check mark always shows whether the port is open.
    form_.status->ShowPortState();
}

void CLorvexView::UpdatePortLabel()
{
    // Without a configuration the label shows port 1.
    form_.status->SetPortNumber(Config() ? Config()->PortNumber() : 1);
}

void CLorvexView::ApplySerialSettings(const LineSettings& settings)
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    // Polling stays paused until this function returns.
    ScopedPollPause pause(session_);
    // Compared before the configuration's port is overwritten on the next line.
    const bool samePort = settings.port == cfg->PortNumber();
    cfg->SetPortNumber(static_cast<uint8_t>(settings.port));
    cfg->SetBaudRate(settings.baud);
    cfg->SetParity(settings.parity);
    cfg->SetDataBits(static_cast<uint8_t>(settings.dataBits));
    cfg->SetStopBits(static_cast<uint8_t>(settings.stopBits));
    // Line changes are measured against what the session runs, not against the configuration.
    // Example: same port, 9600 to 19200 baud keeps the port open and only applies the new
    // settings; COM3 to COM4 closes the port and opens COM4.
    const LineSettings& current = session_.Settings();
    const bool lineChanged = settings.baud != current.baud || settings.parity != current.parity ||
                             settings.dataBits != current.dataBits || settings.stopBits != current.stopBits;
    if (session_.IsOpen() && samePort) {
        // The port stays open: nothing queued is lost, the far end sees no
        // hang-up.
        if (lineChanged)
            session_.ApplyLineSettings(settings);
    } else {
        if (session_.IsOpen()) {
            session_.Close(CloseReason::PortChanged);
            CommScreen()->setFocus();
        }
        UpdatePortLabel();
        CopySettingsToSession();
        // A failure message shows under the title of the port it is about.
        if (app_)
            app_->UpdateTitle();
        ConnectPort(true, true);
    }
    if (app_)
        app_->UpdateTitle();
}

void CLorvexView::ApplySetupResult(const CConfigRecord& edited)
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    ScopedPollPause pause(session_);
    *cfg = edited;
    ApplyFontSize();
    UpdateCommandButtons();
}

void CLorvexView::ApplyFontSize()
{
    CConfigRecord* cfg = Config();
    // appliedFontCode_ starts at -1, so the first call always applies a font; later calls with an
    // unchanged code do nothing.
    if (!cfg || cfg->ScreenFontCode() == appliedFontCode_)
        return;
    const double points = FontPoints(cfg->ScreenFontCode());
    CommScreen()->SetFontPoints(points);
    LocalScreen()->SetFontPoints(points);
    appliedFontCode_ = cfg->ScreenFontCode();
}

void CLorvexView::ApplyWrap()
{
    // Without a configuration wrap is on.
    const bool wrap = Config() ? Config()->Wrap() == 1 : true;
    form_.wrapText->setChecked(wrap);
    leds_.SetLed(IDC_WRAP_LED, wrap ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
    CVideoScreen* screen = CommScreen();
    // Repaints are held while the wrap mode and scroll bar change, then one update redraws the
    // viewport.
    screen->setUpdatesEnabled(false);
    if (wrap) {
        screen->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        screen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        screen->setLineWrapMode(QPlainTextEdit::NoWrap);
        screen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Without wrap the view starts at the left edge.
        screen->horizontalScrollBar()->setValue(0);
    }
    screen->setUpdatesEnabled(true);
    screen->viewport()->update();
    screen->setFocus();
}

void CLorvexView::OnWrapText()
{
    if (CConfigRecord* cfg = Config())
        cfg->SetWrap(cfg->Wrap() == 1 ? 0 : 1);
    ApplyWrap();
}

void CLorvexView::ShowSendLf()
{
    // Without a configuration Send LF shows as off.
    const bool on = Config() && Config()->SendLf() == 1;
    form_.sendLf->setChecked(on);
    leds_.SetLed(IDC_SEND_LF_LED, on ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::OnSendLf()
{
    if (CConfigRecord* cfg = Config())
        cfg->SetSendLf(cfg->SendLf() == 1 ? 0 : 1);
    ShowSendLf();
    LocalScreen()->setFocus();
}

void CLorvexView::RefreshAfterLoad()
{
    ApplyFontSize();
    ApplyWrap();
    ShowSendLf();
    // Follows ApplyWrap, which moved focus to the communications screen, so the local window ends
    // with the focus.
    LocalScreen()->setFocus();
    UpdateCommandButtons();
}

void CLorvexView::OnCharSetTarget(int target)
{
    // A repeated click on the selected target changes nothing.
    if (target == charSetTarget_)
        return;
    charSetTarget_ = target;
    leds_.SetLed(IDC_TO_COMM_LED, target == 0 ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
    leds_.SetLed(IDC_TO_LOCAL_LED, target == 1 ? CLED_Ctrl::BrightGreen : CLED_Ctrl::BrightRed);
}

void CLorvexView::NewLine()
{
    CommScreen()->InsertLineBreak();
    CommScreen()->setFocus();
}

void CLorvexView::ClearCommScreen()
{
    CommScreen()->Clear();
    // Clearing resets the horizontal bar to match wrap; without a configuration the bar is shown.
    CommScreen()->setHorizontalScrollBarPolicy(Config() && Config()->Wrap() == 1 ? Qt::ScrollBarAlwaysOff
                                                                                  : Qt::ScrollBarAlwaysOn);
    CommScreen()->setFocus();
}

void CLorvexView::ClearLocalScreen()
{
    LocalScreen()->Clear();
    LocalScreen()->setFocus();
}

void CLorvexView::SendLocalCommands()
{
    send_.SendLocalCommands(LocalScreen()->CommandText(), Config() && Config()->SendLf() == 1);
    // The text stays; the caret goes to its end.
    LocalScreen()->moveCursor(QTextCursor::End);
    LocalScreen()->setFocus();
}

void CLorvexView::SendUserCommand(int index)
{
    const CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    // An empty command returns without moving the focus; Clear Text clears the screen before the
    // focus moves.
    switch (send_.SendUserCommand(cfg->ButtonCommand(CurrentSet(*cfg), index))) {
    case CSendPath::UserCommandResult::Empty:
        return;
    case CSendPath::UserCommandResult::ClearText:
        ClearCommScreen();
        break;
    case CSendPath::UserCommandResult::Sent:
        break;
    }
    CommScreen()->setFocus();
}

void CLorvexView::SendCharSetSelection()
{
    const int code = form_.charSetList->currentRow();
    // No selection gives row -1, which sends nothing.
    if (code < 0 || code > 255)
        return;
    if (charSetTarget_ == 0) {
        CommScreen()->TypeChar(code);
        return;
    }
    // A carriage return or backspace would break the line or delete: the
    // window gets their escape text instead.
    CUserCmdScreen* local = LocalScreen();
    // 13 is the carriage return and 8 the backspace; every other code is typed as it is.
    if (code == 13 || code == 8) {
        for (QChar c : ascii_.GetHexEscape(code))
            local->TypeChar(c.unicode());
        return;
    }
    local->TypeChar(code);
}

void CLorvexView::UpdateCommandButtons()
{
    CConfigRecord* cfg = Config();
    if (!cfg)
        return;
    const int set = CurrentSet(*cfg);
    // A set name is shown as typed: "&" is no mnemonic here.
    form_.userCommandGroup->setTitle(ui::LiteralCaption(LongSetName(cfg->CommandSetName(set)) + QStringLiteral(": ")));
    for (int i = 0; i < CMainForm::UserCommandCount; ++i) {
        QPushButton* button = form_.userCommands[static_cast<size_t>(i)];
        const QString label = cfg->ButtonLabel(set, i);
        // A button with an empty label is disabled and reads "Undefined".
        button->setEnabled(!label.isEmpty());
        // A label is shown as it is: "&" is no mnemonic here.
        button->setText(label.isEmpty() ? QStringLiteral("Undefined") : ui::LiteralCaption(label));
    }
}

void CLorvexView::OnContextCommand(int commandId)
{
    // Both screens send their context menus here; ids not listed are ignored, and Print needs the
    // frame.
    switch (commandId) {
    case ID_EDIT_COPY: edit_.Copy(); break;
    case ID_EDIT_CUT: edit_.Cut(); break;
    case ID_EDIT_PASTE: edit_.Paste(); break;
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
