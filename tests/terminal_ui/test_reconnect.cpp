// The terminal comes back by itself when its device returns: a
// pseudo-terminal entered as COM3 is unplugged (its master closes) and
// another one is entered as COM3. And RTS/DTR keep the user's levels when
// the line format changes.
#include "tests/terminal_ui/UiTestSupport.h"

#include "common/ipc/PortRequest.h"
#include "terminal/core/CPortWatcher.h"
#include "terminal/ui/CConnectionPanel.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/FakeModemPort.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::PtyPair;
using velmora::testing::WaitFor;

using velmora::serial::FakeModemScope;

namespace {

// Records when each open of COMn was tried, over the platform below.
class OpenRecorder : public velmora::serial::SerialPlatform {
public:
    // Forwards every open to the wrapped platform, and records the time of each open of its one
    // port number.
    OpenRecorder(std::shared_ptr<velmora::serial::SerialPlatform> real, int port) : real_(std::move(real)), port_(port) {}
    std::unique_ptr<velmora::serial::SerialDevice> Open(int portNumber) override
    {
        if (portNumber == port_) {
            std::lock_guard lock(mutex_);
            tries_.push_back(std::chrono::steady_clock::now());
        }
        return real_->Open(portNumber);
    }
    std::vector<std::chrono::steady_clock::time_point> Tries() const
    {
        // Locks before copying, so a caller gets a snapshot while Open may still be appending.
        std::lock_guard lock(mutex_);
        return tries_;
    }

private:
    std::shared_ptr<velmora::serial::SerialPlatform> real_;
    int port_;
    // mutable lets the const Tries() lock it.
    mutable std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> tries_;
};

// Installs the recorder over the present platform while it lives.
class OpenRecorderScope {
public:
    // old_ is declared before recorder_, so it is already set when the recorder is built over it.
    // The destructor puts old_ back. Copying is deleted, so the restore happens only once.
    explicit OpenRecorderScope(int port)
        : old_(velmora::serial::DefaultPlatform()), recorder_(std::make_shared<OpenRecorder>(old_, port))
    {
        velmora::serial::SetDefaultPlatform(recorder_);
    }
    ~OpenRecorderScope() { velmora::serial::SetDefaultPlatform(old_); }
    OpenRecorderScope(const OpenRecorderScope&) = delete;
    OpenRecorderScope& operator=(const OpenRecorderScope&) = delete;
    const OpenRecorder& Recorder() const { return *recorder_; }

private:
    std::shared_ptr<velmora::serial::SerialPlatform> old_;
    std::shared_ptr<OpenRecorder> recorder_;
};

// Long enough for the watcher to have looked several times.
constexpr int SeveralLooksMs = 4 * CPortWatcher::IntervalMs;
// Generous, for a loaded machine; it takes well under a second.
constexpr int ReconnectDeadlineMs = 20000;

// A terminal on COM3 at 19.2K-E-7-2, its device and the modem lines.
class ReconnectTest : public ::testing::Test {
protected:
    // The profile value is written before the app starts, so it is read at start-up. The arguments
    // give COM3 at 19200, even parity, 7 data bits and 2 stop bits. The modal watcher is created
    // last, so it sees only boxes shown after start-up.
    void Start(bool autoReconnectInProfile = true)
    {
        env.Ports().Link(3, device->SlavePath());
        if (!autoReconnectInProfile)
            QSettings(QStringLiteral("Velmora Systems"), QStringLiteral("Lorvex")).setValue(QStringLiteral("Settings/AutoReconnect"), false);
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{QStringLiteral("-C3"), QStringLiteral("-B19200"),
                                                                         QStringLiteral("-PE"), QStringLiteral("-D7"), QStringLiteral("-S2")});
        view = run->view;
        ASSERT_TRUE(view->Session().IsOpen());
        modal = std::make_unique<velmora::testing::ModalWatcher>();
    }
    void Unplug()
    {
        // Closing the master side is what the terminal sees as the device going away. The wait
        // then covers the terminal noticing it.
        device->CloseMaster();
        ASSERT_TRUE(WaitFor([&] { return !view->Session().IsOpen(); }, 20000));
    }
    // Another device is entered as COM3.
    PtyPair& Plug()
    {
        // Replacing replacement destroys any earlier pair, so the reference from a previous Plug
        // becomes invalid.
        replacement = std::make_unique<PtyPair>();
        env.Ports().Link(3, replacement->SlavePath());
        return *replacement;
    }
    bool Checked(int id) const { return qobject_cast<QAbstractButton*>(view->Control(id))->isChecked(); }
    QString StatusText() const { return run->frame->statusBar()->currentMessage(); }
    void ExpectOffline() const
    {
        EXPECT_FALSE(view->Session().IsOpen());
        EXPECT_EQ(view->CommScreen()->Background(), CLorvexView::OfflineBackground);
        EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OfflineGroupText);
        EXPECT_FALSE(Checked(IDC_SERIAL_PORT_CHECK));
        EXPECT_EQ(view->LedState(IDC_PORT_LED), 3);
    }
    // On-line with the settings it had, showing what the device sends.
    void ExpectOnlineWith(PtyPair& far, const std::string& greeting) const
    {
        ASSERT_TRUE(view->Session().IsOpen());
        EXPECT_EQ(view->CommScreen()->Background(), QColor(Qt::black));
        EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OnlineGroupText);
        EXPECT_TRUE(Checked(IDC_SERIAL_PORT_CHECK));
        EXPECT_EQ(view->LedState(IDC_PORT_LED), 5);
        EXPECT_EQ(run->frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM3 @ 19.2K-E-7-2)"));
        EXPECT_EQ(view->Session().Settings(), (LineSettings{3, 19200, 'E', 7, 2}));
        termios t {};
        ASSERT_EQ(tcgetattr(far.Slave(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
        EXPECT_NE(t.c_cflag & CSTOPB, 0u);
        far.Send(greeting);
        EXPECT_TRUE(WaitFor([&] { return view->CommScreen()->ShownText().contains(QString::fromStdString(greeting)); }, 20000));
    }

    // Members are destroyed in reverse order, so the app goes before the environment, the open
    // recorder and the fake modem it uses.
    FakeModemScope modem;
    OpenRecorderScope opens{3};
    velmora::testing::CleanEnvironment env;
    std::unique_ptr<PtyPair> device = std::make_unique<PtyPair>();
    std::unique_ptr<PtyPair> replacement;
    std::unique_ptr<velmora::testing::RunningApp> run;
    std::unique_ptr<velmora::testing::ModalWatcher> modal;
    CLorvexView* view = nullptr;
};

} // namespace

