// The engine's DiscardInput on a network port: over RFC 2217 it asks the
// server to drop its received data (PURGE-DATA, exactly these bytes on the
// wire), over raw TCP it sends nothing; in both the stale bytes are gone and
// what the device sends afterwards is read in order.
#include "common/serial/CRS232.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velmora::serial;
using namespace velmora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int NetPort = 12;
using Bytes = std::vector<unsigned char>;

// One client, scripted by the test.
class Server {
public:
    Server()
    {
        listener_ = velmora::testing::ListenOnLoopback(1, port_);
    }
    ~Server()
    {
        if (client_ >= 0)
            close(client_);
        close(listener_);
    }
    std::string Url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_); }
    void Accept() { client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
    void Send(const Bytes& bytes) { ASSERT_EQ(send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // What arrives until the stream ends with `tail` or 10 s passed.
    Bytes ReceiveThrough(const Bytes& tail)
    {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline &&
               !(got_.size() >= tail.size() && std::equal(tail.begin(), tail.end(), got_.end() - static_cast<long>(tail.size())))) {
            pollfd p { client_, POLLIN, 0 };
            if (poll(&p, 1, 100) <= 0)
                continue;
            unsigned char b;
            if (recv(client_, &b, 1, 0) != 1)
                break;
            got_.push_back(b);
        }
        Bytes all;
        all.swap(got_);
        return all;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    Bytes got_;
};

size_t Count(const Bytes& stream, const Bytes& part)
{
    size_t n = 0;
    for (auto it = stream.begin(); (it = std::search(it, stream.end(), part.begin(), part.end())) != stream.end(); ++it)
        ++n;
    return n;
}

const Bytes PurgeReceive = { 255, 250, 44, 12, 1, 255, 240 };

TEST(NetPurge, DiscardInputSendsPurgeDataOverRfc2217)
{
    TestPortMap map;
    Server server;
    map.Link(NetPort, server.Url("rfc2217"));
    CRS232 engine;
    bool opened = false;
    std::thread opener([&] { opened = engine.OpenPort(NetPort, 9600, 'N', 8, 1); });
    server.Accept();
    // The server agrees to COM-PORT and tells its modem state: the open
    // ends at once instead of after its wait.
    server.Send({ 255, 253, 44, 255, 251, 44, 255, 250, 44, 107, 0x30, 255, 240 });
    opener.join();
    ASSERT_TRUE(opened);
    // Everything the opening and the settings sent, up to the last
    // setting (SET-CONTROL with RTS on).
    const Bytes settings = server.ReceiveThrough({ 255, 250, 44, 5, 11, 255, 240 });
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(Count(settings, PurgeReceive), 0u);

    server.Send({ 's', 't', 'a', 'l', 'e', 255, 255 });
    ASSERT_TRUE(engine.DiscardInput(300, 10000));
    const Bytes afterDiscard = server.ReceiveThrough(PurgeReceive);
    EXPECT_EQ(afterDiscard, PurgeReceive) << "exactly the purge of the server's receive buffer, once";

    server.Send({ 'n', 'e', 'w' });
    unsigned char got[3] = {};
    ASSERT_EQ(engine.ReadBytes(got, 3, 10000), 3);
    EXPECT_EQ(Bytes(got, got + 3), (Bytes { 'n', 'e', 'w' }));
    // The purge stays out of the data: a write after it arrives alone.
    ASSERT_TRUE(engine.Write("w", 1));
    EXPECT_EQ(server.ReceiveThrough({ 'w' }), Bytes { 'w' });
}

// A server may carry a purge out later than it read it; until it answered,
// the device's reply to a next request could still be swallowed, so the
// engine goes on only after the answer.
TEST(NetPurge, DiscardInputGoesOnOnlyAfterTheServersAnswer)
{
    TestPortMap map;
    Server server;
    map.Link(NetPort, server.Url("rfc2217"));
    CRS232 engine;
    bool opened = false;
    std::thread opener([&] { opened = engine.OpenPort(NetPort, 9600, 'N', 8, 1); });
    server.Accept();
    server.Send({ 255, 253, 44, 255, 251, 44, 255, 250, 44, 107, 0x30, 255, 240 });
    opener.join();
    ASSERT_TRUE(opened);
    ASSERT_FALSE(server.ReceiveThrough({ 255, 250, 44, 5, 11, 255, 240 }).empty());

    Clock::time_point answered;
    std::thread script([&] {
        if (server.ReceiveThrough(PurgeReceive) != PurgeReceive)
            return;
        // Bytes the port had before the purge took effect, then the answer.
        std::this_thread::sleep_for(200ms);
        server.Send({ 'o', 'l', 'd' });
        answered = Clock::now();
        server.Send({ 255, 250, 44, 112, 1, 255, 240 });
    });
    const bool quiet = engine.DiscardInput(20, 10000);
    const auto returned = Clock::now();
    script.join();
    EXPECT_TRUE(quiet);
    ASSERT_NE(answered, Clock::time_point {}) << "the purge never reached the server";
    EXPECT_GE(returned, answered) << "DiscardInput went on before the server answered the purge";
    server.Send({ 'n' });
    unsigned char got = 0;
    ASSERT_EQ(engine.ReadBytes(&got, 1, 10000), 1);
    EXPECT_EQ(got, 'n') << "what came before the answer was thrown away";
}

TEST(NetPurge, DiscardInputSendsNothingOverRawTcp)
{
    TestPortMap map;
    Server server;
    map.Link(NetPort, server.Url("tcp"));
    CRS232 engine;
    bool opened = false;
    std::thread opener([&] { opened = engine.OpenPort(NetPort, 9600, 'N', 8, 1); });
    server.Accept();
    opener.join();
    ASSERT_TRUE(opened);
    server.Send({ 's', 't', 'a', 'l', 'e' });
    ASSERT_TRUE(engine.DiscardInput(300, 10000));
    ASSERT_TRUE(engine.Write("x", 1));
    EXPECT_EQ(server.ReceiveThrough({ 'x' }), Bytes { 'x' }) << "no line control on a raw connection";
    server.Send({ 'n' });
    unsigned char got = 0;
    ASSERT_EQ(engine.ReadBytes(&got, 1, 10000), 1);
    EXPECT_EQ(got, 'n');
}

} // namespace
