#include "common/serial/CRS232.h"
#include "tests/support/FakeModemPort.h"
#include "tests/support/TestSupport.h"
#include "common/serial/posix/PosixSerial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace velmora::serial;
using namespace velmora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Waits until the engine sees `count` bytes in its receive queue; the
// deadline is generous so a loaded machine does not fail the test.
bool WaitForInput(CRS232& engine, int count)
{
    const auto deadline = Clock::now() + 10s;
    while (engine.InQueueCount() < count && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return engine.InQueueCount() >= count;
}

// Waits until a transmission is under way: the far end holds bytes nobody
// reads. The pty holds some kilobytes, so of a longer transmission the rest
// stays behind the transmit worker's blocked write. False when no byte ever
// came.
bool WaitUntilTransmitting(PtyPair& line)
{
    const auto deadline = Clock::now() + 20s;
    for (;;) {
        int waiting = 0;
        if (::ioctl(line.Master(), FIONREAD, &waiting) == 0 && waiting > 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
}

// The engine times in whole milliseconds; two readings of its clock can
// differ from the true interval by up to this much.
constexpr long EngineClockSlackMs = 2;

// Milliseconds from `earlier` to `later`.
long MsBetween(Clock::time_point earlier, Clock::time_point later)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(later - earlier).count());
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.Link(3, pty.SlavePath());
        ASSERT_TRUE(engine.OpenPort(3, 9600, 'N', 8, 1));
    }

    TestPortMap map;
    PtyPair pty;
    CRS232 engine;
};

} // namespace

TEST(EngineClosed, MissingPortFailsAndLeavesEngineClosed)
{
    TestPortMap map;
    CRS232 engine;
    EXPECT_FALSE(engine.OpenPort(4, 9600, 'N', 8, 1));
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(engine.PortName(), "COM4");
    char buf[4];
    EXPECT_FALSE(engine.Write("abc", 3));
    EXPECT_EQ(engine.Read(buf, 4), 0);
    EXPECT_EQ(engine.InQueueCount(), 0);
    EXPECT_EQ(engine.GetModemStatus(), 0u);
    engine.Close();  // nothing to do
    EXPECT_FALSE(engine.IsOpen());
}

TEST(EngineClosed, AFailedOpenTellsItsCause)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(3, pty.SlavePath());
    CRS232 engine;
    struct stat device {};
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &device), 0);

    EXPECT_FALSE(engine.OpenPort(4, 9600, 'N', 8, 1));
    EXPECT_EQ(engine.LastOpenError(), OpenError::NotInstalled);
    {
        CRS232 holder;
        ASSERT_TRUE(holder.OpenPort(3, 9600, 'N', 8, 1));
        EXPECT_FALSE(engine.OpenPort(3, 9600, 'N', 8, 1));
        EXPECT_EQ(engine.LastOpenError(), OpenError::InUse);
    }
    std::string hint;
    {
        // The device is there, but this user may not open it.
        NoAccessScope noAccess(pty.SlavePath(), {map.MapFolder()});
        EXPECT_FALSE(engine.OpenPort(3, 9600, 'N', 8, 1));
        EXPECT_EQ(engine.LastOpenError(), OpenError::AccessDenied);
        hint = OpenFailureHint(engine.LastOpenError(), 3);
    }
    // The hint names the device, the group that may use it and how to join.
    const group* owner = getgrgid(device.st_gid);
    const std::string groupName = owner && device.st_gid != 0 ? owner->gr_name : "dialout";
    EXPECT_NE(hint.find(pty.SlavePath()), std::string::npos) << hint;
    EXPECT_NE(hint.find("\"" + groupName + "\""), std::string::npos) << hint;
    EXPECT_NE(hint.find("usermod -a -G " + groupName), std::string::npos) << hint;
    EXPECT_EQ(hint.find('\n'), std::string::npos) << "one line";
    for (OpenError other : {OpenError::None, OpenError::NotInstalled, OpenError::InUse, OpenError::Other})
        EXPECT_EQ(OpenFailureHint(other, 3), "");

    ASSERT_TRUE(engine.OpenPort(3, 9600, 'N', 8, 1));
    EXPECT_EQ(engine.LastOpenError(), OpenError::None);
}

