// Arrival times: the engine's reader stamps each chunk it takes from the
// device, and the port session hands the stamps on with the bytes. A
// pseudo-terminal entered as COM3 plays the device.
#include "common/serial/CRS232.h"
#include "terminal/core/CPortSession.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace velmora;
using namespace velmora::serial;
using namespace std::chrono_literals;
using velmora::testing::PtyPair;
using velmora::testing::TestPortMap;

namespace {

constexpr int64_t Ms = 1'000'000;

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Sleeps until the monotonic clock is at least `gapNs` past `since`.
ArrivalTime WaitPast(const ArrivalTime& since, int64_t gapNs)
{
    ArrivalTime now = ArrivalNow();
    while (now.steadyNs - since.steadyNs < gapNs) {
        std::this_thread::sleep_for(1ms);
        now = ArrivalNow();
    }
    return now;
}

class StampedEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.Link(3, pty.SlavePath());
        engine.SetArrivalStamping(true);
        ASSERT_TRUE(engine.OpenPort(3, 115200, 'N', 8, 1));
    }

    // Reads everything waiting in pieces of at most `piece` bytes; the
    // time of every byte as its read's marks give it.
    std::vector<ArrivalTime> ReadAll(std::string& bytes, unsigned piece)
    {
        std::vector<ArrivalTime> times;
        ArrivalMarks marks;
        char buffer[CRS232::RingSize];
        for (int n; (n = engine.ReadStamped(buffer, piece, &marks)) > 0;) {
            EXPECT_FALSE(marks.empty());
            EXPECT_EQ(marks.front().offset, 0);
            for (size_t i = 1; i < marks.size(); ++i) {
                EXPECT_LT(marks[i - 1].offset, marks[i].offset);
                EXPECT_LT(marks[i].offset, n);
            }
            for (int i = 0; i < n; ++i)
                times.push_back(ArrivalOf(marks, i));
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return times;
    }

    TestPortMap map;
    PtyPair pty;
    CRS232 engine;
};

// Two lines written 5 ms apart carry stamps at least 5 ms apart, each no
// earlier than its write and no later than the moment the bytes were seen
// in the engine; the wall clock moves with the monotonic one.
TEST_F(StampedEngine, LinesWrittenApartAreStampedApart)
{
    const ArrivalTime beforeFirst = ArrivalNow();
    pty.Send("first\r\n");
    ASSERT_TRUE(WaitUntil([&] { return engine.InQueueCount() >= 7; }));
    const ArrivalTime firstSeen = ArrivalNow();
    const ArrivalTime beforeSecond = WaitPast(firstSeen, 5 * Ms);
    pty.Send("second\r\n");
    ASSERT_TRUE(WaitUntil([&] { return engine.InQueueCount() >= 15; }));
    const ArrivalTime secondSeen = ArrivalNow();

    std::string bytes;
    const std::vector<ArrivalTime> times = ReadAll(bytes, 4000);
    ASSERT_EQ(bytes, "first\r\nsecond\r\n");
    const ArrivalTime first = times[0];
    const ArrivalTime second = times[7];
    EXPECT_EQ(times[6], first);
    EXPECT_EQ(times[14], second);
    EXPECT_GE(first.steadyNs, beforeFirst.steadyNs);
    EXPECT_LE(first.steadyNs, firstSeen.steadyNs);
    EXPECT_GE(second.steadyNs, beforeSecond.steadyNs);
    EXPECT_LE(second.steadyNs, secondSeen.steadyNs);
    EXPECT_GE(second.steadyNs - first.steadyNs, 5 * Ms);
    // Both clocks were read together: the wall clock lies within the same
    // bounds (it may be stepped, but not in a test run).
    EXPECT_GE(first.wallNs, beforeFirst.wallNs);
    EXPECT_LE(first.wallNs, firstSeen.wallNs);
    EXPECT_GE(second.wallNs - first.wallNs, 5 * Ms - 1 * Ms);
}

