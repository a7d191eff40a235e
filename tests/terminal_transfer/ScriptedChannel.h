// A line without a port: the far end is a function that sees every write and
// queues its answer. A read with nothing queued is a time-out at once, so the
// protocols' time-outs cost no time here.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace velmora::lorvex::transfer::testing {

class ScriptedChannel : public TransferChannel {
public:
    using Peer = std::function<void(const std::vector<uint8_t>& written, std::deque<uint8_t>& answer)>;

    explicit ScriptedChannel(Peer peer = {}) : peer_(std::move(peer)) {}

    int Read(uint8_t* buffer, int max, int) override
    {
        ++reads_;
        if (gone_ && queued_.empty())
            return -1;
        const int n = std::min<int>(max, static_cast<int>(queued_.size()));
        for (int i = 0; i < n; ++i) {
            buffer[i] = queued_.front();
            queued_.pop_front();
        }
        if (n == 0)
            ++timeouts_;
        return n;
    }

    bool Write(const uint8_t* data, int length) override
    {
        std::vector<uint8_t> bytes(data, data + length);
        written_.insert(written_.end(), bytes.begin(), bytes.end());
        writes_.push_back(bytes);
        if (peer_)
            peer_(bytes, queued_);
        return !gone_;
    }

    void Drain() override {}
    void Pause(int ms) override { paused_ += ms; }

    void Queue(const std::vector<uint8_t>& bytes) { queued_.insert(queued_.end(), bytes.begin(), bytes.end()); }
    void Queue(uint8_t byte) { queued_.push_back(byte); }
    void SetGone() { gone_ = true; }

    const std::vector<uint8_t>& Written() const { return written_; }
    const std::vector<std::vector<uint8_t>>& Writes() const { return writes_; }
    int Timeouts() const { return timeouts_; }
    int Paused() const { return paused_; }

private:
    Peer peer_;
    std::deque<uint8_t> queued_;
    std::vector<uint8_t> written_;
    std::vector<std::vector<uint8_t>> writes_;
    int reads_ = 0;
    int timeouts_ = 0;
    int paused_ = 0;
    bool gone_ = false;
};

} // namespace velmora::lorvex::transfer::testing