TEST(EngineClosed, LinkToSomethingThatIsNotATtyFails)
{
    TestPortMap map;
    TempDir dir;
    int fd = open(dir.File("plain").c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
    map.Link(2, dir.File("plain"));
    CRS232 engine;
    EXPECT_FALSE(engine.OpenPort(2, 9600, 'N', 8, 1));
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(engine.LastOpenError(), OpenError::NotInstalled);
}

TEST_F(EngineTest, PortHeldByAnotherEngineOrProgramCannotBeOpened)
{
    CRS232 second;
    EXPECT_FALSE(second.OpenPort(3, 9600, 'N', 8, 1));
    EXPECT_FALSE(second.IsOpen());
    engine.Close();
    // Another program holding the device under a lock.
    int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(second.Open());
    close(fd);
    EXPECT_TRUE(second.Open());
}

TEST_F(EngineTest, QuickWritesArriveInQueueOrder)
{
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string piece = std::to_string(i) + ",";
        ASSERT_TRUE(engine.WriteString(piece.c_str()));
        expected += piece;
    }
    EXPECT_EQ(ToString(pty.Receive(expected.size())), expected);
}

TEST_F(EngineTest, WritesAcrossTheEndOfTheRingKeepTheirOrder)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<unsigned char> data(40000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>((i * 31 + static_cast<size_t>(round)) >> 3);
        ASSERT_TRUE(engine.Write(data.data(), static_cast<int>(data.size())));
        EXPECT_EQ(pty.Receive(data.size()), data) << round;
    }
    EXPECT_EQ(engine.DroppedBytes(), 0u);
    EXPECT_EQ(engine.OverflowText(), "");
}

TEST_F(EngineTest, WriteOfZeroOrNegativeLengthQueuesNothing)
{
    EXPECT_FALSE(engine.Write("x", 0));
    EXPECT_FALSE(engine.Write("x", -5));
    EXPECT_TRUE(pty.ReceiveUntilQuiet(100ms).empty());
}

TEST_F(EngineTest, RingOverflowKeepsFirst65536BytesAndReportsTheRest)
{
    // Hold the worker's first chunk in the driver: reopen on a fresh ring
    // and write before the far end reads anything.
    std::vector<unsigned char> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 256);
    ASSERT_TRUE(engine.Write(data.data(), static_cast<int>(data.size())));
    auto got = pty.Receive(data.size(), 1000ms);
    ASSERT_EQ(got.size(), 65536u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(engine.DroppedBytes(), 70000u - 65536u);
    EXPECT_EQ(engine.OverflowText(), "COM3 TxD buffer overflow");
}

