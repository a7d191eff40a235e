/*
 * Client side of Telnet with the COM-PORT option: Feed walks each byte through a small state
 * machine, copies serial data out, passes option verbs to Command and finished subnegotiations to
 * SubNegotiation. Command keeps one RFC 1143 state per option and side, and the moment COM-PORT
 * becomes agreed it sends, once, everything SendDeferred held back. Configure, SetRts, SetDtr and
 * Purge write commands only once the option is agreed; until then they only record what is wanted.
 * Each request sent raises a per-command counter that the server's matching reply lowers. Start
 * must run before ComPortSettled can turn true.
 */
#include "common/serial/net/TelnetCodec.h"

namespace velmora::serial::net {

using namespace telnet;

namespace {

// Longer than any COM-PORT reply (a signature text is the longest): the rest
// of a longer subnegotiation is read to its end and dropped.
constexpr size_t MaxSubNegotiation = 256;

// Builds one three-byte command, e.g. Verb(DO, SGA) is FF FD 03.
std::string Verb(uint8_t verb, uint8_t option)
{
    return std::string { static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option) };
}

// Maps parity to the COM-PORT codes; any other value, including no parity, becomes 1.
uint8_t ParityCode(LineSettingsBlock::Parity p)
{
    switch (p) {
    case LineSettingsBlock::OddParity: return 2;
    case LineSettingsBlock::EvenParity: return 3;
    case LineSettingsBlock::MarkParity: return 4;
    case LineSettingsBlock::SpaceParity: return 5;
    default: return 1;
    }
}

// One and a half stop bits is code 3 and two is 2; anything else is sent as 1.
uint8_t StopCode(LineSettingsBlock::StopBits s)
{
    switch (s) {
    case LineSettingsBlock::TwoStopBits: return 2;
    case LineSettingsBlock::OneHalfStopBits: return 3;
    default: return 1;
    }
}

} // namespace

// Every option starts off on both sides; nothing goes on the wire until Start.
TelnetCodec::TelnetCodec(bool comPort) : comPort_(comPort)
{
    us_.fill(Q::No);
    him_.fill(Q::No);
}

bool TelnetCodec::WeWant(uint8_t option) const
{
    return option == BINARY || option == SGA || (option == COM_PORT && comPort_);
}

bool TelnetCodec::HeMay(uint8_t option) const
{
    // ECHO: servers offer it to switch clients out of line mode; a serial
    // server echoes nothing, so agreeing changes nothing on the line.
    return option == BINARY || option == SGA || option == ECHO;
}

// Offers WILL for each option we want and asks DO for his BINARY and SGA (COM-PORT is only ever
// ours). Marking each WantYes makes the server's WILL/DO count as its answer rather than as a new
// request, and a second call sends nothing for options pending or agreed.
std::string TelnetCodec::Start()
{
    std::string out;
    started_ = true;
    for (uint8_t option : { BINARY, SGA, COM_PORT }) {
        if (WeWant(option) && us_[option] == Q::No) {
            us_[option] = Q::WantYes;
            out += Verb(WILL, option);
        }
        if (option != COM_PORT && him_[option] == Q::No) {
            him_[option] = Q::WantYes;
            out += Verb(DO, option);
        }
    }
    return out;
}

std::string TelnetCodec::EncodeData(const uint8_t* bytes, size_t length)
{
    std::string out;
    // Reserves room for about one doubled byte in eight.
    out.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        out += static_cast<char>(bytes[i]);
        // E.g. bytes 41 FF are sent as 41 FF FF.
        if (bytes[i] == IAC)
            out += static_cast<char>(IAC);
    }
    return out;
}

void TelnetCodec::Feed(const uint8_t* bytes, size_t length, std::string& data, std::string& reply)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        // The state survives between calls, so a command split across two reads carries on where
        // it stopped.
        switch (state_) {
        case State::Data:
            if (b == IAC) {
                state_ = State::Iac;
            } else {
                // Copy the run up to the next IAC at once.
                size_t end = i + 1;
                while (end < length && bytes[end] != IAC)
                    ++end;
                data.append(reinterpret_cast<const char*>(bytes + i), end - i);
                // Setting `i` to end-1 makes the loop's ++i land on the IAC or past the end.
                i = end - 1;
            }
            break;
        case State::Iac:
            AfterIac(b, data);
            break;
        case State::Option:
            Command(verb_, b, reply);
            state_ = State::Data;
            break;
        // Past MaxSubNegotiation bytes are dropped, but reading goes on so the closing IAC SE is
        // still found and the state returns to Data.
        case State::SbData:
            if (b == IAC)
                state_ = State::SbIac;
            else if (sb_.size() < MaxSubNegotiation)
                sb_ += static_cast<char>(b);
            else
                sbOverflow_ = true;
            break;
        case State::SbIac:
            // A doubled IAC inside a subnegotiation is one 0xFF of its value.
            if (b == IAC) {
                if (sb_.size() < MaxSubNegotiation)
                    sb_ += static_cast<char>(IAC);
                else
                    sbOverflow_ = true;
                state_ = State::SbData;
            } else if (b == SE) {
                state_ = State::Data;
                if (!sbOverflow_)
                    SubNegotiation(reply);
            } else {
                // A subnegotiation cut short by another command: drop it and
                // take the byte as that command.
                AfterIac(b, data);
            }
            break;
        }
    }
}

