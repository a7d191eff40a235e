// Raw sends: every byte goes, in order; pacing pauses after each character
// and after each line end (LF, or CR without LF); a cancel stops at once.
#include "tests/terminal_transfer/ScriptedChannel.h"

#include "terminal/transfer/core/RawSender.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace velmora::lorvex::transfer;
using velmora::lorvex::transfer::testing::ScriptedChannel;

namespace {

// Records writes and pauses in order: a byte as itself, a pause as "<ms>".
class RecordingChannel : public ScriptedChannel {
public:
    bool Write(const uint8_t* data, int length) override
    {
        trace_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return ScriptedChannel::Write(data, length);
    }
    void Pause(int ms) override
    {
        if (ms > 0)
            trace_ += "<" + std::to_string(ms) + ">";
        ScriptedChannel::Pause(ms);
    }
    const std::string& Trace() const { return trace_; }

private:
    std::string trace_;
};

TEST(RawSend, PacingPausesAfterEachCharacterAndLongerAfterLineEnds)
{
    RecordingChannel channel;
    std::istringstream source("a\r\nb\rc\n");
    TransferControl control;
    const TransferResult result = SendRaw(channel, source, 7, "text", {2, 10}, control);
    ASSERT_EQ(result.status, TransferStatus::Done);
    EXPECT_EQ(result.bytes, 7);
    EXPECT_EQ(channel.Trace(), "a<2>\r<2>\n<2><10>b<2>\r<2><10>c<2>\n<2><10>");
}

TEST(RawSend, AnUnpacedSendPassesEveryByteInOrder)
{
    ScriptedChannel channel;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text.push_back(static_cast<char>(i * 31 + i / 7));
    std::istringstream source(text);
    TransferControl control;
    const TransferResult result = SendRaw(channel, source, static_cast<int64_t>(text.size()), "text", {}, control);
    ASSERT_EQ(result.status, TransferStatus::Done);
    EXPECT_EQ(std::string(channel.Written().begin(), channel.Written().end()), text);
    EXPECT_EQ(channel.Paused(), 0);
}

TEST(RawSend, CancelStopsAtOnce)
{
    ScriptedChannel channel;
    std::istringstream source(std::string(1000, 'x'));
    TransferControl control;
    control.progress = [&](const TransferProgress&) { control.cancel = true; };
    // A paced send is cancelled between two characters.
    const TransferResult result = SendRaw(channel, source, 1000, "text", {1, 0}, control);
    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    EXPECT_TRUE(channel.Written().empty());
}

TEST(RawSend, ALostLineEndsTheSend)
{
    ScriptedChannel channel;
    channel.SetGone();
    std::istringstream source("abc");
    TransferControl control;
    EXPECT_EQ(SendRaw(channel, source, 3, "text", {}, control).status, TransferStatus::LineLost);
}

} // namespace
