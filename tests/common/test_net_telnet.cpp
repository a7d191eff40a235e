// The Telnet/COM-PORT state machine on golden byte sequences: what the
// servers really send (ser2net's and pyserial's opening bursts, recorded on
// this machine), fed whole, split at every position and byte by byte.
#include "common/serial/net/NetUrl.h"
#include "common/serial/net/TelnetCodec.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora::serial;
using namespace velmora::serial::net;

namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

struct Outcome {
    std::string data;
    std::string reply;
    bool agreed = false;
    uint32_t modem = 0;
    ServerLineState server;
    bool operator==(const Outcome& o) const
    {
        return data == o.data && reply == o.reply && agreed == o.agreed && modem == o.modem && server.baudRate == o.server.baudRate
            && server.modemStateKnown == o.server.modemStateKnown;
    }
};

// A codec that has sent its opening, fed `input` in the pieces `cuts` gives.
Outcome FeedCodec(const Bytes& input, const std::vector<size_t>& cuts)
{
    TelnetCodec codec;
    codec.Start();
    Outcome o;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(input.size());
    for (size_t end : ends) {
        codec.Feed(input.data() + from, end - from, o.data, o.reply);
        from = end;
    }
    o.agreed = codec.ComPortAgreed();
    o.modem = codec.ModemStatus();
    o.server = codec.Server();
    return o;
}

struct Golden {
    const char* name;
    Bytes input;
    Bytes data;
    Bytes reply;
    bool agreed;
    uint32_t modem;
    uint32_t serverBaud;
};

// The requests a client owes once COM-PORT is agreed (no settings yet):
// the modem-state mask (CTS, DSR, RI, CD) and a signature request.
const Bytes Deferred = { 255, 250, 44, 11, 0xF0, 255, 240, 255, 250, 44, 0, 255, 240 };

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Golden Goldens[] = {
    { "DoubledIacIsOneDataByte", { 'A', 255, 255, 'B', 255, 255, 255, 255 }, { 'A', 255, 'B', 255, 255 }, {}, false, 0, 0 },
    { "NopAndGoAheadVanish", { 'a', 255, 241, 'b', 255, 249, 'c' }, { 'a', 'b', 'c' }, {}, false, 0, 0 },
    { "Ser2netOpening",
        // WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT, NOTIFY-MODEMSTATE 0
        { 255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44, 255, 250, 44, 107, 0, 255, 240 },
        {}, Cat({ 255, 253, 1 }, Deferred), true, 0, 0 },
    { "PyserialOpening",
        // WILL ECHO, WILL SGA, DO BINARY, WILL COM-PORT (refused: we are the client), WILL BINARY, DO SGA, DO COM-PORT, NOTIFY 0xBB
        { 255, 251, 1, 255, 251, 3, 255, 253, 0, 255, 251, 44, 255, 251, 0, 255, 253, 3, 255, 253, 44, 255, 250, 44, 107, 0xBB, 255, 240 },
        {}, Cat({ 255, 253, 1, 255, 254, 44 }, Deferred), true, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, 0 },
    { "BaudReplyWithIacInside",
        // The rate 0x0001FF00 as ser2net sends it back: the 0xFF doubled.
        { 255, 253, 44, 'x', 255, 250, 44, 101, 0, 1, 255, 255, 0, 255, 240, 'y' }, { 'x', 'y' }, Deferred, true, 0, 0x0001FF00 },
    { "BaudReplyWithExtraBytesKeepsFirstFour",
        { 255, 253, 44, 255, 250, 44, 101, 0, 0, 0x4B, 0, 7, 7, 255, 240 }, {}, Deferred, true, 0, 19200 },
    { "SubnegotiationCutShortByCommand",
        // IAC SB COM-PORT NOTIFY-MODEMSTATE 0x30, then IAC WILL ECHO instead of IAC SE: the
        // notification is dropped and the WILL taken.
        { 255, 253, 44, 255, 250, 44, 107, 0x30, 255, 251, 1, 'z' }, { 'z' }, Cat(Deferred, { 255, 253, 1 }), true, 0, 0 },
    { "ForeignSubnegotiationIgnored", { 255, 250, 24, 1, 255, 255, 255, 240, 'q' }, { 'q' }, {}, false, 0, 0 },
    { "ClientCodesFromServerIgnored",
        // A code below 100 is a request, not a reply: it must not be taken as the baud rate.
        { 255, 253, 44, 255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240 }, {}, Deferred, true, 0, 0 },
    { "RefusedComPort", { 255, 254, 44, 'd' }, { 'd' }, {}, false, 0, 0 },
    { "RepeatedDoAnsweredOnce",
        // DO BINARY again after it was agreed: no answer, so no WILL/DO loop.
        { 255, 253, 0, 255, 253, 0, 255, 251, 0, 255, 251, 0 }, {}, {}, false, 0, 0 },
    { "WontAfterYesAnsweredOnce",
        // The server drops SGA it had agreed to: one DONT, a second WONT needs none.
        { 255, 251, 3, 255, 252, 3, 255, 252, 3 }, {}, { 255, 254, 3 }, false, 0, 0 },
    { "UnknownOptionsRefused", { 255, 251, 24, 255, 253, 31 }, {}, { 255, 254, 24, 255, 252, 31 }, false, 0, 0 },
};

class TelnetGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(TelnetGolden, SameOutcomeWholeSplitAnywhereAndByteByByte)
{
    const Golden& g = GetParam();
    const Outcome whole = FeedCodec(g.input, {});
    EXPECT_EQ(Hex(whole.data), Hex(Str(g.data)));
    EXPECT_EQ(Hex(whole.reply), Hex(Str(g.reply)));
    EXPECT_EQ(whole.agreed, g.agreed);
    EXPECT_EQ(whole.modem, g.modem);
    EXPECT_EQ(whole.server.baudRate, g.serverBaud);
    for (size_t cut = 1; cut < g.input.size(); ++cut)
        EXPECT_TRUE(FeedCodec(g.input, { cut }) == whole) << "split at " << cut;
    std::vector<size_t> each;
    for (size_t i = 1; i < g.input.size(); ++i)
        each.push_back(i);
    EXPECT_TRUE(FeedCodec(g.input, each) == whole) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Servers, TelnetGolden, ::testing::ValuesIn(Goldens),
    [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

TEST(TelnetCodec, OpeningOffersBinarySgaAndComPort)
{
    TelnetCodec codec;
    EXPECT_EQ(Hex(codec.Start()), Hex(Str({ 255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3, 255, 251, 44 })));
    EXPECT_FALSE(codec.ComPortSettled());
    TelnetCodec plain(false);
    EXPECT_EQ(Hex(plain.Start()), Hex(Str({ 255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3 })));
    EXPECT_TRUE(plain.ComPortSettled());
}

TEST(TelnetCodec, DataEncodingDoublesEveryIac)
{
    const Bytes in = { 0, 255, 1, 255, 255, 254 };
    const Bytes wire = { 0, 255, 255, 1, 255, 255, 255, 255, 254 };
    EXPECT_EQ(Hex(TelnetCodec::EncodeData(in.data(), in.size())), Hex(Str(wire)));
    // ...and decoding gives the bytes back.
    TelnetCodec codec;
    std::string data, reply;
    codec.Feed(wire.data(), wire.size(), data, reply);
    EXPECT_EQ(Hex(data), Hex(Str(in)));
}

std::string Agree(TelnetCodec& codec)
{
    codec.Start();
    const Bytes doComPort = { 255, 253, 44 };
    std::string data, reply;
    codec.Feed(doComPort.data(), doComPort.size(), data, reply);
    return reply;
}

// The wire form of one COM-PORT request.
Bytes Sb(uint8_t command, const Bytes& escapedValue)
{
    return Cat(Cat({ 255, 250, 44, command }, escapedValue), { 255, 240 });
}

TEST(TelnetCodec, SettingsWaitForComPortThenGoOutInOrder)
{
    TelnetCodec codec;
    codec.Start();
    LineSettingsBlock block = {};
    block.baudRate = 19200;
    block.byteSize = 7;
    block.parity = LineSettingsBlock::MarkParity;
    block.stopBits = LineSettingsBlock::TwoStopBits;
    std::string out;
    codec.Configure(block, out);
    codec.SetRts(false, out);
    EXPECT_TRUE(out.empty()) << "nothing before the server agrees";
    const std::string reply = Agree(codec);
    Bytes expected = Deferred;
    expected = Cat(expected, Sb(1, { 0, 0, 0x4B, 0 }));
    expected = Cat(expected, Sb(2, { 7 }));
    expected = Cat(expected, Sb(3, { 4 }));
    expected = Cat(expected, Sb(4, { 2 }));
    expected = Cat(expected, Sb(5, { 1 }));   // no flow control
    expected = Cat(expected, Sb(5, { 8 }));   // DTR on, as the block asked
    expected = Cat(expected, Sb(5, { 12 }));  // RTS off, as asked after the block
    EXPECT_EQ(Hex(reply), Hex(Str(expected)));
}

TEST(TelnetCodec, IacInsideSubnegotiationValueIsDoubled)
{
    TelnetCodec codec;
    Agree(codec);
    LineSettingsBlock block = {};
    block.baudRate = 0x0000FFFF;
    block.rtsEnable = block.dtrEnable = false;
    block.outxCtsFlow = true;
    std::string out;
    codec.Configure(block, out);
    const Bytes expected = Cat(Cat(Cat(Cat(Sb(1, { 0, 0, 255, 255, 255, 255 }), Sb(2, { 8 })), Sb(3, { 1 })), Sb(4, { 1 })), Sb(5, { 3 }));
    EXPECT_EQ(Hex(out), Hex(Str(expected)));
}

TEST(TelnetCodec, LinesAndPurgeAfterAgreement)
{
    TelnetCodec codec;
    Agree(codec);
    std::string out;
    codec.SetDtr(false, out);
    codec.SetRts(true, out);
    codec.Purge(comport::PURGE_RECEIVE, out);
    EXPECT_EQ(Hex(out), Hex(Str(Cat(Cat(Sb(5, { 9 }), Sb(5, { 11 })), Sb(12, { 1 })))));
    EXPECT_EQ(codec.UnansweredRequests(), 2 /* mask, signature */ + 3);
    // Replies carry code + 100 and may say something else than asked.
    const Bytes replies = Cat(Sb(105, { 11 }), Sb(112, { 1 }));
    std::string data, reply;
    codec.Feed(replies.data(), replies.size(), data, reply);
    EXPECT_EQ(codec.Server().lastControl, 11);
    EXPECT_EQ(codec.UnansweredRequests(), 3);
}

TEST(TelnetCodec, RefusedComPortSendsNoSettings)
{
    TelnetCodec codec;
    codec.Start();
    const Bytes dont = { 255, 254, 44 };
    std::string data, reply, out;
    codec.Feed(dont.data(), dont.size(), data, reply);
    EXPECT_TRUE(codec.ComPortSettled());
    EXPECT_FALSE(codec.ComPortAgreed());
    codec.Configure(LineSettingsBlock {}, out);
    codec.SetDtr(true, out);
    EXPECT_TRUE(out.empty());
}

// Any byte sequence: the result never depends on where reads cut it, and
// data never holds more bytes than came in.
TEST(TelnetCodec, RandomInputIndependentOfCuts)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        Bytes input(random() % 200);
        for (auto& b : input) {
            // Plenty of IAC and command bytes, so every state is reached.
            const unsigned r = random() % 8;
            b = r < 3 ? 255 : r < 5 ? static_cast<uint8_t>(240 + random() % 16) : r == 5 ? 44 : static_cast<uint8_t>(random());
        }
        const Outcome whole = FeedCodec(input, {});
        EXPECT_LE(whole.data.size(), input.size());
        std::vector<size_t> cuts;
        for (size_t i = 1; i < input.size(); ++i)
            if (random() % 3 == 0)
                cuts.push_back(i);
        EXPECT_TRUE(FeedCodec(input, cuts) == whole) << "round " << round;
    }
}

