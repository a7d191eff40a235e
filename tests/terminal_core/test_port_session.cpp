// The port session without any window: a pseudo-terminal entered as COM3
// plays the device.
#include "terminal/core/CPortSession.h"

#include "common/serial/CRS232.h"
#include "tests/support/FakeModemPort.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::PtyPair;
using velmora::testing::TestPortMap;

namespace {

// Runs the event loop until `done` holds; generous, for a loaded machine.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return velmora::testing::WaitFor(done, timeoutMs);
}

// How many descriptors of this process are open on `path`.
int DescriptorsOf(const std::string& path)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A pty slave whose master closed is gone from /dev/pts.
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target == path || target == path + " (deleted)")
            ++count;
    }
    return count;
}

std::vector<unsigned char> Pattern(size_t size)
{
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return data;
}

// What the session reported, in order.
struct Recorder {
    explicit Recorder(CPortSession& session)
    {
        QObject::connect(&session, &CPortSession::Opened, [this] { events.push_back("opened"); });
        QObject::connect(&session, &CPortSession::Closed, [this](CloseReason reason) {
            events.push_back("closed");
            reasons.push_back(reason);
        });
        QObject::connect(&session, &CPortSession::Received, [this](const QByteArray& bytes) { chunks.push_back(bytes); });
    }
    int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
    QByteArray All() const
    {
        QByteArray all;
        for (const QByteArray& chunk : chunks)
            all += chunk;
        return all;
    }
    std::vector<std::string> events;
    std::vector<CloseReason> reasons;
    std::vector<QByteArray> chunks;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { map.Link(3, pty.SlavePath()); }
    LineSettings Com(int port, int baud = 9600, char parity = 'N', int dataBits = 8, int stopBits = 1)
    {
        return LineSettings{port, baud, parity, dataBits, stopBits};
    }
    // Sends bytes from the device and waits until the driver holds them all.
    void DeviceSends(const std::vector<unsigned char>& bytes)
    {
        const int before = session.WaitingBytes();
        pty.Send(bytes);
        ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() >= before + static_cast<int>(bytes.size()); }));
    }
    // Sends more than one poll takes and waits until more than that waits:
    // the pty's line discipline holds at most about 4 KB, the rest follows
    // as the reader drains it.
    void DeviceSendsMoreThanOnePoll(const std::vector<unsigned char>& bytes)
    {
        pty.Send(bytes);
        ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() > CPortSession::MaxReadPerPoll; }));
    }

    TestPortMap map;
    PtyPair pty;
    CPortSession session;
};

} // namespace

TEST_F(SessionTest, OnePollReadsAtMost4000Bytes)
{
    ASSERT_TRUE(session.Open(Com(3)));
    Recorder recorder(session);
    const std::vector<unsigned char> data = Pattern(4500);
    DeviceSendsMoreThanOnePoll(data);
    session.Poll();
    ASSERT_EQ(recorder.chunks.size(), 1u);
    EXPECT_EQ(recorder.chunks[0].size(), 4000);
    ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() >= 500; }));
    session.Poll();
    ASSERT_EQ(recorder.chunks.size(), 2u);
    EXPECT_EQ(recorder.chunks[1].size(), 500);
    EXPECT_EQ(recorder.All(), QByteArray(reinterpret_cast<const char*>(data.data()), 4500));
    session.Poll();  // nothing waits: nothing to report
    EXPECT_EQ(recorder.chunks.size(), 2u);
}

TEST_F(SessionTest, KeepsReadingWhetherOrNotAnyoneShowsTheData)
{
    // Nobody listens (the view's display is off): the port is drained all
    // the same, and what was read then is not delivered later.
    ASSERT_TRUE(session.Open(Com(3)));
    DeviceSends({'l', 'o', 's', 't'});
    session.Poll();
    EXPECT_EQ(session.WaitingBytes(), 0);
    Recorder recorder(session);
    DeviceSends({'X'});
    session.Poll();
    EXPECT_EQ(recorder.All(), QByteArray("X"));
}

TEST_F(SessionTest, ThePollTimerDeliversWhatArrives)
{
    ASSERT_TRUE(session.Open(Com(3)));
    Recorder recorder(session);
    session.StartPolling();
    EXPECT_TRUE(session.IsPolling());
    pty.Send("timed");
    EXPECT_TRUE(WaitFor([&] { return recorder.All() == "timed"; }));
    {
        ScopedPollPause pause(session);
        EXPECT_FALSE(session.IsPolling());
    }
    EXPECT_TRUE(session.IsPolling());
    session.StopPolling();
    ScopedPollPause stopped(session);
    EXPECT_FALSE(session.IsPolling());
}

