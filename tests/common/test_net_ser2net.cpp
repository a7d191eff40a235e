// Network ports end to end: the serial engine opens a port-map entry whose
// target is a ser2net address; ser2net serves a pseudo-terminal that the
// test plays as the device.
#include "common/serial/CRS232.h"
#include "common/serial/CSP_Support.h"
#include "common/serial/OpenFailure.h"
#include "common/serial/net/NetDevice.h"
#include "common/serial/net/TelnetCodec.h"
#include "tests/support/SilentListener.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace velmora::serial;
using namespace velmora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int NetPort = 12;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<unsigned char> AllByteValues(int times)
{
    std::vector<unsigned char> bytes;
    for (int t = 0; t < times; ++t)
        for (int v = 0; v < 256; ++v)
            bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

termios DeviceSide(const PtyPair& pty)
{
    termios t {};
    tcgetattr(pty.Slave(), &t);
    return t;
}

class Ser2netPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.Link(NetPort, server.Url());
    }

    TestPortMap map;
    PtyPair pty;
    Ser2netServer server { pty.SlavePath() };
};

TEST_F(Ser2netPort, ListedWithItsAddress)
{
    CSP_Support ports;
    ports.ListInstalledPorts();
    EXPECT_EQ(ports.Installed[NetPort - 1], 1);
    EXPECT_EQ(ports.PortNames[NetPort - 1], server.Url());
}

TEST_F(Ser2netPort, EveryByteValuePassesBothWays)
{
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 9600, 'N', 8, 1)) << server.Log();
    const auto bytes = AllByteValues(4);
    ASSERT_TRUE(engine.Write(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(pty.Receive(bytes.size(), 10s), bytes);

    pty.Send(bytes);
    std::vector<unsigned char> got(bytes.size());
    got.resize(static_cast<size_t>(engine.ReadBytes(got.data(), static_cast<int>(got.size()), 10000)));
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(engine.DeviceLost());
}

TEST_F(Ser2netPort, LineSettingsReachTheDevice)
{
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 19200, 'N', 8, 2)) << server.Log();
    EXPECT_TRUE(WaitFor([&] {
        const termios t = DeviceSide(pty);
        return cfgetospeed(&t) == B19200 && (t.c_cflag & CSTOPB);
    }));

    // A pseudo-terminal keeps no parity-enable or data-bit setting, but it
    // keeps the odd and stick bits of the parity that was asked for.
    engine.BaudRate = 4800;
    engine.Parity = 'O';
    engine.StopBits = 1;
    ASSERT_TRUE(engine.ApplyLineSettings());
    EXPECT_TRUE(WaitFor([&] {
        const termios t = DeviceSide(pty);
        return cfgetospeed(&t) == B4800 && !(t.c_cflag & CSTOPB) && (t.c_cflag & PARODD) && !(t.c_cflag & CMSPAR);
    }));

    // (ser2net 4.3 sets the stick bit for mark and space but never clears
    // it again, so the parities are checked in this order.)
    engine.BaudRate = 115200;
    engine.Parity = 'M';
    ASSERT_TRUE(engine.ApplyLineSettings());
    EXPECT_TRUE(WaitFor([&] {
        const termios t = DeviceSide(pty);
        return cfgetospeed(&t) == B115200 && (t.c_cflag & PARODD) && (t.c_cflag & CMSPAR);
    }));
    // Data after the settings still passes: ser2net did not hang on the
    // control requests a pseudo-terminal cannot acknowledge.
    engine.WriteString("after\r");
    EXPECT_EQ(ToString(pty.Receive(6, 10s)), "after\r");
}