struct UrlCase {
    const char* text;
    bool valid;
    NetUrl::Kind kind;
    const char* host;
    const char* port;
};

class NetUrls : public ::testing::TestWithParam<UrlCase> {};

TEST_P(NetUrls, Parse)
{
    const UrlCase& c = GetParam();
    const auto url = ParseNetUrl(c.text);
    ASSERT_EQ(url.has_value(), c.valid) << c.text;
    if (!url)
        return;
    EXPECT_EQ(url->kind, c.kind);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Addresses, NetUrls,
    ::testing::Values(UrlCase { "rfc2217://bench-pi:2217", true, NetUrl::Kind::Rfc2217, "bench-pi", "2217" },
        UrlCase { "RFC2217://10.0.0.5:7000/", true, NetUrl::Kind::Rfc2217, "10.0.0.5", "7000" },
        UrlCase { "tcp://[::1]:4001", true, NetUrl::Kind::RawTcp, "::1", "4001" },
        UrlCase { "tcp://host:65535", true, NetUrl::Kind::RawTcp, "host", "65535" },
        UrlCase { "tcp://host:65536", false, {}, "", "" }, UrlCase { "tcp://host:0", false, {}, "", "" },
        UrlCase { "tcp://host", false, {}, "", "" }, UrlCase { "tcp://:23", false, {}, "", "" },
        UrlCase { "tcp://::1:23", false, {}, "", "" }, UrlCase { "rfc2217://host:22x", false, {}, "", "" },
        UrlCase { "rfc2217://host:2217/path", false, {}, "", "" }, UrlCase { "telnet://host:23", false, {}, "", "" },
        UrlCase { "/dev/ttyS0", false, {}, "", "" }));

} // namespace