TEST_F(SessionTest, FarEndClosedClosesOnceWithTheReasonAndDoesNotRetry)
{
    ASSERT_TRUE(session.Open(Com(3)));
    Recorder recorder(session);
    EXPECT_EQ(DescriptorsOf(pty.SlavePath()), 2);  // the test's and the session's
    session.StartPolling();
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !session.IsOpen(); }));
    ASSERT_EQ(recorder.reasons.size(), 1u);
    EXPECT_EQ(recorder.reasons[0], CloseReason::DeviceLost);
    EXPECT_EQ(session.Cts(), LineState::Closed);
    EXPECT_EQ(session.Rts(), LineState::Closed);
    // Many more ticks: no reopening, no second report. The poll timer goes
    // on, and each of its ticks is one of these calls; made here, they do
    // not depend on how soon a loaded machine runs the timer.
    EXPECT_TRUE(session.IsPolling());
    for (int i = 0; i < 10; ++i)
        session.Poll();
    EXPECT_EQ(recorder.Count("closed"), 1);
    EXPECT_EQ(recorder.Count("opened"), 0);
    EXPECT_FALSE(session.IsOpen());
    // The device was released: only the test's own descriptor is left.
    EXPECT_EQ(DescriptorsOf(pty.SlavePath()), 1);
}

TEST_F(SessionTest, OpenAndCloseReportOnceAndSetTheLines)
{
    Recorder recorder(session);
    EXPECT_EQ(session.Rts(), LineState::Closed);
    ASSERT_TRUE(session.Open(Com(3)));
    EXPECT_TRUE(session.Open());  // open already: nothing new
    EXPECT_EQ(recorder.events, std::vector<std::string>{"opened"});
    // Pseudo-terminals have no modem lines: CTS and DSR read low.
    EXPECT_EQ(session.Cts(), LineState::Low);
    EXPECT_EQ(session.Dsr(), LineState::Low);
    EXPECT_EQ(session.Rts(), LineState::High);
    EXPECT_EQ(session.Dtr(), LineState::High);
    session.Close(CloseReason::User);
    session.Close(CloseReason::User);  // closed already: no second report
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(recorder.reasons, std::vector<CloseReason>{CloseReason::User});
    for (LineState state : {session.Cts(), session.Dsr(), session.Rts(), session.Dtr()})
        EXPECT_EQ(state, LineState::Closed);
    EXPECT_FALSE(session.Write("x"));
    EXPECT_TRUE(pty.ReceiveUntilQuiet(std::chrono::milliseconds(50)).empty());
}

TEST_F(SessionTest, WritesGoOutInOrder)
{
    ASSERT_TRUE(session.Open(Com(3)));
    EXPECT_TRUE(session.Write("AT"));
    EXPECT_FALSE(session.Write(""));
    EXPECT_TRUE(session.Write(QByteArray("\r\n", 2)));
    EXPECT_EQ(velmora::testing::ToString(pty.Receive(4)), "AT\r\n");
}

TEST_F(SessionTest, RtsAndDtrFollowTheOpenLevelsAndTheToggles)
{
    auto real = serial::DefaultPlatform();
    auto fake = std::make_shared<serial::FakeModemPlatform>(real);
    auto lines = fake->Lines(3);
    CPortSession modem(fake);
    modem.SetOpenLevels(std::nullopt, false);  // -KDTRL
    int changes = 0;
    QObject::connect(&modem, &CPortSession::LinesChanged, [&] { ++changes; });
    modem.ToggleRts();  // closed: nothing happens
    EXPECT_EQ(modem.Rts(), LineState::Closed);
    EXPECT_EQ(changes, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(modem.Open(Com(3)));
        EXPECT_TRUE(lines->rts.load()) << round;
        EXPECT_FALSE(lines->dtr.load()) << round;
        EXPECT_EQ(modem.Rts(), LineState::High);
        EXPECT_EQ(modem.Dtr(), LineState::Low);
        modem.Close(CloseReason::User);
    }
    ASSERT_TRUE(modem.Open());
    changes = 0;
    modem.ToggleRts();
    EXPECT_FALSE(lines->rts.load());
    EXPECT_EQ(modem.Rts(), LineState::Low);
    modem.ToggleRts();
    EXPECT_TRUE(lines->rts.load());
    EXPECT_EQ(modem.Rts(), LineState::High);
    modem.ToggleDtr();
    EXPECT_TRUE(lines->dtr.load());
    EXPECT_EQ(changes, 3);

    // CTS and DSR follow the device at the next poll; only changes report.
    lines->status = serial::MS_CTS_ON;
    modem.Poll();
    EXPECT_EQ(modem.Cts(), LineState::High);
    EXPECT_EQ(modem.Dsr(), LineState::Low);
    EXPECT_EQ(changes, 4);
    modem.Poll();
    EXPECT_EQ(changes, 4);
    lines->status = serial::MS_DSR_ON;
    modem.PollModemLines();
    EXPECT_EQ(modem.Cts(), LineState::Low);
    EXPECT_EQ(modem.Dsr(), LineState::High);
}

