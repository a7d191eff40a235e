// The XMODEM family's state machines against scripted peers: what goes on
// the line, retries, duplicates, cancels and time-outs, without a port.
#include "tests/terminal_transfer/TransferFiles.h"
#include "tests/terminal_transfer/ScriptedChannel.h"

#include "terminal/transfer/core/XModemBlock.h"
#include "terminal/transfer/core/XModemReceiver.h"
#include "terminal/transfer/core/XModemSender.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace velmora::lorvex::transfer;
using velmora::lorvex::transfer::testing::ScriptedChannel;
using velmora::testing::TempDir;

namespace {

// Byte i is i * 7 plus i / 256 plus the seed, kept to eight bits. The i / 256 term shifts each
// 256-byte stretch so equal offsets in different stretches differ. The seed gives a second file
// other contents.
std::vector<uint8_t> Pattern(size_t size, int seed = 0)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 256 + static_cast<size_t>(seed));
    return data;
}

using velmora::lorvex::transfer::testing::FilesIn;
using velmora::lorvex::transfer::testing::ReadFile;
using velmora::lorvex::transfer::testing::WriteFile;

// Default timing except a first wait of 300, for tests that end by waiting out a silent peer.
ProtocolTiming QuickTiming()
{
    ProtocolTiming timing;
    timing.firstWaitMs = 300;
    return timing;
}

size_t CountCans(const std::vector<uint8_t>& bytes)
{
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), code::CAN));
}

// A receiver that asks with `start`, answers blocks by `answer` (by the
// block's position among all blocks written, from 0) and ACKs EOT.
struct FakeReceiver {
    // The byte each test queues itself as the receiver's opening request: CRC asks for CRC blocks,
    // NAK for checksum blocks. The fake does not send it.
    uint8_t start = code::CRC;
    // Returns the reply to a block; an empty reply leaves the sender waiting. When unset, every
    // block is ACKed.
    std::function<std::vector<uint8_t>(int index, const std::vector<uint8_t>& block)> answer;
    // Every block write in order, resends included.
    std::vector<std::vector<uint8_t>> blocks;
    int eots = 0;

    ScriptedChannel::Peer Peer()
    {
        // Called for each write, with the queue the sender reads next. A lone EOT gets an ACK. A
        // write starting with SOH or STX is recorded and answered. Anything else, such as CANs,
        // gets no reply.
        return [this](const std::vector<uint8_t>& written, std::deque<uint8_t>& queue) {
            std::vector<uint8_t> reply;
            if (written.size() == 1 && written[0] == code::EOT) {
                ++eots;
                reply = {code::ACK};
            } else if (!written.empty() && (written[0] == code::SOH || written[0] == code::STX)) {
                blocks.push_back(written);
                reply = answer ? answer(static_cast<int>(blocks.size()) - 1, written) : std::vector<uint8_t>{code::ACK};
            }
            queue.insert(queue.end(), reply.begin(), reply.end());
        };
    }
};

struct SendCase {
    SendProtocol protocol;
    uint8_t start;
    size_t blockSize;
};

class SenderBlocks : public ::testing::TestWithParam<SendCase> {};