TEST_F(Ser2netPort, SecondClientGetsInUse)
{
    CRS232 first;
    ASSERT_TRUE(first.OpenPort(NetPort, 9600, 'N', 8, 1)) << server.Log();
    CRS232 second;
    EXPECT_FALSE(second.OpenPort(NetPort, 9600, 'N', 8, 1));
    EXPECT_EQ(second.LastOpenError(), OpenError::InUse);
    // The usual message gains a line naming the cause.
    const std::string hint = OpenFailureHint(second.LastOpenError(), NetPort);
    EXPECT_NE(hint.find("holds the port for another client"), std::string::npos) << hint;

    // The first still works, and once it closes the port is free again.
    first.WriteString("one");
    EXPECT_EQ(ToString(pty.Receive(3, 10s)), "one");
    first.Close();
    EXPECT_TRUE(WaitFor([&] { return second.OpenPort(NetPort, 9600, 'N', 8, 1); }));
}

TEST_F(Ser2netPort, StoppedServerIsALostDeviceAndOpensAgainWhenBack)
{
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 9600, 'N', 8, 1)) << server.Log();
    pty.Send("x");
    char c = 0;
    ASSERT_EQ(engine.ReadBytes(&c, 1, 10000), 1);
    server.Stop();
    unsigned char buffer[16];
    EXPECT_TRUE(WaitFor([&] {
        engine.Read(buffer, sizeof buffer);
        return engine.DeviceLost();
    }));
    engine.Close();
    CRS232 refused;
    EXPECT_FALSE(refused.OpenPort(NetPort, 9600, 'N', 8, 1));
    const std::string hint = OpenFailureHint(refused.LastOpenError(), NetPort);
    EXPECT_EQ(hint, "Connection refused by 127.0.0.1:" + std::to_string(server.Port()) + ".");

    server.Start();
    ASSERT_TRUE(engine.OpenPort(NetPort, 9600, 'N', 8, 1)) << server.Log();
    engine.WriteString("back");
    EXPECT_EQ(ToString(pty.Receive(4, 10s)), "back");
}

TEST_F(Ser2netPort, LostWhileWaitingForABytePreservesTheWaitLimit)
{
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 9600, 'N', 8, 1)) << server.Log();
    // A timed read that the server's end interrupts returns with what came
    // and marks the device lost instead of spinning until its deadline.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        server.Stop();
    });
    char buffer[8];
    const int n = engine.ReadBytes(buffer, sizeof buffer, 60000);
    stopper.join();
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(engine.DeviceLost());
}

TEST(Ser2netRawTcp, BytesPassAndSettingsAreIgnored)
{
    TestPortMap map;
    PtyPair pty;
    Ser2netServer server(pty.SlavePath(), Ser2netServer::Protocol::RawTcp);
    map.Link(NetPort, server.Url());
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 19200, 'E', 7, 2)) << server.Log();
    const auto bytes = AllByteValues(2);
    engine.Write(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.Receive(bytes.size(), 10s), bytes);
    pty.Send(bytes);
    std::vector<unsigned char> got(bytes.size());
    got.resize(static_cast<size_t>(engine.ReadBytes(got.data(), static_cast<int>(got.size()), 10000)));
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(engine.GetModemStatus(), 0u);
    const termios t = DeviceSide(pty);
    EXPECT_EQ(cfgetospeed(&t), B9600) << "a raw connection has no line control";
}

