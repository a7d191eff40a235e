/*
 * Gives protocol code one byte at a time from a channel through a local buffer. It waits in slices
 * of at most SliceMs, so a cancel request is seen between slices. Results below zero mean no byte:
 * Lost, Cancelled or TimedOut. Once lost, every later call after the buffer runs out returns Lost
 * without reading.
 */
#include "terminal/transfer/core/ProtocolLine.h"

#include "terminal/transfer/core/XModemBlock.h"

#include <algorithm>

namespace velmora::lorvex::transfer {

int ProtocolLine::ReadByte(int timeoutMs)
{
    if (begin_ < end_)
        return buffer_[static_cast<size_t>(begin_++)];
    if (lost_)
        return Lost;
    int left = std::max(timeoutMs, 0);
    // do-while, so a zero timeout still polls once.
    do {
        if (control_.cancel.load())
            return Cancelled;
        const int slice = std::min(left, SliceMs);
        // Takes all the buffer holds; the first byte is returned and the rest stay between begin_
        // and end_.
        const int n = channel_.Read(buffer_.data(), static_cast<int>(buffer_.size()), slice);
        if (n < 0) {
            lost_ = true;
            return Lost;
        }
        if (n > 0) {
            begin_ = 1;
            end_ = n;
            return buffer_[0];
        }
        left -= slice;
    } while (left > 0);
    return TimedOut;
}

bool ProtocolLine::SecondCan(int waitMs)
{
    const int c = ReadByte(waitMs);
    if (c == code::CAN)
        return true;
    // Anything else after a lone CAN is read again as it stands.
    if (c >= 0)
        --begin_;
    return false;
}

void ProtocolLine::Purge(int quietMs)
{
    // Drops the buffered bytes, then reads until nothing comes for quietMs, or the line is lost or
    // cancelled.
    begin_ = end_ = 0;
    while (ReadByte(quietMs) >= 0)
        begin_ = end_ = 0;
}

void ProtocolLine::SendCancel()
{
    static constexpr uint8_t cancel[] = {code::CAN, code::CAN, code::CAN, code::CAN, code::CAN, code::CAN, code::CAN, code::CAN,
                                         8, 8, 8, 8, 8, 8, 8, 8};
    channel_.Write(cancel, sizeof cancel);
    // Waits for the sequence to leave the transmit queue.
    channel_.Drain();
}

} // namespace velmora::lorvex::transfer
