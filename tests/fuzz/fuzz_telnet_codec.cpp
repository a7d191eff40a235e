// Feeds arbitrary server bytes to the Telnet/COM-PORT state machine. The
// first byte chooses where reads cut the rest; the outcome (data, answers,
// line states) must not depend on the cuts, data never outgrows the input,
// and the data re-encoded and decoded again comes back unchanged.
#include "common/serial/net/TelnetCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using velmora::serial::LineSettingsBlock;
using velmora::serial::net::TelnetCodec;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Outcome {
    std::string data;
    std::string reply;
    std::string settings;
    bool agreed = false;
    bool settled = false;
    uint32_t modem = 0;
    uint32_t baud = 0;
    int unanswered = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome Run(const uint8_t* bytes, size_t size, unsigned cutEvery)
{
    TelnetCodec codec;
    codec.Start();
    Outcome o;
    // Settings given before any answer: held until COM-PORT is agreed.
    LineSettingsBlock block;
    block.baudRate = 0x00FF00FF;
    codec.Configure(block, o.settings);
    for (size_t from = 0; from < size;) {
        const size_t n = cutEvery ? std::min<size_t>(cutEvery, size - from) : size - from;
        codec.Feed(bytes + from, n, o.data, o.reply);
        from += n;
    }
    codec.SetRts(false, o.settings);
    o.agreed = codec.ComPortAgreed();
    o.settled = codec.ComPortSettled();
    o.modem = codec.ModemStatus();
    o.baud = codec.Server().baudRate;
    o.unanswered = codec.UnansweredRequests();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned cut = data[0] % 17 + 1;
    const Outcome whole = Run(data + 1, size - 1, 0);
    Check(whole.data.size() <= size - 1);
    Check((whole.modem & ~0xF0u) == 0);
    Check(Run(data + 1, size - 1, cut) == whole);
    Check(Run(data + 1, size - 1, 1) == whole);

    const std::string wire = TelnetCodec::EncodeData(reinterpret_cast<const uint8_t*>(whole.data.data()), whole.data.size());
    TelnetCodec again;
    std::string back, reply;
    again.Feed(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), back, reply);
    Check(back == whole.data);
    Check(reply.empty());
    return 0;
}
