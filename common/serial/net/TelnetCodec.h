// The client side of Telnet with the COM-PORT option (RFC 854, 1143, 2217)
// as a pure state machine: bytes from the server go in, serial data, line
// states and the bytes to send back come out. It does no I/O, so it can be
// driven byte by byte by tests and fuzzers and by the socket device alike.
#pragma once

#include "common/serial/SerialPlatform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::serial::net {

namespace telnet {
inline constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
inline constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, COM_PORT = 44;
} // namespace telnet

// COM-PORT commands from client to server; the server answers with the
// same code + 100.
namespace comport {
inline constexpr uint8_t SIGNATURE = 0, SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4,
                         SET_CONTROL = 5, NOTIFY_LINESTATE = 6, NOTIFY_MODEMSTATE = 7, FLOWCONTROL_SUSPEND = 8,
                         FLOWCONTROL_RESUME = 9, SET_LINESTATE_MASK = 10, SET_MODEMSTATE_MASK = 11, PURGE_DATA = 12;
inline constexpr uint8_t ServerOffset = 100;
// SET-CONTROL values.
inline constexpr uint8_t FLOW_NONE = 1, FLOW_XONXOFF = 2, FLOW_HARDWARE = 3, DTR_ON = 8, DTR_OFF = 9, RTS_ON = 11,
                         RTS_OFF = 12;
// PURGE-DATA values.
inline constexpr uint8_t PURGE_RECEIVE = 1, PURGE_TRANSMIT = 2, PURGE_BOTH = 3;
} // namespace comport

// What the server last said about the line (its replies, which may differ
// from what was asked: a server that cannot do 14400 answers with the rate
// it took). Zero until the server has answered.
struct ServerLineState {
    uint32_t baudRate = 0;
    uint8_t dataSize = 0;
    uint8_t parity = 0;
    uint8_t stopSize = 0;
    uint8_t lastControl = 0;
    uint8_t lineState = 0;
    uint8_t modemState = 0;
    bool modemStateKnown = false;
};

class TelnetCodec {
public:
    // With `comPort` false the codec still speaks Telnet but never asks for
    // the COM-PORT option (a plain Telnet server).
    explicit TelnetCodec(bool comPort = true);

    // The options the client offers and asks for, sent once after connecting.
    std::string Start();

    // Takes bytes from the server. Serial data (with IAC IAC made one 0xFF)
    // is appended to `data`; answers owed to the server go to `reply`.
    void Feed(const uint8_t* bytes, size_t length, std::string& data, std::string& reply);

    // The data bytes as they go on the wire: every 0xFF doubled.
    static std::string EncodeData(const uint8_t* bytes, size_t length);

    // Line settings and control lines. Until the server has agreed to the
    // COM-PORT option they are kept and sent the moment it does; a server
    // that refuses it gets none of them. Commands go to `out`.
    void Configure(const LineSettingsBlock& block, std::string& out);
    void SetRts(bool on, std::string& out);
    void SetDtr(bool on, std::string& out);
    void Purge(uint8_t what, std::string& out);

    bool ComPortAgreed() const;
    // True once the server has either agreed to or refused the COM-PORT option.
    bool ComPortSettled() const;
    // True once the server sent any COM-PORT subnegotiation: it took part in
    // the option, it did not merely accept the connection.
    bool HeardFromComPort() const { return heardComPort_; }
    // SET-* requests sent that the server has not answered yet.
    int UnansweredRequests() const;
    // Requests of one kind (a comport:: code) the server has not answered yet.
    int Unanswered(uint8_t command) const { return command < unanswered_.size() ? unanswered_[command] : 0; }

    // MS_* bits from the last NOTIFY-MODEMSTATE (they use the same bits).
    uint32_t ModemStatus() const;
    const ServerLineState& Server() const { return server_; }
    // The server's signature text, when it sent one.
    const std::string& Signature() const { return signature_; }

private:
    enum class Q : uint8_t { No, Yes, WantNo, WantYes };
    enum class State : uint8_t { Data, Iac, Option, SbData, SbIac };

    void Command(uint8_t verb, uint8_t option, std::string& reply);
    void AfterIac(uint8_t byte, std::string& data);
    void SubNegotiation(std::string& reply);
    bool WeWant(uint8_t option) const;
    bool HeMay(uint8_t option) const;
    void SendSb(uint8_t command, const std::string& value, std::string& out);
    void SendControl(uint8_t value, std::string& out);
    void SendDeferred(std::string& out);

    bool comPort_;
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::string sb_;          // option and value of the subnegotiation being read
    bool sbOverflow_ = false; // longer than any valid one: read to its end and drop it
    std::array<Q, 256> us_ {};
    std::array<Q, 256> him_ {};
    bool started_ = false;

    bool haveBlock_ = false;
    LineSettingsBlock block_;
    int rts_ = -1;  // wanted level, -1 when never set
    int dtr_ = -1;
    bool deferredSent_ = false;
    std::array<int, 13> unanswered_ {};

    ServerLineState server_;
    std::string signature_;
    bool heardComPort_ = false;
};

} // namespace velmora::serial::net