void TelnetCodec::AfterIac(uint8_t b, std::string& data)
{
    switch (b) {
    // IAC IAC is one 0xFF data byte; an SB starts a fresh, non-overflowed buffer.
    case IAC:
        data += static_cast<char>(IAC);
        state_ = State::Data;
        break;
    case WILL:
    case WONT:
    case DO:
    case DONT:
        verb_ = b;
        state_ = State::Option;
        break;
    case SB:
        sb_.clear();
        sbOverflow_ = false;
        state_ = State::SbData;
        break;
    default:
        // NOP, GA, DM, a stray SE...: no meaning for a serial line.
        state_ = State::Data;
        break;
    }
}

// The Q method of RFC 1143 without its queue bits: every request is answered
// once, a refusal is accepted, and a loop of WILL/DO is impossible.
void TelnetCodec::Command(uint8_t verb, uint8_t option, std::string& reply)
{
    // Taken before the state moves so SendDeferred fires only on the change to agreed.
    const bool wasAgreed = ComPortAgreed();
    // WILL/WONT speak of his side of the option, DO/DONT of ours; each
    // side's state moves by the same rule.
    const bool his = verb == WILL || verb == WONT;
    Q& q = his ? him_[option] : us_[option];
    const bool offered = verb == WILL || verb == DO;
    const uint8_t accept = his ? DO : WILL;
    const uint8_t refuse = his ? DONT : WONT;
    // An offer on an off option is accepted if allowed and refused otherwise; one that answers our
    // pending request just completes it with no reply; one for an option already on gets no reply,
    // which is what stops WILL/DO loops.
    if (offered) {
        switch (q) {
        case Q::No:
            if (his ? HeMay(option) : WeWant(option)) {
                q = Q::Yes;
                reply += Verb(accept, option);
            } else {
                reply += Verb(refuse, option);
            }
            break;
        case Q::WantNo: q = Q::No; break;
        case Q::WantYes: q = Q::Yes; break;
        case Q::Yes: break;
        }
    } else {
        // A refusal is acknowledged only when the option was on; a refused WantYes just turns No,
        // which lets ComPortSettled become true with ComPortAgreed false.
        if (q == Q::Yes)
            reply += Verb(refuse, option);
        q = Q::No;
    }
    // E.g. the server answers our WILL COM-PORT with DO: us_[44] goes WantYes to Yes, and the
    // held-back commands are appended to `reply` in the same call.
    if (!wasAgreed && ComPortAgreed())
        SendDeferred(reply);
}

void TelnetCodec::SubNegotiation(std::string& reply)
{
    (void)reply;
    // `sb_` is option, code, value: FF FA 2C 65 00 00 25 80 FF F0 leaves 2C 65 00 00 25 80, code
    // 101 is SET-BAUDRATE, and the value gives 0x2580 = 9600.
    if (sb_.size() < 2 || static_cast<uint8_t>(sb_[0]) != COM_PORT)
        return;
    const uint8_t code = static_cast<uint8_t>(sb_[1]);
    if (code < comport::ServerOffset || code > comport::ServerOffset + comport::PURGE_DATA)
        return;  // not a server's reply
    // Codes 100..112 give commands 0..12, within the 13 counters.
    const uint8_t command = code - comport::ServerOffset;
    heardComPort_ = true;
    const std::string value = sb_.substr(2);
    // Unasked notifications leave a counter at zero instead of taking it below.
    if (unanswered_[command] > 0)
        --unanswered_[command];
    const uint8_t first = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
    switch (command) {
    case comport::SIGNATURE: signature_ = value; break;
    case comport::SET_BAUDRATE:
        // Some servers send more than four bytes: the rate is the first four.
        if (value.size() >= 4) {
            server_.baudRate = 0;
            // Big-endian: the first byte is the highest.
            for (int i = 0; i < 4; ++i)
                server_.baudRate = server_.baudRate << 8 | static_cast<uint8_t>(value[static_cast<size_t>(i)]);
        }
        break;
    case comport::SET_DATASIZE: if (!value.empty()) server_.dataSize = first; break;
    case comport::SET_PARITY: if (!value.empty()) server_.parity = first; break;
    case comport::SET_STOPSIZE: if (!value.empty()) server_.stopSize = first; break;
    case comport::SET_CONTROL: if (!value.empty()) server_.lastControl = first; break;
    case comport::NOTIFY_LINESTATE: if (!value.empty()) server_.lineState = first; break;
    case comport::NOTIFY_MODEMSTATE:
        if (!value.empty()) {
            server_.modemState = first;
            server_.modemStateKnown = true;
        }
        break;
    default: break;
    }
}

bool TelnetCodec::ComPortAgreed() const
{
    return comPort_ && us_[COM_PORT] == Q::Yes;
}

