// What a file transfer needs of the line: reads that wait at most a given
// time, writes that queue everything or fail, and a way to wait for room.
// The port's engine implements it for the program; the tests give scripted
// or pseudo-terminal channels. A read that times out is the protocols' clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::lorvex::transfer {

class TransferChannel {
public:
    virtual ~TransferChannel() = default;
    // Up to `max` bytes; waits at most `timeoutMs` for the first. 0 when none
    // came in time, -1 when the line is gone.
    virtual int Read(uint8_t* buffer, int max, int timeoutMs) = 0;
    // Queues all `length` bytes, waiting for room as needed; false when the
    // line is gone.
    virtual bool Write(const uint8_t* data, int length) = 0;
    // Waits until the written bytes have left for the line (or it is gone).
    virtual void Drain() = 0;
    // Waits `ms` milliseconds (pacing of raw sends).
    virtual void Pause(int ms) = 0;
};

// What a running transfer reports: the file it is at, bytes done of the
// file's total (-1 when the protocol does not tell it), blocks retried.
struct TransferProgress {
    std::string fileName;
    int64_t done = 0;
    int64_t total = -1;
    int retries = 0;
};

// Between a transfer and whoever started it: the cancel request (set from
// any thread) and the progress callback (called on the transfer's thread).
struct TransferControl {
    std::atomic<bool> cancel{false};
    std::function<void(const TransferProgress&)> progress;

    void Report(const TransferProgress& p) const
    {
        if (progress)
            progress(p);
    }
};

enum class TransferStatus { Done, Cancelled, PeerCancelled, TimedOut, TooManyRetries, LineLost, FileError, ProtocolError };

struct TransferResult {
    TransferStatus status = TransferStatus::Done;
    std::string fileName;  // the (last) file, as sent or stored
    int64_t bytes = 0;     // bytes of all files completed
    int files = 0;         // files completed
    std::string message;   // why it failed, for the screen
};

} // namespace velmora::lorvex::transfer