TEST_P(SenderBlocks, BlocksCarryTheFileInTheAskedForCheck)
{
    TempDir dir;
    const auto data = Pattern(1000);
    WriteFile(dir.File("f.bin"), data);
    FakeReceiver receiver;
    receiver.start = GetParam().start;
    ScriptedChannel channel(receiver.Peer());
    // The opening request is queued before the send starts, because the fake only answers writes.
    channel.Queue(receiver.start);
    TransferControl control;
    const TransferResult result = SendXModem(channel, GetParam().protocol, {{dir.File("f.bin"), "f.bin"}}, control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(result.bytes, 1000);
    const bool crc = GetParam().start == code::CRC;
    std::vector<uint8_t> sent;
    // Blocks are numbered from 1. Rebuilding each block from its own payload checks its header and
    // check bytes exactly.
    for (size_t i = 0; i < receiver.blocks.size(); ++i) {
        const auto& block = receiver.blocks[i];
        // Three header bytes plus two CRC bytes, or one checksum byte.
        ASSERT_EQ(block.size(), GetParam().blockSize + (crc ? 5u : 4u));
        const std::vector<uint8_t> payload(block.begin() + 3, block.begin() + 3 + static_cast<long>(GetParam().blockSize));
        EXPECT_EQ(block, BuildBlock(static_cast<uint8_t>(i + 1), payload, crc));
        sent.insert(sent.end(), payload.begin(), payload.end());
    }
    // The last block is padded with SUB.
    ASSERT_GE(sent.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sent.begin()));
    // 1000 bytes fill eight small blocks (1024) or one 1K block, leaving 24 SUB bytes either way.
    EXPECT_TRUE(std::all_of(sent.begin() + 1000, sent.end(), [](uint8_t b) { return b == code::SUB; }));
    EXPECT_EQ(receiver.eots, 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SenderBlocks,
                         ::testing::Values(SendCase{SendProtocol::XModem, code::CRC, 128}, SendCase{SendProtocol::XModem, code::NAK, 128},
                                           SendCase{SendProtocol::XModem1K, code::CRC, 1024},
                                           // 1K blocks need a CRC: a checksum receiver gets small ones.
                                           SendCase{SendProtocol::XModem1K, code::NAK, 128}));

// 300 bytes make three blocks. The second write is NAKed, so the third write repeats block 2 and
// the fourth carries block 3. Progress reports the one retry.
TEST(Sender, ResendsANakedBlockAndCountsTheRetry)
{
    TempDir dir;
    WriteFile(dir.File("f.bin"), Pattern(300));
    FakeReceiver receiver;
    receiver.answer = [](int index, const std::vector<uint8_t>&) {
        return index == 1 ? std::vector<uint8_t>{code::NAK} : std::vector<uint8_t>{code::ACK};
    };
    ScriptedChannel channel(receiver.Peer());
    channel.Queue(code::CRC);
    TransferControl control;
    int lastRetries = 0;
    control.progress = [&](const TransferProgress& p) { lastRetries = p.retries; };
    const TransferResult result = SendXModem(channel, SendProtocol::XModem, {{dir.File("f.bin"), "f.bin"}}, control);
    ASSERT_EQ(result.status, TransferStatus::Done);
    ASSERT_EQ(receiver.blocks.size(), 4u);
    EXPECT_EQ(receiver.blocks[1], receiver.blocks[2]);
    EXPECT_EQ(receiver.blocks[3][1], 3);
    EXPECT_EQ(lastRetries, 1);
}

TEST(Sender, AReceiverThatNeverStartsEndsTheTransferWithAMessage)
{
    TempDir dir;
    WriteFile(dir.File("f.bin"), Pattern(300));
    ScriptedChannel channel;
    TransferControl control;
    // With no queued request and no peer, nothing ever arrives. The sender writes nothing and
    // gives up after the first wait.
    const TransferResult result = SendXModem(channel, SendProtocol::XModem1K, {{dir.File("f.bin"), "f.bin"}}, control, QuickTiming());
    EXPECT_EQ(result.status, TransferStatus::TimedOut);
    EXPECT_EQ(result.message, "the receiver did not start");
    EXPECT_TRUE(channel.Written().empty());
}

// 600 bytes make five blocks. Blocks 1 and 2 are ACKed, but block 3 never is. Block 3 goes out
// once and then maxRetries more times before the sender gives up, and every copy is still numbered
// 3.
TEST(Sender, ABlockNeverAcknowledgedEndsAfterTheRetryCap)
{
    TempDir dir;
    WriteFile(dir.File("f.bin"), Pattern(600));
    FakeReceiver receiver;
    receiver.answer = [](int index, const std::vector<uint8_t>&) {
        return index < 2 ? std::vector<uint8_t>{code::ACK} : std::vector<uint8_t>{};
    };
    ScriptedChannel channel(receiver.Peer());
    channel.Queue(code::CRC);
    TransferControl control;
    const ProtocolTiming timing = QuickTiming();
    const TransferResult result = SendXModem(channel, SendProtocol::XModem, {{dir.File("f.bin"), "f.bin"}}, control, timing);
    EXPECT_EQ(result.status, TransferStatus::TooManyRetries);
    EXPECT_EQ(receiver.blocks.size(), 2u + static_cast<size_t>(timing.maxRetries) + 1u);
    EXPECT_EQ(receiver.blocks.back()[1], 3);
}

// The CAN before the ACK to block 2 is taken as noise, so the send goes on. The two CANs answering
// block 4 end it with no further block written.
TEST(Sender, OneCanIsNoiseTwoEndTheTransfer)
{
    TempDir dir;
    WriteFile(dir.File("f.bin"), Pattern(600));
    FakeReceiver receiver;
    receiver.answer = [](int index, const std::vector<uint8_t>&) {
        if (index == 1)
            return std::vector<uint8_t>{code::CAN, code::ACK};
        if (index == 3)
            return std::vector<uint8_t>{code::CAN, code::CAN};
        return std::vector<uint8_t>{code::ACK};
    };
    ScriptedChannel channel(receiver.Peer());
    channel.Queue(code::CRC);
    TransferControl control;
    const TransferResult result = SendXModem(channel, SendProtocol::XModem, {{dir.File("f.bin"), "f.bin"}}, control);
    EXPECT_EQ(result.status, TransferStatus::PeerCancelled);
    EXPECT_EQ(receiver.blocks.size(), 4u);
    EXPECT_EQ(receiver.blocks[2][1], 3);  // block 2 counted as acknowledged
}

TEST(Sender, CancelSendsCansAndStops)
{
    TempDir dir;
    WriteFile(dir.File("f.bin"), Pattern(2000));
    FakeReceiver receiver;
    ScriptedChannel channel(receiver.Peer());
    channel.Queue(code::CRC);
    TransferControl control;
    // Progress reaching 256 bytes means two 128-byte blocks are through; the cancel set then stops
    // the send before a third block goes out.
    control.progress = [&](const TransferProgress& p) {
        if (p.done >= 256)
            control.cancel = true;
    };
    const TransferResult result = SendXModem(channel, SendProtocol::XModem, {{dir.File("f.bin"), "f.bin"}}, control);
    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    EXPECT_EQ(receiver.blocks.size(), 2u);
    ASSERT_FALSE(channel.Writes().empty());
    // The final write carries the CANs that tell the receiver to stop.
    EXPECT_GE(CountCans(channel.Writes().back()), 2u);
}

TEST(Sender, YModemBatchAnnouncesEachFileAndEndsWithAnEmptyBlockZero)
{
    TempDir dir;
    WriteFile(dir.File("a.bin"), Pattern(200));
    WriteFile(dir.File("b.bin"), Pattern(1500, 3));
    FakeReceiver receiver;
    // After a block 0 the receiver asks again with C; after EOT too.
    receiver.answer = [](int, const std::vector<uint8_t>& block) {
        return block[1] == 0 ? std::vector<uint8_t>{code::ACK, code::CRC} : std::vector<uint8_t>{code::ACK};
    };
    // Wraps the fake so each EOT also gets a C after its ACK, asking for the next file's block 0.
    ScriptedChannel channel([&receiver, inner = receiver.Peer()](const std::vector<uint8_t>& written, std::deque<uint8_t>& queue) {
        inner(written, queue);
        if (written.size() == 1 && written[0] == code::EOT)
            queue.push_back(code::CRC);
    });
    channel.Queue(code::CRC);
    TransferControl control;
    const TransferResult result =
        SendXModem(channel, SendProtocol::YModem, {{dir.File("a.bin"), "a.bin"}, {dir.File("b.bin"), "b.bin"}}, control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(result.files, 2);
    EXPECT_EQ(result.bytes, 1700);
    std::vector<std::vector<uint8_t>> headers;
    for (const auto& block : receiver.blocks) {
        // Block 0 is a header; dropping the 3 header bytes and 2 CRC bytes leaves what BuildHeader
        // produced.
        if (block[1] == 0)
            headers.emplace_back(block.begin() + 3, block.end() - 2);
    }
    // One header per file, plus the empty one that ends the batch.
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(ParseHeader(headers[0])->name, "a.bin");
    EXPECT_EQ(ParseHeader(headers[0])->size, 200);
    EXPECT_EQ(ParseHeader(headers[1])->name, "b.bin");
    EXPECT_EQ(ParseHeader(headers[1])->size, 1500);
    EXPECT_FALSE(ParseHeader(headers[2]));
    EXPECT_EQ(receiver.blocks.back()[1], 0);
    EXPECT_EQ(receiver.eots, 2);
}

// A sender that plays `items` (blocks or EOT) one at a time: the first on
// the receiver's first C or NAK, the next on each ACK, the same again on a
// NAK. `corruptOnce` damages the first copy of that item. With `ymodem`, the
// item after a block 0 or an EOT waits for the receiver's C after the ACK.
struct FakeSender {
    std::vector<std::vector<uint8_t>> items;
    int corruptOnce = -1;
    bool ymodem = false;
    // Index of the next item not yet played.
    size_t next = 0;
    // Index of the item played last, or -1 before the first; a NAK or C replays it.
    int lastSent = -1;
    // Set by the ACK of a YMODEM header or EOT, so the receiver's next C or NAK starts the next
    // item instead of replaying the last one.
    bool waitForC = false;
    // Once any CAN arrives, every later byte is only recorded.
    bool cancelled = false;
    // Every byte the receiver wrote, CANs included.
    std::vector<uint8_t> answers;

    bool LastAsksForC() const
    {
        // True after an EOT, or after a block 0 whose first data byte (item[3]) is not zero, that
        // is, a header with a name. The empty closing block 0 waits for nothing.
        if (!ymodem || lastSent < 0)
            return false;
        const auto& item = items[static_cast<size_t>(lastSent)];
        return item == std::vector<uint8_t>{code::EOT} || (item.size() > 3 && item[1] == 0 && item[3] != 0);
    }

    ScriptedChannel::Peer Peer()
    {
        return [this](const std::vector<uint8_t>& written, std::deque<uint8_t>& queue) {
            // The receiver's writes are handled one byte at a time, so one write of several bytes
            // can trigger several items.
            for (uint8_t b : written) {
                answers.push_back(b);
                cancelled = cancelled || b == code::CAN;
                if (cancelled)
                    continue;
                int send = -1;
                if (b == code::ACK && LastAsksForC())
                    waitForC = true;
                else if (b == code::ACK || ((b == code::CRC || b == code::NAK) && (lastSent < 0 || waitForC)))
                    send = static_cast<int>(next++);
                else if (b == code::NAK || b == code::CRC)
                    send = lastSent;
                // A byte that asks for nothing, or for an item past the end, gets no reply, which
                // leaves the receiver to time out.
                if (send < 0 || send >= static_cast<int>(items.size()))
                    continue;
                waitForC = false;
                std::vector<uint8_t> item = items[static_cast<size_t>(send)];
                // The check lastSent != send damages only the first copy, because a replay follows
                // with lastSent already equal to send. Byte 10 lies in the data. Items of 10 bytes
                // or fewer, such as EOT, are never damaged.
                if (send == corruptOnce && lastSent != send && item.size() > 10)
                    item[10] ^= 0x20;
                lastSent = send;
                queue.insert(queue.end(), item.begin(), item.end());
            }
        };
    }
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t from, size_t size)
{
    // Copies up to `size` bytes from `from` and pads with SUB to `size`, as a sender fills its
    // last block. Slice(data, 1024, 128) of 1152 bytes is the final 128.
    std::vector<uint8_t> part(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(std::min(from + size, data.size())));
    part.resize(size, code::SUB);
    return part;
}

TEST(Receiver, TakesSmallAndLargeBlocksAndRenamesIntoPlaceAtTheEnd)
{
    TempDir dir;
    const auto data = Pattern(1152);
    FakeSender sender;
    // 1152 = 1024 + 128, so one 1K block and one small block make up the file.
    sender.items = {BuildBlock(1, Slice(data, 0, 1024), true), BuildBlock(2, Slice(data, 1024, 128), true), {code::EOT}};
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(result.fileName, "in.bin");
    EXPECT_EQ(ReadFile(dir.File("in.bin")), data);
    // Only in.bin is left in the folder, so nothing else the receiver wrote while receiving
    // survives.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"in.bin"});
    // The receiver's first byte is C, asking for CRC blocks.
    EXPECT_EQ(sender.answers.front(), code::CRC);
}

TEST(Receiver, AsksForChecksumsWithNak)
{
    TempDir dir;
    const auto data = Pattern(256);
    FakeSender sender;
    sender.items = {BuildBlock(1, Slice(data, 0, 128), false), BuildBlock(2, Slice(data, 128, 128), false), {code::EOT}};
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemChecksum, dir.File("in.bin"), control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(ReadFile(dir.File("in.bin")), data);
    // The checksum variant opens with NAK instead.
    EXPECT_EQ(sender.answers.front(), code::NAK);
}

TEST(Receiver, ADuplicateBlockIsAcknowledgedAndDropped)
{
    TempDir dir;
    const auto data = Pattern(256);
    const auto first = BuildBlock(1, Slice(data, 0, 128), true);
    FakeSender sender;
    // The repeat of block 1 is played on the ACK of its first copy, as if that ACK had been lost
    // on the way.
    sender.items = {first, first, BuildBlock(2, Slice(data, 128, 128), true), {code::EOT}};
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(ReadFile(dir.File("in.bin")), data);
    // ACKs go to block 1, its duplicate, block 2 and EOT, which makes four; the file still holds
    // block 1 only once.
    EXPECT_EQ(std::count(sender.answers.begin(), sender.answers.end(), code::ACK), 4);
}

TEST(Receiver, ADamagedBlockIsAskedForAgain)
{
    TempDir dir;
    const auto data = Pattern(384);
    FakeSender sender;
    sender.items = {BuildBlock(1, Slice(data, 0, 128), true), BuildBlock(2, Slice(data, 128, 128), true),
                    BuildBlock(3, Slice(data, 256, 128), true), {code::EOT}};
    // Item 1, which is block 2, first arrives with one flipped bit; the single NAK brings an
    // intact copy.
    sender.corruptOnce = 1;
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    int retries = 0;
    control.progress = [&](const TransferProgress& p) { retries = p.retries; };
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(ReadFile(dir.File("in.bin")), data);
    EXPECT_EQ(std::count(sender.answers.begin(), sender.answers.end(), code::NAK), 1);
    EXPECT_EQ(retries, 1);
}

struct FailCase {
    const char* what;
    std::vector<std::vector<uint8_t>> items;
    TransferStatus status;
    bool weCancel;  // the receiver sends CANs
};

class ReceiverFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ReceiverFailure, LeavesNoFileBehind)
{
    TempDir dir;
    // Something under the real name stays as it was.
    WriteFile(dir.File("in.bin"), {'o', 'l', 'd'});
    FakeSender sender;
    sender.items = GetParam().items;
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control, QuickTiming());
    EXPECT_EQ(result.status, GetParam().status) << result.message;
    // Nothing but the old file remains, so no partial download is left under any name.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"in.bin"});
    EXPECT_EQ(ReadFile(dir.File("in.bin")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Two or more CANs from the receiver mean it cancelled; when the sender cancels, the receiver
    // sends none.
    EXPECT_EQ(CountCans(sender.answers) >= 2, GetParam().weCancel);
}

const std::vector<uint8_t> kData = Pattern(128);

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiverFailure,
    ::testing::Values(FailCase{"out of sequence", {BuildBlock(1, kData, true), BuildBlock(3, kData, true)}, TransferStatus::ProtocolError, true},
                      FailCase{"sender cancels", {BuildBlock(1, kData, true), {code::CAN, code::CAN}}, TransferStatus::PeerCancelled, false},
                      FailCase{"sender never starts", {}, TransferStatus::TimedOut, true},
                      FailCase{"sender stops", {BuildBlock(1, kData, true)}, TransferStatus::TooManyRetries, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Receiver, ASenderThatNeverStartsIsAskedAgainUntilTheFirstWaitIsOver)
{
    TempDir dir;
    ScriptedChannel channel;
    TransferControl control;
    ProtocolTiming timing;
    timing.firstWaitMs = 30000;
    timing.startIntervalMs = 3000;
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control, timing);
    EXPECT_EQ(result.status, TransferStatus::TimedOut);
    EXPECT_EQ(result.message, "the sender did not start");
    // A first wait of 30000 with a request every 3000 gives 30000 / 3000 = 10 C bytes.
    EXPECT_EQ(std::count(channel.Written().begin(), channel.Written().end(), code::CRC), 10);
    // Without any block no file is created.
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(Receiver, CancelSendsCansAndLeavesNoFile)
{
    TempDir dir;
    const auto data = Pattern(1024);
    FakeSender sender;
    for (int i = 0; i < 8; ++i)
        sender.items.push_back(BuildBlock(static_cast<uint8_t>(i + 1), Slice(data, static_cast<size_t>(i) * 128, 128), true));
    sender.items.push_back({code::EOT});
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    // 384 bytes are three of the eight 128-byte blocks.
    control.progress = [&](const TransferProgress& p) {
        if (p.done >= 384)
            control.cancel = true;
    };
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::XModemCrc, dir.File("in.bin"), control);
    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    EXPECT_GE(CountCans(sender.answers), 2u);
    // The three blocks already taken leave no file behind.
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(Receiver, YModemStoresEachFileCutToItsSizeUnderASafeName)
{
    TempDir dir;
    WriteFile(dir.File("taken.txt"), {'x'});
    const auto one = Pattern(200);
    const auto two = Pattern(5, 9);
    FakeSender sender;
    // The sent name ../../escape.bin is stored as escape.bin inside the folder. The existing
    // taken.txt is kept, and the second file goes to taken.txt.1. Each file is cut to the size in
    // its header: 200 of 256 and 5 of 128, 205 bytes in all. The empty block 0 ends the batch.
    sender.items = {BuildBlock(0, BuildHeader("../../escape.bin", 200, 0), true),
                    BuildBlock(1, Slice(one, 0, 128), true),
                    BuildBlock(2, Slice(one, 128, 128), true),
                    {code::EOT},
                    BuildBlock(0, BuildHeader("taken.txt", 5, 0), true),
                    BuildBlock(1, Slice(two, 0, 128), true),
                    {code::EOT},
                    BuildBlock(0, BuildHeader({}, 0, 0), true)};
    sender.ymodem = true;
    ScriptedChannel channel(sender.Peer());
    TransferControl control;
    // For YMODEM the target is the folder, not a file path.
    const TransferResult result = ReceiveXModem(channel, ReceiveProtocol::YModem, dir.Path(), control);
    ASSERT_EQ(result.status, TransferStatus::Done) << result.message;
    EXPECT_EQ(result.files, 2);
    EXPECT_EQ(result.bytes, 205);
    EXPECT_EQ(ReadFile(dir.File("escape.bin")), one);
    EXPECT_EQ(ReadFile(dir.File("taken.txt.1")), two);
    EXPECT_EQ(ReadFile(dir.File("taken.txt")), std::vector<uint8_t>{'x'});
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"escape.bin", "taken.txt", "taken.txt.1"}));
}

} // namespace