// The device against a server the test scripts byte by byte, for what
// ser2net never sends on its own.
class ScriptedServer {
public:
    ScriptedServer()
    {
        listener_ = velmora::testing::ListenOnLoopback(1, port_);
    }
    ~ScriptedServer()
    {
        CloseClient();
        close(listener_);
    }
    std::string Url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_); }
    void Accept() { client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
    // Sends what the socket takes now; false when it took nothing.
    bool TrySend(const std::vector<unsigned char>& bytes) { return send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0; }
    void Send(const std::vector<unsigned char>& bytes) { ASSERT_EQ(send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // Everything that arrives until `count` bytes came or 10 s passed.
    std::vector<unsigned char> Receive(size_t count)
    {
        std::vector<unsigned char> got;
        const auto deadline = Clock::now() + 10s;
        while (got.size() < count && Clock::now() < deadline) {
            pollfd p { client_, POLLIN, 0 };
            if (poll(&p, 1, 100) <= 0)
                continue;
            unsigned char buffer[65536];
            ssize_t n = recv(client_, buffer, std::min(sizeof buffer, count - got.size()), 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    void CloseClient()
    {
        if (client_ >= 0)
            close(client_);
        client_ = -1;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

std::unique_ptr<SerialDevice> OpenAgainst(ScriptedServer& server, const char* scheme)
{
    std::unique_ptr<SerialDevice> device;
    std::thread opener([&] { device = net::OpenNetworkDevice(server.Url(scheme), { 3000ms, 200ms }); });
    server.Accept();
    opener.join();
    return device;
}

TEST(NetDevice, ReadHoldingOnlyTelnetCommandsIsNoDataNotClosed)
{
    ScriptedServer server;
    auto device = OpenAgainst(server, "rfc2217");
    ASSERT_TRUE(device);
    // Negotiation and a modem-state notification, then a marker byte.
    server.Send({ 255, 253, 44, 255, 251, 1, 255, 250, 44, 107, 0x30, 255, 240 });
    EXPECT_TRUE(WaitFor([&] { return device->ModemStatus() == (MS_CTS_ON | MS_DSR_ON); }));
    unsigned char byte = 0;
    EXPECT_EQ(device->ReadSome(&byte, 1), 0);
    EXPECT_EQ(device->InQueue(), 0);
    // An IAC split across two segments: nothing until its second half.
    server.Send({ 255 });
    EXPECT_EQ(device->ReadSome(&byte, 1), 0);
    server.Send({ 255, 'm' });
    EXPECT_TRUE(WaitFor([&] { return device->InQueue() == 2; }));
    unsigned char two[2] = {};
    EXPECT_EQ(device->ReadSome(two, 2), 2);
    EXPECT_EQ(two[0], 255);
    EXPECT_EQ(two[1], 'm');

    server.CloseClient();
    EXPECT_TRUE(WaitFor([&] { return device->ReadSome(&byte, 1) < 0; }));
    pollfd p { device->PollFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP) << "the engine's waits learn of the loss through a hang-up";
}

TEST(NetDevice, WritesNeverBlockAndEveryByteArrivesOnce)
{
    ScriptedServer server;
    auto device = OpenAgainst(server, "rfc2217");
    ASSERT_TRUE(device);
    // The server reads nothing: the socket fills and WriteSome says so.
    std::vector<unsigned char> block(4096, 0xFF);
    block[0] = 'a';
    size_t taken = 0;
    for (int i = 0; i < 100000; ++i) {
        const ssize_t n = device->WriteSome(block.data(), block.size());
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        taken += static_cast<size_t>(n);
    }
    ASSERT_GT(taken, 0u);
    EXPECT_EQ(device->WriteSome(block.data(), block.size()), 0) << "the socket is full";
    EXPECT_LE(device->OutQueue(), 1) << "at most the second half of a doubled 0xFF waits";

    // Everything taken arrives once, each 0xFF doubled, after the client's
    // Telnet opening.
    std::vector<unsigned char> data;
    while (data.size() + block.size() <= taken)
        data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), block.begin(), block.begin() + static_cast<long>(taken - data.size()));
    const std::string encoded = net::TelnetCodec::EncodeData(data.data(), data.size());
    const std::string opening("\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x2C", 15);
    const std::string wire = opening + encoded;
    const std::vector<unsigned char> expected(wire.begin(), wire.end());
    std::vector<unsigned char> got;
    std::thread reader([&] { got = server.Receive(expected.size()); });
    EXPECT_TRUE(WaitFor([&] { return device->OutQueue() == 0; }));
    reader.join();
    EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
}

TEST(NetDevice, ServerThatNeverReadsCannotGrowTheAnswerQueue)
{
    ScriptedServer server;
    auto device = OpenAgainst(server, "rfc2217");
    ASSERT_TRUE(device);
    // Offers of an option we refuse, each owed an answer, as fast as the
    // socket takes them, and the server reads nothing.
    std::vector<unsigned char> offers;
    for (int i = 0; i < 4096; ++i)
        offers.insert(offers.end(), { 255, 251, 24 });
    int fullRounds = 0;
    for (int round = 0; round < 20000 && fullRounds < 50; ++round) {
        const bool took = server.TrySend(offers);
        device->InQueue();
        fullRounds = took ? 0 : fullRounds + 1;
    }
    EXPECT_EQ(fullRounds, 50) << "the server's sending stopped: we stopped reading";
    EXPECT_LT(device->OutQueue(), 65536 + 16384);
    unsigned char byte;
    EXPECT_EQ(device->ReadSome(&byte, 1), 0) << "still connected, nothing for the reader";
}

TEST(NetDevice, OpenFailuresNameTheirCause)
{
    const int port = FreeLoopbackPort();
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(port);
    errno = 0;
    EXPECT_FALSE(net::OpenNetworkDevice(url));
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_NE(net::NetworkFailure(url).find("refused"), std::string::npos);
    errno = 0;
    EXPECT_FALSE(net::OpenNetworkDevice("rfc2217://127.0.0.1"));
    EXPECT_EQ(errno, EINVAL);
}

TEST(NetDevice, ServerThatNeverNegotiatesStillOpens)
{
    ScriptedServer server;
    const auto start = Clock::now();
    auto device = OpenAgainst(server, "rfc2217");
    ASSERT_TRUE(device);
    EXPECT_GE(Clock::now() - start, 200ms) << "it waited for the server's answer";
    // Settings before COM-PORT is agreed are held, then sent when it is.
    LineSettingsBlock block;
    block.baudRate = 2400;
    block.rtsEnable = block.dtrEnable = false;
    EXPECT_TRUE(device->Configure(block));
    const auto opening = server.Receive(15);
    ASSERT_EQ(opening.size(), 15u);
    server.Send({ 255, 253, 44 });
    // Once agreed: the mask and signature request (13 bytes), then the
    // baud rate first among the settings. The owner's reads let the device
    // take the server's answer.
    std::atomic<bool> done { false };
    std::thread owner([&] {
        while (!done) {
            device->InQueue();
            std::this_thread::sleep_for(10ms);
        }
    });
    const auto sent = server.Receive(23);
    done = true;
    owner.join();
    ASSERT_EQ(sent.size(), 23u);
    const std::vector<unsigned char> baud = { 255, 250, 44, 1, 0, 0, 0x09, 0x60, 255, 240 };
    EXPECT_EQ(std::vector<unsigned char>(sent.begin() + 13, sent.begin() + 23), baud);
}

} // namespace

namespace {

// pyserial's server as a second, independent peer: its loop:// port's CTS
// follows RTS and DSR follows DTR, so the control lines make the round trip.
TEST(PyserialRfc2217, RtsAndDtrComeBackAsCtsAndDsr)
{
    TestPortMap map;
    PyserialRfc2217Server server;
    map.Link(NetPort, server.Url());
    CRS232 engine;
    ASSERT_TRUE(engine.OpenPort(NetPort, 19200, 'N', 8, 1)) << server.Log();
    constexpr uint32_t both = MS_CTS_ON | MS_DSR_ON;
    auto lines = [&] { return engine.GetModemStatus() & both; };
    // Opening raises both lines.
    EXPECT_TRUE(WaitFor([&] { return lines() == both; }, 20s)) << lines();
    engine.SetRTS(false);
    EXPECT_TRUE(WaitFor([&] { return lines() == MS_DSR_ON; }, 20s)) << lines();
    engine.SetDTR(false);
    EXPECT_TRUE(WaitFor([&] { return lines() == 0; }, 20s)) << lines();
    engine.SetRTS(true);
    EXPECT_TRUE(WaitFor([&] { return lines() == MS_CTS_ON; }, 20s)) << lines();

    // The port echoes: every byte value comes back once.
    const auto bytes = AllByteValues(2);
    ASSERT_TRUE(engine.Write(bytes.data(), static_cast<int>(bytes.size())));
    std::vector<unsigned char> got(bytes.size());
    got.resize(static_cast<size_t>(engine.ReadBytes(got.data(), static_cast<int>(got.size()), 10000)));
    EXPECT_EQ(got, bytes);
}

} // namespace