// Reads of any size, across the end of the ring many times over, give the
// bytes in order, each with the stamp of the chunk it came in.
TEST_F(StampedEngine, ReadsOfAnySizeKeepEachChunksStamp)
{
    std::string sent;
    std::string got;
    std::vector<ArrivalTime> times;
    std::vector<ArrivalTime> chunkSeen;
    std::vector<size_t> chunkStart;
    // 3 chunks per round, 10 rounds of 9 000 bytes: 90 000 bytes through a
    // 65 536-byte ring.
    for (int round = 0; round < 10; ++round) {
        for (int c = 0; c < 3; ++c) {
            std::string chunk;
            for (int i = 0; i < 3000; ++i)
                chunk.push_back(static_cast<char>('A' + (round * 3 + c + i) % 26));
            chunkStart.push_back(sent.size());
            sent += chunk;
            pty.Send(chunk);
            const int expected = static_cast<int>(sent.size() - got.size());
            ASSERT_TRUE(WaitUntil([&] { return engine.InQueueCount() >= expected; }));
            chunkSeen.push_back(WaitPast(ArrivalNow(), 1 * Ms));
        }
        const std::vector<ArrivalTime> t = ReadAll(got, round % 2 ? 7 : 4000);
        times.insert(times.end(), t.begin(), t.end());
    }
    ASSERT_EQ(got, sent);
    ASSERT_EQ(times.size(), sent.size());
    // A pty may hand one write over in more than one piece, but never one
    // piece of two writes that the test kept apart.
    for (size_t c = 0; c < chunkStart.size(); ++c) {
        const size_t end = c + 1 < chunkStart.size() ? chunkStart[c + 1] : sent.size();
        for (size_t i = chunkStart[c]; i < end; ++i) {
            EXPECT_LE(times[i].steadyNs, chunkSeen[c].steadyNs) << "byte " << i;
            if (c > 0) {
                EXPECT_GT(times[i].steadyNs, chunkSeen[c - 1].steadyNs) << "byte " << i;
            }
            if (i > 0) {
                EXPECT_GE(times[i].steadyNs, times[i - 1].steadyNs) << "byte " << i;
            }
        }
    }
}

// What the reader took before the device went away is still read after the
// engine reports it lost.
TEST_F(StampedEngine, BytesTakenBeforeTheDeviceWentAwayAreStillRead)
{
    pty.Send("last words");
    ASSERT_TRUE(WaitUntil([&] { return engine.InQueueCount() == 10; }));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return engine.DeviceLost(); }));
    std::string bytes;
    ReadAll(bytes, 4);
    EXPECT_EQ(bytes, "last words");
    EXPECT_EQ(engine.InQueueCount(), 0);
}

// The timed reads still wait for bytes when the reader takes them.
TEST_F(StampedEngine, TimedReadsWaitForTheReader)
{
    std::thread device([&] {
        std::this_thread::sleep_for(20ms);
        pty.Send("OK 12\r");
        std::this_thread::sleep_for(20ms);
        pty.Send("xyz");
    });
    char line[32];
    EXPECT_EQ(engine.ReadUntil(line, 30, 10000, '\r'), 6);
    EXPECT_STREQ(line, "OK 12\r");
    unsigned char three[3];
    EXPECT_EQ(engine.ReadBytes(three, 3, 10000), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(three), 3), "xyz");
    device.join();
    EXPECT_TRUE(engine.DiscardInput(20, 10000));
}

// The session hands on the bytes with their times, after Received, and a
// lost device's last bytes before it reports the loss.
TEST(StampedSession, HandsOnBytesWithTheirTimes)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(3, pty.SlavePath());
    lorvex::CPortSession session;
    session.SetSettings({ 3, 115200, 'N', 8, 1 });
    QByteArray received;
    QByteArray stamped;
    std::vector<ArrivalTime> times;
    std::vector<std::string> events;
    QObject::connect(&session, &lorvex::CPortSession::Received, [&](const QByteArray& b) {
        received += b;
        events.push_back("received");
    });
    QObject::connect(&session, &lorvex::CPortSession::ReceivedAt, [&](const QByteArray& b, const ArrivalMarks& marks) {
        EXPECT_EQ(events.back(), "received");
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.front().offset, 0);
        for (int i = 0; i < b.size(); ++i)
            times.push_back(ArrivalOf(marks, i));
        stamped += b;
    });
    QObject::connect(&session, &lorvex::CPortSession::Closed, [&](lorvex::CloseReason reason) {
        events.push_back(reason == lorvex::CloseReason::DeviceLost ? "lost" : "closed");
    });
    ASSERT_TRUE(session.Open());

    const ArrivalTime before = ArrivalNow();
    pty.Send("one\n");
    ASSERT_TRUE(WaitUntil([&] { return session.WaitingBytes() == 4; }));
    const ArrivalTime seen = ArrivalNow();
    const ArrivalTime beforeTwo = WaitPast(seen, 5 * Ms);
    pty.Send("two\n");
    ASSERT_TRUE(WaitUntil([&] { return session.WaitingBytes() == 8; }));
    pty.CloseMaster();
    session.StartPolling();
    ASSERT_TRUE(velmora::testing::WaitFor([&] { return !events.empty() && events.back() == "lost"; }, 10000));
    EXPECT_EQ(received, "one\ntwo\n");
    EXPECT_EQ(stamped, received);
    ASSERT_EQ(times.size(), 8u);
    EXPECT_GE(times[0].steadyNs, before.steadyNs);
    EXPECT_LE(times[3].steadyNs, seen.steadyNs);
    EXPECT_GE(times[4].steadyNs, beforeTwo.steadyNs);
    EXPECT_GE(times[4].steadyNs - times[0].steadyNs, 5 * Ms);
}

} // namespace