bool TelnetCodec::ComPortSettled() const
{
    // Without COM-PORT nothing is awaited; otherwise true once Start has run and our WILL is no
    // longer pending, whether it ended Yes or No.
    return !comPort_ || (started_ && us_[COM_PORT] != Q::WantYes);
}

int TelnetCodec::UnansweredRequests() const
{
    int n = 0;
    // Sums the counters of every command code SendSb has counted, not only SET-* ones.
    for (int c : unanswered_)
        n += c;
    return n;
}

uint32_t TelnetCodec::ModemStatus() const
{
    // NOTIFY-MODEMSTATE's CTS, DSR, RI and CD bits are the MS_* values.
    return server_.modemState & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
}

void TelnetCodec::SendSb(uint8_t command, const std::string& value, std::string& out)
{
    out += static_cast<char>(IAC);
    out += static_cast<char>(SB);
    out += static_cast<char>(COM_PORT);
    out += static_cast<char>(command);
    // The value is escaped, so a 0xFF in it, such as a baud rate byte, is not read as IAC.
    out += EncodeData(reinterpret_cast<const uint8_t*>(value.data()), value.size());
    out += static_cast<char>(IAC);
    out += static_cast<char>(SE);
    if (command < unanswered_.size())
        ++unanswered_[command];
}

void TelnetCodec::SendControl(uint8_t value, std::string& out)
{
    SendSb(comport::SET_CONTROL, std::string(1, static_cast<char>(value)), out);
}

void TelnetCodec::Configure(const LineSettingsBlock& block, std::string& out)
{
    // The block and the enabled levels are always recorded so SendDeferred can replay them; a line
    // the block does not enable keeps its earlier wanted level.
    block_ = block;
    haveBlock_ = true;
    if (block.rtsEnable)
        rts_ = 1;
    if (block.dtrEnable)
        dtr_ = 1;
    if (!ComPortAgreed())
        return;
    const uint32_t baud = block.baudRate;
    // Four bytes, highest first: 115200 is 00 01 C2 00.
    SendSb(comport::SET_BAUDRATE,
        std::string { static_cast<char>(baud >> 24), static_cast<char>(baud >> 16), static_cast<char>(baud >> 8), static_cast<char>(baud) },
        out);
    SendSb(comport::SET_DATASIZE, std::string(1, static_cast<char>(block.byteSize)), out);
    SendSb(comport::SET_PARITY, std::string(1, static_cast<char>(ParityCode(block.parity))), out);
    SendSb(comport::SET_STOPSIZE, std::string(1, static_cast<char>(StopCode(block.stopBits))), out);
    // Hardware flow wins when both CTS flow and XON/XOFF are set.
    SendControl(block.outxCtsFlow ? comport::FLOW_HARDWARE : block.outX ? comport::FLOW_XONXOFF : comport::FLOW_NONE, out);
    // As on a local port, the block raises the lines it enables and leaves
    // the others as they are.
    if (block.dtrEnable)
        SendControl(comport::DTR_ON, out);
    if (block.rtsEnable)
        SendControl(comport::RTS_ON, out);
}

void TelnetCodec::SetRts(bool on, std::string& out)
{
    // Recorded even before agreement so SendDeferred can send the level later.
    rts_ = on;
    if (ComPortAgreed())
        SendControl(on ? comport::RTS_ON : comport::RTS_OFF, out);
}

void TelnetCodec::SetDtr(bool on, std::string& out)
{
    dtr_ = on;
    if (ComPortAgreed())
        SendControl(on ? comport::DTR_ON : comport::DTR_OFF, out);
}

void TelnetCodec::Purge(uint8_t what, std::string& out)
{
    // Before agreement a purge is neither sent nor kept.
    if (ComPortAgreed())
        SendSb(comport::PURGE_DATA, std::string(1, static_cast<char>(what)), out);
}

void TelnetCodec::SendDeferred(std::string& out)
{
    // Runs at most once per codec, even if the option is agreed again.
    if (deferredSent_)
        return;
    deferredSent_ = true;
    // Ask to hear CTS, DSR, RI and CD changes.
    SendSb(comport::SET_MODEMSTATE_MASK, std::string(1, static_cast<char>(MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON)), out);
    SendSb(comport::SIGNATURE, std::string(), out);
    // The copy clears its enables so Configure sends no line commands of its own; the wanted
    // levels follow, DTR then RTS, each only if it was ever set (-1 sends nothing).
    const int rts = rts_, dtr = dtr_;
    if (haveBlock_) {
        LineSettingsBlock b = block_;
        b.rtsEnable = b.dtrEnable = false;  // the levels wanted now follow
        Configure(b, out);
    }
    if (dtr >= 0)
        SendControl(dtr ? comport::DTR_ON : comport::DTR_OFF, out);
    if (rts >= 0)
        SendControl(rts ? comport::RTS_ON : comport::RTS_OFF, out);
    rts_ = rts;
    dtr_ = dtr;
}

} // namespace velmora::serial::net