TEST_F(EngineTest, ReadWithSmallMaxLengthLeavesTheRestWaiting)
{
    pty.Send("0123456789");
    ASSERT_TRUE(WaitForInput(engine, 10));
    char buf[16] = {};
    EXPECT_EQ(engine.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(engine.InQueueCount(), 6);
    EXPECT_EQ(engine.Read(buf, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(engine.Read(buf, 16), 0);
    EXPECT_EQ(engine.Read(buf, 0), 0);
}

TEST_F(EngineTest, ReadBytesReturnsPartialCountAfterInterByteTimeout)
{
    // The gaps between bytes (20 ms) stay well below the time-out (250 ms).
    Clock::time_point lastSent;
    std::thread device([&] {
        for (int i = 0; i < 10; ++i) {
            lastSent = Clock::now();  // before the byte can reach the engine
            pty.Send(std::string(1, static_cast<char>('a' + i)));
            std::this_thread::sleep_for(20ms);
        }
    });
    unsigned char buf[18] = {};
    int n = engine.ReadBytes(buf, 18, 250);
    const auto returned = Clock::now();
    device.join();
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10), "abcdefghij");
    // The time-out counts from the last byte, not from the start: timed from
    // the moment that byte was actually sent, whatever the scheduler did.
    // The engine's clock counts whole milliseconds: allow their rounding.
    EXPECT_GE(MsBetween(lastSent, returned), 250 - EngineClockSlackMs);
}

TEST_F(EngineTest, ReadBytesStopsAtCount)
{
    pty.Send("ABCDEF");
    unsigned char buf[4] = {};
    EXPECT_EQ(engine.ReadBytes(buf, 4, 200), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "ABCD");
    EXPECT_TRUE(WaitForInput(engine, 2));
    EXPECT_EQ(engine.InQueueCount(), 2);
}

TEST_F(EngineTest, ReadUntilTerminatorAndLengthLimit)
{
    char buf[8];
    pty.Send("AB\r");
    EXPECT_EQ(engine.ReadUntil(buf, 5, 200, '\r'), 3);
    EXPECT_EQ(std::string(buf, 4), std::string("AB\r\0", 4));

    pty.Send("123456");
    EXPECT_EQ(engine.ReadUntil(buf, 5, 200, '\r'), 5);
    EXPECT_EQ(std::string(buf, 6), std::string("12345\0", 6));
    // the sixth byte stays for the next read
    char rest[4] = {};
    EXPECT_EQ(engine.Read(rest, 4), 1);
    EXPECT_EQ(rest[0], '6');

    // nothing arrives: NUL-terminated empty result after the time-out
    buf[0] = 'x';
    EXPECT_EQ(engine.ReadUntil(buf, 5, 30, '\r'), 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(EngineTest, DiscardInputReturnsOnlyAfterTheQuietGap)
{
    // The sender's pauses (5 ms) stay well below the quiet gap (100 ms), even
    // on a loaded machine.
    std::atomic<bool> sending { true };
    Clock::time_point lastSent;
    std::thread device([&] {
        for (int i = 0; i < 40; ++i) {
            lastSent = Clock::now();  // before the bytes can reach the engine
            pty.Send("noise");
            std::this_thread::sleep_for(5ms);
        }
        sending = false;
    });
    EXPECT_TRUE(engine.DiscardInput(100));
    const auto returned = Clock::now();
    bool stillSending = sending;
    device.join();
    EXPECT_FALSE(stillSending);
    // The gap is timed from the last byte actually sent, not from a nominal
    // schedule of the sender.
    EXPECT_GE(MsBetween(lastSent, returned), 100 - EngineClockSlackMs);
    EXPECT_EQ(engine.InQueueCount(), 0);
}

TEST_F(EngineTest, DiscardInputWithALimitGivesUpOnALineThatNeverGoesQuiet)
{
    // The sender goes on until the call returns; should the limit fail, the
    // call never returns and the test's time-out reports it.
    std::atomic<bool> stop { false };
    std::thread device([&] {
        while (!stop) {
            pty.Send("stream");
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto start = Clock::now();
    const bool quiet = engine.DiscardInput(100, 300);
    const auto returned = Clock::now();
    stop = true;
    device.join();
    EXPECT_FALSE(quiet);
    EXPECT_GE(MsBetween(start, returned), 300 - EngineClockSlackMs);
}

TEST_F(EngineTest, ReopenStartsAfreshOnTheNewPort)
{
    PtyPair other;
    map.Link(12, other.SlavePath());
    engine.PortNumber = 12;
    ASSERT_TRUE(engine.Open());
    EXPECT_EQ(engine.PortName(), "COM12");
    engine.WriteString("hello");
    EXPECT_EQ(ToString(other.Receive(5)), "hello");
    // the old port was released: another engine can take it
    CRS232 second;
    EXPECT_TRUE(second.OpenPort(3, 9600, 'N', 8, 1));
    // a failed reopen leaves the engine closed
    engine.PortNumber = 99;
    EXPECT_FALSE(engine.Open());
    EXPECT_FALSE(engine.IsOpen());
}

TEST_F(EngineTest, CloseDuringLongTransmissionReturnsPromptly)
{
    // Nobody reads the far end: the pty takes a few KB and the rest of the
    // ring stays queued behind a blocked write.
    std::vector<unsigned char> data(65536, 'x');
    ASSERT_TRUE(engine.Write(data.data(), static_cast<int>(data.size())));
    ASSERT_TRUE(WaitUntilTransmitting(pty)) << "nothing reached the far end";
    // Waiting for the far end to read would never end: a Close that waited
    // for it is reported by the test's time-out.
    engine.Close();
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_FALSE(engine.Write("x", 1));
}

TEST_F(EngineTest, FarEndClosingWhileOpenAndTransmitting)
{
    std::vector<unsigned char> data(65536, 'y');
    ASSERT_TRUE(engine.Write(data.data(), static_cast<int>(data.size())));
    ASSERT_TRUE(WaitUntilTransmitting(pty)) << "nothing reached the far end";
    pty.CloseMaster();
    char buf[16];
    const auto deadline = Clock::now() + 20s;
    while (!engine.DeviceLost() && Clock::now() < deadline) {
        EXPECT_EQ(engine.Read(buf, sizeof buf), 0);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(engine.DeviceLost()) << "the engine never saw the far end go";
    EXPECT_EQ(engine.Read(buf, sizeof buf), 0);
    EXPECT_EQ(engine.InQueueCount(), 0);
    EXPECT_FALSE(engine.Write("more", 4));
    // Timed reads give up at once instead of spinning out their time-out:
    // an hour each, far beyond the test's time-out, which reports a read
    // that waits for its time to run out.
    constexpr unsigned AnHour = 3600 * 1000;
    EXPECT_EQ(engine.ReadBytes(buf, 4, AnHour), 0);
    EXPECT_EQ(engine.ReadUntil(buf, 4, AnHour, '\r'), 0);
    EXPECT_FALSE(engine.DiscardInput(AnHour));
    engine.Close();
    EXPECT_FALSE(engine.IsOpen());
}

TEST_F(EngineTest, LineSettingsReachThePort)
{
    struct Case {
        int baud;
        char parity;
        int dataBits;
        int stopBits;
        unsigned expectSpeed;
        bool expectCstopb;
    } cases[] = {
        { 115200, 'N', 8, 1, 115200, false },
        { 110, 'N', 8, 1, 9600, false },      // not in the table
        { 300, 'E', 7, 2, 300, true },
        { 14400, 'O', 8, 15, 14400, true },   // one and a half
        { 57600, 'M', 8, 3, 57600, false },   // code 3 means one
    };
    for (const auto& c : cases) {
        engine.BaudRate = c.baud;
        engine.Parity = c.parity;
        engine.DataBits = c.dataBits;
        engine.StopBits = c.stopBits;
        engine.ApplyLineSettings();
        termios t {};
        ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
        EXPECT_EQ(posix::ReadSpeed(pty.Slave()), c.expectSpeed) << c.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.expectCstopb) << c.baud;
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST(LineSettingsBlock, BuiltFromTheFiveSettings)
{
    using B = LineSettingsBlock;
    struct Case {
        int baud;
        int parity;
        int dataBits;
        int stop;
        uint32_t baudOut;
        B::Parity parityOut;
        B::StopBits stopOut;
    } cases[] = {
        { 9600, 'N', 8, 1, 9600, B::NoParity, B::OneStopBit },
        { 110, 'E', 7, 2, 9600, B::EvenParity, B::TwoStopBits },
        { 14400, 'O', 5, 15, 14400, B::OddParity, B::OneHalfStopBits },
        { 38400, 'M', 8, 3, 38400, B::MarkParity, B::OneStopBit },
        { 115200, 'S', 6, 0, 115200, B::SpaceParity, B::OneStopBit },
        { 1200, 'e', 8, 1, 1200, B::NoParity, B::OneStopBit },  // lower case means none
        { 0, 'x', 8, 1, 9600, B::NoParity, B::OneStopBit },
    };
    for (const auto& c : cases) {
        B b = CRS232::BuildLineSettings(c.baud, c.parity, c.dataBits, c.stop);
        EXPECT_EQ(b.baudRate, c.baudOut) << c.baud;
        EXPECT_EQ(b.parity, c.parityOut) << c.baud;
        EXPECT_EQ(b.stopBits, c.stopOut) << c.baud;
        EXPECT_EQ(b.byteSize, c.dataBits);
        EXPECT_TRUE(b.parityCheck);
        EXPECT_TRUE(b.dtrEnable);
        EXPECT_TRUE(b.rtsEnable);
        EXPECT_FALSE(b.outxCtsFlow || b.outxDsrFlow || b.outX || b.inX);
    }
    EXPECT_EQ(CRS232::BuildLineSettings(9600, 'N', 0x107, 1).byteSize, 7);  // low byte only
}

TEST(ModemLines, ThroughTheFakeDeviceLayer)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(5, pty.SlavePath());
    auto fake = std::make_shared<FakeModemPlatform>(DefaultPlatform());
    auto lines = fake->Lines(5);
    CRS232 engine(fake);
    ASSERT_TRUE(engine.OpenPort(5, 9600, 'N', 8, 1));
    EXPECT_TRUE(lines->rts);
    EXPECT_TRUE(lines->dtr);
    lines->status = MS_CTS_ON | MS_RLSD_ON;
    EXPECT_EQ(engine.GetModemStatus(), MS_CTS_ON | MS_RLSD_ON);
    engine.SetRTS(false);
    EXPECT_FALSE(lines->rts);
    engine.SetDTR(false);
    engine.SetDTR(true);
    engine.Close();
    EXPECT_FALSE(lines->rts);
    EXPECT_FALSE(lines->dtr);
    auto h = lines->History();
    ASSERT_GE(h.size(), 4u);
    // Close drops DTR before RTS
    EXPECT_EQ(h[h.size() - 2], "DTR0");
    EXPECT_EQ(h[h.size() - 1], "RTS0");
    // data still passes through the real device
    ASSERT_TRUE(engine.Open());
    engine.WriteString("ok");
    EXPECT_EQ(ToString(pty.Receive(2)), "ok");
}

TEST(ModemLines, PseudoTerminalHasNone)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(1, pty.SlavePath());
    CRS232 engine;
    ASSERT_TRUE(engine.Open());
    EXPECT_EQ(engine.GetModemStatus(), 0u);
    engine.SetRTS(true);  // ignored, no failure
}
