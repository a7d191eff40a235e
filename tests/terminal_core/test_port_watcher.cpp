// Automatic reconnection without any window: a pseudo-terminal entered as
// COM3 plays the device; closing its master unplugs it, a new one entered
// as COM3 plugs a device back in.
#include "terminal/core/CPortWatcher.h"

#include "tests/support/FakeModemPort.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::PtyPair;
using velmora::testing::TestPortMap;

namespace {

// Forwards to the shared helper with a 5 s default, so most tests pass only the condition and the
// slower waits stand out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return velmora::testing::WaitFor(done, timeoutMs);
}

// Runs the event loop for `ms`, whatever happens.
void RunFor(int ms)
{
    velmora::testing::ProcessEvents(ms);
}

// Counts the opens that reach the device layer.
class CountingPlatform : public serial::SerialPlatform {
public:
    // Sits between the session and the fake modem platform, so the tests can tell whether an open
    // was even attempted, whatever its outcome.
    explicit CountingPlatform(std::shared_ptr<serial::SerialPlatform> real) : real_(std::move(real)) {}
    std::unique_ptr<serial::SerialDevice> Open(int portNumber) override
    {
        // Counted before delegating, so opens that fail (port in use, node missing) count as
        // attempts too.
        ++opens;
        return real_->Open(portNumber);
    }
    std::atomic<int> opens{0};

private:
    std::shared_ptr<serial::SerialPlatform> real_;
};

class WatcherTest : public ::testing::Test {
protected:
    // Members are built in declaration order: map, first pty, modem, counting wrapper, session on
    // that wrapper, then the watcher. The probe lambda reads probeOverride on each call, so a test
    // can swap it mid-test. Clearing it falls back to the real ProbePort.
    WatcherTest()
        : modem(std::make_shared<serial::FakeModemPlatform>(serial::DefaultPlatform())),
          counting(std::make_shared<CountingPlatform>(modem)),
          session(counting),
          watcher(session, [this](int port) { return probeOverride ? probeOverride(port) : ProbePort(port); })
    {
        // COM3 leads to the first pty's slave; PlugNewDevice later repoints the same entry at a
        // new node.
        map.Link(3, pty->SlavePath());
        QObject::connect(&watcher, &CPortWatcher::Reconnected, [this](int port) { reconnected.push_back(port); });
        QObject::connect(&session, &CPortSession::Received, [this](const QByteArray& bytes) { received += bytes; });
    }

    // Defaults are 9600 8N1; tests pass other values where the reopen must be shown to carry them.
    static LineSettings Com(int port, int baud = 9600, char parity = 'N', int dataBits = 8, int stopBits = 1)
    {
        return LineSettings{port, baud, parity, dataBits, stopBits};
    }

    // The far end goes away; the session finds out at its next poll.
    void LoseDevice()
    {
        // Without polling the session would not notice the closed master, and the wait below would
        // time out.
        session.StartPolling();
        pty->CloseMaster();
        ASSERT_TRUE(WaitFor([&] { return !session.IsOpen(); }));
    }

    // Another device is entered under COM3.
    PtyPair& PlugNewDevice()
    {
        // Kept in the fixture so its master stays open for the rest of the test; the old pty
        // object is left as it is.
        replacement = std::make_unique<PtyPair>();
        map.Link(3, replacement->SlavePath());
        return *replacement;
    }

    TestPortMap map;
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    std::unique_ptr<PtyPair> replacement;
    std::shared_ptr<serial::FakeModemPlatform> modem;
    std::shared_ptr<CountingPlatform> counting;
    CPortSession session;
    CPortWatcher::Probe probeOverride;
    CPortWatcher watcher;
    std::vector<int> reconnected;
    QByteArray received;
};

} // namespace