TEST_F(SessionTest, LineSettingsChangeWithoutClosingAndAnotherPortSwitches)
{
    Recorder recorder(session);
    ASSERT_TRUE(session.Open(Com(3)));
    EXPECT_TRUE(session.ApplyLineSettings(Com(9, 19200, 'E', 7, 2)));
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(session.Settings(), Com(3, 19200, 'E', 7, 2));  // the port number stays
    termios t {};
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    // Open with the same port number: the open port takes the settings.
    EXPECT_TRUE(session.Open(Com(3, 4800)));
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"opened"});

    // Another port number: the old port closes, the new one opens.
    PtyPair other;
    map.Link(12, other.SlavePath());
    EXPECT_TRUE(session.Open(Com(12)));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"opened", "closed", "opened"}));
    EXPECT_EQ(recorder.reasons, std::vector<CloseReason>{CloseReason::PortChanged});
    session.Write("new");
    EXPECT_EQ(velmora::testing::ToString(other.Receive(3)), "new");
    serial::CRS232 old;
    EXPECT_TRUE(old.OpenPort(3, 9600, 'N', 8, 1));  // released

    // Settings given while closed are kept for the next open.
    session.Close(CloseReason::User);
    EXPECT_TRUE(session.ApplyLineSettings(Com(12, 57600)));
    EXPECT_EQ(session.Settings().baud, 57600);
}

TEST_F(SessionTest, AFailedOpenSaysWhyAndStaysClosed)
{
    const QString usual = QStringLiteral("This port is not installed or is already in use.     ");
    Recorder recorder(session);

    EXPECT_FALSE(session.Open(Com(4)));
    EXPECT_EQ(session.LastOpenError(), serial::OpenError::NotInstalled);
    EXPECT_EQ(session.OpenFailureText(), QStringLiteral("Unable to open serial port COM4.\n") + usual);

    const int holder = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(session.Open(Com(3)));
    EXPECT_EQ(session.LastOpenError(), serial::OpenError::InUse);
    EXPECT_EQ(session.OpenFailureText(), QStringLiteral("Unable to open serial port COM3.\n") + usual);
    close(holder);

    {
        velmora::testing::NoAccessScope noAccess(pty.SlavePath(), {map.MapFolder()});
        EXPECT_FALSE(session.Open(Com(3)));
        EXPECT_EQ(session.LastOpenError(), serial::OpenError::AccessDenied);
    }
    const QStringList lines = session.OpenFailureText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Unable to open serial port COM3."));
    EXPECT_EQ(lines[1], usual);
    EXPECT_TRUE(lines[2].contains(QString::fromStdString(pty.SlavePath()))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("usermod -a -G"))) << lines[2].toStdString();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(session.IsOpen());

    ASSERT_TRUE(session.Open());
    EXPECT_EQ(session.LastOpenError(), serial::OpenError::None);
}

TEST_F(SessionTest, AListenerThatPollsAgainDoesNotReenter)
{
    ASSERT_TRUE(session.Open(Com(3)));
    int calls = 0;
    QObject::connect(&session, &CPortSession::Received, [&](const QByteArray&) {
        ++calls;
        // A message loop inside a handler would poll from inside the poll.
        session.Poll();
    });
    DeviceSendsMoreThanOnePoll(Pattern(4500));
    session.Poll();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() >= 500; }));
    session.Poll();
    EXPECT_EQ(calls, 2);
}

TEST_F(SessionTest, AListenerMayCloseThePortDuringAPoll)
{
    ASSERT_TRUE(session.Open(Com(3)));
    Recorder recorder(session);
    QObject::connect(&session, &CPortSession::Received, [&](const QByteArray&) { session.Close(CloseReason::User); });
    DeviceSends({'q'});
    session.Poll();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(recorder.reasons, std::vector<CloseReason>{CloseReason::User});
}

TEST_F(SessionTest, NewLineSettingsKeepTheLevelsTheUserGaveRtsAndDtr)
{
    auto fake = std::make_shared<serial::FakeModemPlatform>(serial::DefaultPlatform());
    auto lines = fake->Lines(3);
    CPortSession modem(fake);
    struct Case {
        bool dropRts;
        bool dropDtr;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(modem.Open(Com(3)));
        if (c.dropRts)
            modem.ToggleRts();
        if (c.dropDtr)
            modem.ToggleDtr();
        const size_t mark = lines->History().size();
        // Both ways of changing the line format of an open port.
        EXPECT_TRUE(modem.ApplyLineSettings(Com(3, 57600, 'O', 7, 2)));
        EXPECT_TRUE(modem.Open(Com(3, 1200)));
        const std::vector<std::string> history = lines->History();
        const std::vector<std::string> after(history.begin() + static_cast<long>(mark), history.end());
        const auto raised = [&](const std::string& change) { return std::count(after.begin(), after.end(), change); };
        EXPECT_EQ(lines->rts.load(), !c.dropRts) << c.dropRts << c.dropDtr;
        EXPECT_EQ(lines->dtr.load(), !c.dropDtr) << c.dropRts << c.dropDtr;
        // Not even a pulse on a dropped line.
        if (c.dropRts) {
            EXPECT_EQ(raised("RTS1"), 0) << c.dropDtr;
        }
        if (c.dropDtr) {
            EXPECT_EQ(raised("DTR1"), 0) << c.dropRts;
        }
        EXPECT_EQ(modem.Rts(), c.dropRts ? LineState::Low : LineState::High);
        EXPECT_EQ(modem.Dtr(), c.dropDtr ? LineState::Low : LineState::High);
        modem.Close(CloseReason::User);
    }
}
