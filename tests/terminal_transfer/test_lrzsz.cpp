// The whole path of a transfer (port session lending its engine, the worker,
// the engine) against lrzsz's own programs on pseudo-terminals: files arrive
// byte for byte both ways, cancels end both sides, damaged blocks are sent
// again, and the port stays open and shows text again afterwards.
#include "tests/terminal_transfer/TransferFiles.h"
#include "tests/terminal_transfer/LrzszPeer.h"

#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/RawSender.h"
#include "terminal/transfer/core/TransferJob.h"
#include "terminal/transfer/core/XModemReceiver.h"
#include "terminal/transfer/core/XModemSender.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace velmora::lorvex;
using namespace velmora::lorvex::transfer;
using velmora::lorvex::transfer::testing::LrzszProgram;
using velmora::lorvex::transfer::testing::RelayedLine;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;

namespace {

// The COM number SetUp maps to the relay's terminal-side device.
constexpr int Com = 7;
// Three minutes: enough for 1 MiB transfers over pseudo-terminals.
constexpr int LongWaitMs = 180000;

// Byte i = i + (i/256)·13 + seed, modulo 256, so each 256-byte run is shifted 13 from the one
// before. For example, i = 256 gives 13 and i = 0 gives the seed. A misplaced block changes the
// content, and seeds keep files apart.
std::vector<uint8_t> EveryByte(size_t size, int seed = 0)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i + i / 256 * 13 + static_cast<size_t>(seed));
    return data;
}

using velmora::lorvex::transfer::testing::FilesIn;
using velmora::lorvex::transfer::testing::ReadFile;
using velmora::lorvex::transfer::testing::WriteFile;

// The terminal's side: a port session on COM7 and one transfer job.
class Lrzsz : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"sx", "sb", "rx", "rb"})
            ASSERT_TRUE(LrzszProgram::Available(program)) << "/usr/bin/" << program << " is missing: install the Debian package lrzsz";
        // COM7 now names the terminal side of the relay; lrzsz uses the peer side.
        map_.Link(Com, line_.TerminalDevice());
        LineSettings settings;
        settings.port = Com;
        settings.baud = 115200;
        session_.SetSettings(settings);
        ASSERT_TRUE(session_.Open());
        session_.StartPolling();
        // last_ keeps the newest progress for the retry checks, and result_ gets the outcome Run
        // waits for.
        QObject::connect(&job_, &TransferJob::Progress, [this](const TransferProgress& p) { last_ = p; });
        QObject::connect(&job_, &TransferJob::Finished, [this](const TransferResult& r) { result_ = r; });
    }

    // Runs `work` as the program does and waits for its end. `started`
    // runs once the transfer has the line: a receiver started before would
    // have its first C shown on the screen (the poll still ran).
    TransferResult Run(TransferJob::Work work, const std::function<void(const TransferProgress&)>& onProgress = {},
                       const std::function<void()>& started = {})
    {
        // Connected on top of the SetUp handler and left connected for the job's life.
        if (onProgress)
            QObject::connect(&job_, &TransferJob::Progress, onProgress);
        // Start must succeed and lend the session's engine before `started` runs.
        EXPECT_TRUE(job_.Start(std::move(work)));
        EXPECT_TRUE(session_.IsLent());
        if (started)
            started();
        EXPECT_TRUE(velmora::testing::WaitFor([this] { return result_.has_value(); }, LongWaitMs));
        // If Finished never comes within the wait, a TimedOut result with "no result" stands in
        // for it.
        return result_.value_or(TransferResult{TransferStatus::TimedOut, {}, 0, 0, "no result"});
    }

    // After the transfer the port is open, the session has its engine back
    // and the poll shows what arrives.
    void ExpectSessionBack()
    {
        EXPECT_TRUE(session_.IsOpen());
        EXPECT_FALSE(session_.IsLent());
        QByteArray seen;
        auto c = QObject::connect(&session_, &CPortSession::Received, [&](const QByteArray& bytes) { seen += bytes; });
        // Opens the peer device directly with no lrzsz program on it. The relay carries "marker"
        // to the terminal side, where the session's poll must report it.
        const int fd = ::open(line_.PeerDevice().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "marker", 6), 6);
        EXPECT_TRUE(velmora::testing::WaitFor([&] { return seen.contains("marker"); }, 10000)) << seen.toStdString();
        ::close(fd);
        QObject::disconnect(c);
    }

    TestPortMap map_;
    // Declared before session_, so the relay runs before the port opens and is destroyed after the
    // session.
    RelayedLine line_;
    TempDir in_;   // files the terminal sends or receives
    TempDir out_;  // lrzsz's folder
    CPortSession session_;
    // Built on session_, declared after it: constructed after the session and destroyed before it.
    TransferJob job_{session_};
    std::optional<TransferResult> result_;
    TransferProgress last_;
};