TEST_F(ReconnectTest, UnpluggedGoesOfflineQuietlyAndPluggedBackComesOnlineAsItWas)
{
    Start();
    auto lines = modem.Platform().Lines(3);
    // The fake modem's line shows DTR low right after the click.
    qobject_cast<QAbstractButton*>(view->Control(IDC_DTR))->click();  // the user drops DTR
    ASSERT_FALSE(lines->dtr.load());

    Unplug();
    ExpectOffline();
    EXPECT_TRUE(modal->texts.isEmpty());
    EXPECT_EQ(StatusText(), QStringLiteral("COM3 lost: reconnects when the device is back"));
    EXPECT_TRUE(view->Watcher().IsWatching());

    // Off-line, the terminal looks for its device a few times a second,
    // never in a tight loop. With a device back under COM3 but held by
    // another program, every look is one open that fails: a few of them
    // take at least the watcher's intervals between them (a watcher that
    // spun would try thousands in that time, however loaded the machine).
    PtyPair& far = Plug();
    // An exclusive flock on the slave makes every open the terminal tries fail while holder is
    // open.
    const int holder = ::open(far.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const size_t before = opens.Recorder().Tries().size();
    constexpr size_t Looks = 4;
    ASSERT_TRUE(WaitFor([&] { return opens.Recorder().Tries().size() >= before + Looks; }, ReconnectDeadlineMs))
        << "the terminal never tried its port again";
    const auto tries = opens.Recorder().Tries();
    ::close(holder);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(tries[before + Looks - 1] - tries[before], std::chrono::milliseconds((Looks - 1) * CPortWatcher::IntervalMs * 9 / 10));
    ExpectOffline();

    QElapsedTimer sincePlug;
    sincePlug.start();
    ASSERT_TRUE(WaitFor([&] { return view->Session().IsOpen(); }, ReconnectDeadlineMs));
    // The reconnect time is stored as a property in the test's XML report.
    RecordProperty("reconnect_ms", static_cast<int>(sincePlug.elapsed()));
    ExpectOnlineWith(far, "back again");
    EXPECT_EQ(StatusText(), QStringLiteral("COM3 reconnected"));
    // DTR stays where the user left it, and its indicator says so.
    EXPECT_FALSE(lines->dtr.load());
    EXPECT_TRUE(lines->rts.load());
    // The session, the lines and the indicators all agree that DTR is low and RTS high.
    EXPECT_EQ(view->Session().Dtr(), LineState::Low);
    EXPECT_EQ(view->LedState(IDC_DTR_LO), 5);
    EXPECT_EQ(view->LedState(IDC_RTS_HI), 3);
    EXPECT_TRUE(modal->texts.isEmpty());
}

TEST_F(ReconnectTest, AReleasedPortComesBackOnlyWithThePortRequestThatGivesItBack)
{
    enum class Order { LostThenReleased, ReleasedThenLost, GivenBackBeforeTheDeviceReturns };
    for (Order order : {Order::LostThenReleased, Order::ReleasedThenLost, Order::GivenBackBeforeTheDeviceReturns}) {
        SCOPED_TRACE(static_cast<int>(order));
        // Each order gets a fresh device and a fresh app, started again with the profile's default
        // setting.
        device = std::make_unique<PtyPair>();
        run.reset();
        Start();
        if (order == Order::ReleasedThenLost) {
            // The release message is delivered straight to the frame's handler, as another
            // program's port request would arrive.
            run->frame->OnPostedMessage(ipc::WM_PORT_REQUEST, ipc::PortRequestRelease, 0);
            ASSERT_FALSE(view->Session().IsOpen());
            device->CloseMaster();
        } else {
            Unplug();
            run->frame->OnPostedMessage(ipc::WM_PORT_REQUEST, ipc::PortRequestRelease, 0);
        }
        // In every order, once the port is released, nothing is watched.
        EXPECT_FALSE(view->Watcher().IsWatching());
        if (order == Order::GivenBackBeforeTheDeviceReturns) {
            // Given back while the device is still missing: the look resumes.
            run->frame->OnPostedMessage(ipc::WM_PORT_REQUEST, ipc::PortRequestTakeBack, 0);
            EXPECT_FALSE(view->Session().IsOpen());
            EXPECT_TRUE(view->Watcher().IsWatching());
            PtyPair& far = Plug();
            ASSERT_TRUE(WaitFor([&] { return view->Session().IsOpen(); }, ReconnectDeadlineMs));
            ExpectOnlineWith(far, "resumed");
            continue;
        }
        PtyPair& far = Plug();
        velmora::testing::ProcessEvents(SeveralLooksMs);
        ExpectOffline();
        run->frame->OnPostedMessage(ipc::WM_PORT_REQUEST, ipc::PortRequestTakeBack, 0);
        // No wait comes before this check, so taking the port back must open the device at once.
        ExpectOnlineWith(far, "taken back");
        EXPECT_TRUE(modal->texts.isEmpty());
    }
}

TEST_F(ReconnectTest, NotAfterTheUserUntickedSerialPort)
{
    Start();
    // Unticking Serial Port closes the session itself. Losing the device afterwards must not start
    // the watcher.
    qobject_cast<QAbstractButton*>(view->Control(IDC_SERIAL_PORT_CHECK))->click();
    ASSERT_FALSE(view->Session().IsOpen());
    device->CloseMaster();
    Plug();
    velmora::testing::ProcessEvents(SeveralLooksMs);
    EXPECT_FALSE(view->Watcher().IsWatching());
    ExpectOffline();
    EXPECT_TRUE(modal->texts.isEmpty());
}

TEST_F(ReconnectTest, TheSettingTurnsItOffFromTheMenuOrTheProfile)
{
    for (bool fromProfile : {false, true}) {
        SCOPED_TRACE(fromProfile);
        device = std::make_unique<PtyPair>();
        run.reset();
        // For the profile case, Start writes AutoReconnect false before the app starts, and the
        // action must already show it off.
        Start(!fromProfile);
        QAction* setting = view->StatusPanel()->AutoReconnectAction();
        ASSERT_NE(setting, nullptr);
        // The Serial Port check box's context menu offers it.
        EXPECT_TRUE(view->Control(IDC_SERIAL_PORT_CHECK)->actions().contains(setting));
        EXPECT_TRUE(setting->isCheckable());
        if (!fromProfile) {
            ASSERT_TRUE(setting->isChecked());
            setting->trigger();
        }
        EXPECT_FALSE(setting->isChecked());
        EXPECT_FALSE(view->Watcher().IsEnabled());
        EXPECT_FALSE(QSettings().value(QStringLiteral("Settings/AutoReconnect")).toBool());

        Unplug();
        // With the setting off, the status has no promise to reconnect.
        EXPECT_EQ(StatusText(), QStringLiteral("COM3 lost"));
        Plug();
        velmora::testing::ProcessEvents(SeveralLooksMs);
        ExpectOffline();
        EXPECT_TRUE(modal->texts.isEmpty());
        // Turned on again, the device that is there now is taken.
        setting->trigger();
        EXPECT_TRUE(QSettings().value(QStringLiteral("Settings/AutoReconnect")).toBool());
        EXPECT_TRUE(WaitFor([&] { return view->Session().IsOpen(); }, ReconnectDeadlineMs));
    }
}

TEST_F(ReconnectTest, APortHeldByAnotherProgramIsTakenOnceItIsFree)
{
    Start();
    Unplug();
    PtyPair& far = Plug();
    // Held with an exclusive flock, as in the first test, so every look fails until it is closed.
    const int holder = open(far.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    velmora::testing::ProcessEvents(SeveralLooksMs);
    ExpectOffline();
    EXPECT_TRUE(view->Watcher().IsWatching());
    EXPECT_TRUE(modal->texts.isEmpty());

    close(holder);
    ASSERT_TRUE(WaitFor([&] { return view->Session().IsOpen(); }, ReconnectDeadlineMs));
    ExpectOnlineWith(far, "free now");
    EXPECT_TRUE(modal->texts.isEmpty());
}

TEST_F(ReconnectTest, ANewBaudRateKeepsADroppedLineLow)
{
    Start();
    auto lines = modem.Platform().Lines(3);
    // Clicking RTS and then DTR drops both lines.
    for (int id : {IDC_RTS, IDC_DTR})
        qobject_cast<QAbstractButton*>(view->Control(id))->click();
    ASSERT_FALSE(lines->rts.load());
    ASSERT_FALSE(lines->dtr.load());
    // mark is where the line history stood before the change. Only later entries are checked.
    const size_t mark = lines->History().size();

    view->ApplySerialSettings(LineSettings{3, 57600, 'E', 7, 2});
    ASSERT_TRUE(view->Session().IsOpen());
    EXPECT_EQ(view->Session().Settings().baud, 57600);
    const std::vector<std::string> history = lines->History();
    // No entries after mark means reopening at the new speed never changed RTS or DTR, not even
    // briefly.
    EXPECT_EQ(std::vector<std::string>(history.begin() + static_cast<long>(mark), history.end()), std::vector<std::string>{});
    EXPECT_FALSE(lines->rts.load());
    EXPECT_FALSE(lines->dtr.load());
    // The indicators agree with the lines.
    EXPECT_EQ(view->LedState(IDC_RTS_LO), 5);
    EXPECT_EQ(view->LedState(IDC_DTR_LO), 5);
}