TEST_F(WatcherTest, ALostDeviceComesBackWithItsSettingsAndLineLevels)
{
    // Non-default speed, parity, data and stop bits, so a reopen with defaults would fail the
    // checks below.
    ASSERT_TRUE(session.Open(Com(3, 19200, 'E', 7, 2)));
    session.ToggleDtr();  // the user dropped DTR
    ASSERT_EQ(session.Dtr(), LineState::Low);
    LoseDevice();
    EXPECT_TRUE(watcher.IsWatching());
    EXPECT_TRUE(reconnected.empty());

    // While nothing is there, nothing is opened.
    const int opensWhileLost = counting->opens;
    // Several ticks pass with COM3 still naming the vanished node; the open counter must not move.
    RunFor(4 * CPortWatcher::IntervalMs);
    EXPECT_EQ(counting->opens, opensWhileLost);
    EXPECT_FALSE(session.IsOpen());

    PtyPair& device = PlugNewDevice();
    ASSERT_TRUE(WaitFor([&] { return session.IsOpen(); }));
    EXPECT_EQ(reconnected, std::vector<int>{3});
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_EQ(session.Settings(), Com(3, 19200, 'E', 7, 2));
    // The new device's termios must show 19200 and two stop bits, set by the reopen itself.
    termios t {};
    ASSERT_EQ(tcgetattr(device.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    // RTS high and DTR low: the levels the user left, not those of a fresh open.
    auto lines = modem->Lines(3);
    EXPECT_TRUE(lines->rts.load());
    EXPECT_FALSE(lines->dtr.load());
    EXPECT_EQ(session.Rts(), LineState::High);
    EXPECT_EQ(session.Dtr(), LineState::Low);

    // Data must flow both ways through the reopened port.
    device.Send("back");
    EXPECT_TRUE(WaitFor([&] { return received == "back"; }));
    session.Write("ok");
    EXPECT_EQ(velmora::testing::ToString(device.Receive(2)), "ok");
}

TEST_F(WatcherTest, APortClosedOnPurposeIsNotWatched)
{
    // Every close reason other than a lost device leaves the watcher idle, and a Check afterwards
    // opens nothing.
    for (CloseReason reason : {CloseReason::User, CloseReason::PortRequest, CloseReason::PortChanged,
                               CloseReason::ConfigurationLoaded}) {
        ASSERT_TRUE(session.Open(Com(3)));
        session.Close(reason);
        EXPECT_FALSE(watcher.IsWatching()) << static_cast<int>(reason);
        // Runs a check at once rather than waiting for the timer.
        watcher.Check();
        EXPECT_FALSE(session.IsOpen()) << static_cast<int>(reason);
    }
    EXPECT_TRUE(reconnected.empty());
}

TEST_F(WatcherTest, TurnedOffItDoesNotReconnectAndTurnedOnItLooksAgain)
{
    watcher.SetEnabled(false);
    ASSERT_TRUE(session.Open(Com(3)));
    LoseDevice();
    EXPECT_FALSE(watcher.IsWatching());
    PlugNewDevice();
    const int opens = counting->opens;
    // Neither a direct Check nor two timer intervals may open while the watcher is disabled.
    watcher.Check();
    RunFor(2 * CPortWatcher::IntervalMs);
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(counting->opens, opens);

    // Enabling again starts the watch at once for the still lost port, and the plugged device is
    // then found.
    watcher.SetEnabled(true);
    EXPECT_TRUE(watcher.IsWatching());
    ASSERT_TRUE(WaitFor([&] { return session.IsOpen(); }));
    EXPECT_EQ(reconnected, std::vector<int>{3});
}

TEST_F(WatcherTest, APortHeldByAnotherProgramIsWatchedUntilItIsFree)
{
    ASSERT_TRUE(session.Open(Com(3)));
    LoseDevice();
    PtyPair& device = PlugNewDevice();
    // A second descriptor takes an exclusive flock on the new slave, so the session's open fails
    // with InUse.
    const int holder = open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const int opens = counting->opens;
    // Two attempts show the watcher keeps trying after an InUse failure instead of giving up.
    ASSERT_TRUE(WaitFor([&] { return counting->opens >= opens + 2; }));  // it tried, twice
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(session.LastOpenError(), serial::OpenError::InUse);
    EXPECT_TRUE(watcher.IsWatching());
    EXPECT_TRUE(reconnected.empty());

    // Dropping the lock lets a later attempt succeed.
    close(holder);
    ASSERT_TRUE(WaitFor([&] { return session.IsOpen(); }));
    EXPECT_EQ(reconnected, std::vector<int>{3});
}

TEST_F(WatcherTest, AReleasedPortWaitsUntilItIsGivenBack)
{
    ASSERT_TRUE(session.Open(Com(3)));
    LoseDevice();
    // While released the watcher neither watches nor opens, even on a direct Check.
    watcher.Release();
    EXPECT_FALSE(watcher.IsWatching());
    PlugNewDevice();
    watcher.Check();
    RunFor(2 * CPortWatcher::IntervalMs);
    EXPECT_FALSE(session.IsOpen());

    watcher.TakeBack();
    EXPECT_TRUE(watcher.IsWatching());
    ASSERT_TRUE(WaitFor([&] { return session.IsOpen(); }));

    // Released while open and given back: nothing was lost, nothing to watch.
    watcher.Release();
    session.Close(CloseReason::PortRequest);
    watcher.TakeBack();
    EXPECT_FALSE(watcher.IsWatching());
}

TEST_F(WatcherTest, AnotherPortChosenMeanwhileEndsTheWatch)
{
    ASSERT_TRUE(session.Open(Com(3)));
    LoseDevice();
    ASSERT_TRUE(watcher.IsWatching());
    // The settings now name COM4, so the next Check finds the watched port is no longer the chosen
    // one and ends the watch.
    session.SetSettings(Com(4));
    watcher.Check();
    EXPECT_FALSE(watcher.IsWatching());
    PlugNewDevice();
    RunFor(2 * CPortWatcher::IntervalMs);
    EXPECT_FALSE(session.IsOpen());
}

TEST_F(WatcherTest, TheLostDevicesNodeIsNotReopenedUntilItWasGone)
{
    ASSERT_TRUE(session.Open(Com(3)));
    // Records the node COM3 had while the first device was plugged in.
    const PortPresence lostNode = ProbePort(3);
    ASSERT_TRUE(lostNode.present);
    // The node stays where it was after its device went away (a driver
    // that lets go late), then goes, then a node is there again.
    probeOverride = [&](int) { return lostNode; };
    LoseDevice();
    const int opens = counting->opens;
    // While the probe still reports the lost node, repeated checks open nothing.
    for (int i = 0; i < 3; ++i)
        watcher.Check();
    EXPECT_EQ(counting->opens, opens);

    // One probe with nothing present lets the watcher see the node go, yet there is still nothing
    // to open.
    probeOverride = [](int) { return PortPresence{}; };
    watcher.Check();
    EXPECT_EQ(counting->opens, opens);

    // The real probe now finds the replacement's node: one check, exactly one open.
    probeOverride = nullptr;
    PlugNewDevice();
    watcher.Check();
    EXPECT_EQ(counting->opens, opens + 1);
    EXPECT_TRUE(session.IsOpen());
}

TEST(PortPresence, FollowsTheMapEntryToTheDeviceNode)
{
    TestPortMap map;
    EXPECT_FALSE(ProbePort(3).present);  // not in the map
    auto pty = std::make_unique<PtyPair>();
    map.Link(3, pty->SlavePath());
    const PortPresence first = ProbePort(3);
    ASSERT_TRUE(first.present);
    EXPECT_EQ(first.path, pty->SlavePath());
    // Two probes of an unchanged entry name the same node.
    EXPECT_TRUE(first.SameNode(ProbePort(3)));

    PtyPair other;
    // Same port number, different pty: a different node.
    map.Link(3, other.SlavePath());
    EXPECT_FALSE(first.SameNode(ProbePort(3)));

    // An entry whose device went away stays in the map but is not present.
    map.Link(3, pty->SlavePath());
    // Destroying the pty removes its slave while the map entry still names it.
    pty.reset();
    const PortPresence gone = ProbePort(3);
    EXPECT_FALSE(gone.present);
    EXPECT_FALSE(gone.SameNode(first));
}