struct SendCase {
    const char* name;
    SendProtocol protocol;
    std::vector<std::string> command;
    std::vector<size_t> sizes;  // XMODEM: multiples of 128 (it pads)
};

class LrzszReceives : public Lrzsz, public ::testing::WithParamInterface<SendCase> {};

TEST_P(LrzszReceives, FilesArriveByteForByte)
{
    std::vector<SendFile> files;
    for (size_t i = 0; i < GetParam().sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        WriteFile(in_.File(name), EveryByte(GetParam().sizes[i], static_cast<int>(i)));
        files.push_back({in_.File(name), name});
    }
    std::vector<std::string> command = GetParam().command;
    // XMODEM carries no file name, so rx is given one. YMODEM's rb takes names from the header
    // blocks.
    if (GetParam().protocol != SendProtocol::YModem)
        command.push_back("f0.bin");
    std::optional<LrzszProgram> peer;
    const SendProtocol protocol = GetParam().protocol;
    const TransferResult result = Run([&](TransferChannel& channel, TransferControl& control) {
        return SendXModem(channel, protocol, files, control);
    }, {}, [&] { peer.emplace(command, line_.PeerDevice(), out_.Path()); });
    // peer is set once `started` has run, which Run calls right after Start, so it exists here.
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message << "\n" << peer->Log();
    EXPECT_EQ(peer->Wait(30000), 0) << peer->Log();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadFile(out_.File(files[i].name)), EveryByte(GetParam().sizes[i], static_cast<int>(i))) << files[i].name;
    ExpectSessionBack();
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, LrzszReceives,
    ::testing::Values(SendCase{"xmodem_checksum", SendProtocol::XModem, {"rx", "-q"}, {1024}},
                      SendCase{"xmodem_crc", SendProtocol::XModem, {"rx", "-q", "-c"}, {1024}},
                      SendCase{"xmodem_1k", SendProtocol::XModem1K, {"rx", "-q", "-c"}, {1u << 20}},
                      SendCase{"ymodem_batch", SendProtocol::YModem, {"rb", "-q"}, {1000, (1u << 20) + 17, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReceiveCase {
    const char* name;
    ReceiveProtocol protocol;
    std::vector<std::string> command;
    std::vector<size_t> sizes;
};

class LrzszSends : public Lrzsz, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(LrzszSends, FilesArriveByteForByte)
{
    std::vector<std::string> command = GetParam().command;
    for (size_t i = 0; i < GetParam().sizes.size(); ++i) {
        const std::string name = "g" + std::to_string(i) + ".bin";
        WriteFile(out_.File(name), EveryByte(GetParam().sizes[i], static_cast<int>(i) + 5));
        command.push_back(name);
    }
    // sx starts before the job; it waits for the receiver to begin.
    LrzszProgram peer(command, line_.PeerDevice(), out_.Path());
    const ReceiveProtocol protocol = GetParam().protocol;
    // YMODEM receives into a folder and takes names from the headers. XMODEM writes one given
    // path.
    const std::string target = protocol == ReceiveProtocol::YModem ? in_.Path() : in_.File("g0.bin");
    const TransferResult result = Run([&](TransferChannel& channel, TransferControl& control) {
        return ReceiveXModem(channel, protocol, target, control);
    });
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message << "\n" << peer.Log();
    EXPECT_EQ(peer.Wait(30000), 0) << peer.Log();
    std::vector<std::string> expected;
    for (size_t i = 0; i < GetParam().sizes.size(); ++i) {
        const std::string name = "g" + std::to_string(i) + ".bin";
        expected.push_back(name);
        EXPECT_EQ(ReadFile(in_.File(name)), EveryByte(GetParam().sizes[i], static_cast<int>(i) + 5)) << name;
    }
    // Nothing else: no temporary file left behind.
    EXPECT_EQ(FilesIn(in_.Path()), expected);
    ExpectSessionBack();
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, LrzszSends,
    ::testing::Values(ReceiveCase{"xmodem_checksum", ReceiveProtocol::XModemChecksum, {"sx", "-q"}, {1024}},
                      ReceiveCase{"xmodem_crc", ReceiveProtocol::XModemCrc, {"sx", "-q"}, {1024}},
                      ReceiveCase{"xmodem_1k", ReceiveProtocol::XModemCrc, {"sx", "-q", "-k"}, {1u << 20}},
                      ReceiveCase{"ymodem_batch", ReceiveProtocol::YModem, {"sb", "-q"}, {1000, (1u << 20) + 17}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lrzsz, CancelWhileReceivingEndsTheSenderAndLeavesNoFile)
{
    WriteFile(out_.File("big.bin"), EveryByte(1u << 20));
    // At 20000 B/s, 1 MiB takes about 52 s, so the cancel lands well inside the transfer.
    line_.LimitRate(20000);
    LrzszProgram peer({"sx", "-q", "-k", "big.bin"}, line_.PeerDevice(), out_.Path());
    const TransferResult result = Run(
        [&](TransferChannel& channel, TransferControl& control) {
            return ReceiveXModem(channel, ReceiveProtocol::XModemCrc, in_.File("big.bin"), control);
        },
        [this](const TransferProgress& p) {
            // The first progress with bytes done triggers the cancel.
            if (p.done > 0)
                job_.Cancel();
        });
    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    const std::optional<int> status = peer.Wait(60000);
    ASSERT_TRUE(status) << "sx still runs after the cancel";
    // sx must have ended, and with a non-zero status, not as a completed send.
    EXPECT_NE(*status, 0);
    // The partly received file must be removed.
    EXPECT_TRUE(FilesIn(in_.Path()).empty());
    EXPECT_TRUE(session_.IsOpen());
}

TEST_F(Lrzsz, CancelWhileSendingEndsTheReceiver)
{
    WriteFile(in_.File("big.bin"), EveryByte(1u << 20));
    line_.LimitRate(20000);
    std::optional<LrzszProgram> peer;
    const TransferResult result = Run(
        [&](TransferChannel& channel, TransferControl& control) {
            return SendXModem(channel, SendProtocol::YModem, {{in_.File("big.bin"), "big.bin"}}, control);
        },
        [this](const TransferProgress& p) {
            if (p.done > 0)
                job_.Cancel();
        },
        [&] { peer.emplace(std::vector<std::string>{"rb", "-q"}, line_.PeerDevice(), out_.Path()); });
    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    const std::optional<int> status = peer->Wait(60000);
    ASSERT_TRUE(status) << "rb still runs after the cancel";
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(session_.IsOpen());
}

TEST_F(Lrzsz, ADamagedBlockFromTheSenderIsAskedForAgain)
{
    const auto data = EveryByte(64 * 1024);
    WriteFile(out_.File("d.bin"), data);
    // Flips one bit of the 5000th-offset byte the sender sends toward the terminal, inside the
    // data blocks.
    line_.DamageOnce(RelayedLine::Direction::ToTerminal, 5000);
    LrzszProgram peer({"sx", "-q", "-k", "d.bin"}, line_.PeerDevice(), out_.Path());
    const TransferResult result = Run([&](TransferChannel& channel, TransferControl& control) {
        return ReceiveXModem(channel, ReceiveProtocol::XModemCrc, in_.File("d.bin"), control);
    });
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message << "\n" << peer.Log();
    EXPECT_TRUE(line_.Damaged());
    // The last progress must show at least one retry, which was the damaged block asked for again.
    EXPECT_GE(last_.retries, 1);
    EXPECT_EQ(ReadFile(in_.File("d.bin")), data);
    EXPECT_EQ(peer.Wait(30000), 0) << peer.Log();
}

TEST_F(Lrzsz, ADamagedBlockToTheReceiverIsSentAgain)
{
    // 64 KiB + 5 leaves a short final block.
    const auto data = EveryByte(64 * 1024 + 5);
    WriteFile(in_.File("d.bin"), data);
    // Offset 5000 counts from the first byte the terminal sends to rb, the header block included.
    line_.DamageOnce(RelayedLine::Direction::ToPeer, 5000);
    std::optional<LrzszProgram> peer;
    const TransferResult result = Run([&](TransferChannel& channel, TransferControl& control) {
        return SendXModem(channel, SendProtocol::YModem, {{in_.File("d.bin"), "d.bin"}}, control);
    }, {}, [&] { peer.emplace(std::vector<std::string>{"rb", "-q"}, line_.PeerDevice(), out_.Path()); });
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message << "\n" << peer->Log();
    EXPECT_TRUE(line_.Damaged());
    EXPECT_GE(last_.retries, 1);
    EXPECT_EQ(peer->Wait(30000), 0) << peer->Log();
    EXPECT_EQ(ReadFile(out_.File("d.bin")), data);
}

TEST_F(Lrzsz, ARawSendLongerThanTheTransmitRingArrivesWhole)
{
    // Far more than the engine's 64 KiB ring: nothing may be dropped.
    const auto data = EveryByte(300000);
    std::string text(data.begin(), data.end());
    std::vector<uint8_t> got;
    // Reads the peer device until all 300000 bytes are in. 20 s of silence or a read error ends it
    // early, and the comparison then fails.
    std::thread reader([&] {
        const int fd = ::open(line_.PeerDevice().c_str(), O_RDWR | O_NOCTTY);
        uint8_t buffer[4096];
        while (fd >= 0 && got.size() < data.size()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        if (fd >= 0)
            ::close(fd);
    });
    const TransferResult result = Run([&](TransferChannel& channel, TransferControl& control) {
        std::istringstream source(text);
        // The stream size is passed as the total.
        return SendRaw(channel, source, static_cast<int64_t>(text.size()), "text", {}, control);
    });
    // Joined before comparing; only the reader writes got.
    reader.join();
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    // Every byte is counted as sent.
    EXPECT_EQ(result.bytes, 300000);
    EXPECT_EQ(got, data);
}

} // namespace
