// The line as the protocols read it: one byte at a time from a buffer, reads
// cut into short slices so a cancel request is seen at once, and the CAN
// rule (one CAN may be noise; two in a row end the transfer).
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <array>
#include <cstdint>

namespace velmora::lorvex::transfer {

class ProtocolLine {
public:
    // What a wait for a byte ended with.
    enum Outcome : int { TimedOut = -1, Cancelled = -2, Lost = -3 };

    ProtocolLine(TransferChannel& channel, const TransferControl& control) : channel_(channel), control_(control) {}

    // The next byte (0..255), or an Outcome.
    int ReadByte(int timeoutMs);
    // True when a second CAN follows within `waitMs` (the first was read);
    // another byte stays to be read.
    bool SecondCan(int waitMs);
    // Throws input away until the line has been quiet for `quietMs`.
    void Purge(int quietMs);
    bool Write(const uint8_t* data, int length) { return channel_.Write(data, length); }
    bool WriteByte(uint8_t byte) { return channel_.Write(&byte, 1); }
    // Eight CANs and as many backspaces (which erase them on a terminal
    // that shows them): every receiver and sender gives up on them.
    void SendCancel();
    bool CancelRequested() const { return control_.cancel.load(); }

private:
    static constexpr int SliceMs = 100;
    TransferChannel& channel_;
    const TransferControl& control_;
    std::array<uint8_t, 4096> buffer_{};
    int begin_ = 0;
    int end_ = 0;
    bool lost_ = false;
};

} // namespace velmora::lorvex::transfer
