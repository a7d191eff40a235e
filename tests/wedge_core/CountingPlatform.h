// A serial layer that counts what its owner does with the real devices
// below it: how often it looks at a line (input-queue queries and reads)
// and how many bytes it took. A wait that spins instead of sleeping in
// poll() looks at the line thousands of times a second, whatever the
// machine's load; one that sleeps looks a few times per byte received.
#pragma once

#include "common/serial/SerialPlatform.h"

#include <atomic>
#include <memory>
#include <utility>

namespace velmora::keyloom::testing {

struct LineLooks {
    std::atomic<long> looks{0};
    std::atomic<long> bytes{0};
};

class CountingPlatform : public velmora::serial::SerialPlatform {
public:
    explicit CountingPlatform(std::shared_ptr<velmora::serial::SerialPlatform> real) : real_(std::move(real)) {}

    std::unique_ptr<velmora::serial::SerialDevice> Open(int portNumber) override
    {
        auto device = real_->Open(portNumber);
        if (!device)
            return nullptr;
        return std::make_unique<Device>(std::move(device), counts_);
    }
    long Looks() const { return counts_->looks; }
    long Bytes() const { return counts_->bytes; }

private:
    class Device : public velmora::serial::SerialDevice {
    public:
        Device(std::unique_ptr<velmora::serial::SerialDevice> real, std::shared_ptr<LineLooks> counts)
            : real_(std::move(real)), counts_(std::move(counts)) {}
        bool Configure(const velmora::serial::LineSettingsBlock& block) override { return real_->Configure(block); }
        int InQueue() override
        {
            ++counts_->looks;
            return real_->InQueue();
        }
        int OutQueue() override { return real_->OutQueue(); }
        ssize_t ReadSome(void* buffer, size_t max) override
        {
            ++counts_->looks;
            const ssize_t n = real_->ReadSome(buffer, max);
            if (n > 0)
                counts_->bytes += n;
            return n;
        }
        ssize_t WriteSome(const void* data, size_t length) override { return real_->WriteSome(data, length); }
        int PollFd() const override { return real_->PollFd(); }
        bool SetRts(bool on) override { return real_->SetRts(on); }
        bool SetDtr(bool on) override { return real_->SetDtr(on); }
        uint32_t ModemStatus() override { return real_->ModemStatus(); }

    private:
        std::unique_ptr<velmora::serial::SerialDevice> real_;
        std::shared_ptr<LineLooks> counts_;
    };

    std::shared_ptr<velmora::serial::SerialPlatform> real_;
    std::shared_ptr<LineLooks> counts_ = std::make_shared<LineLooks>();
};

} // namespace velmora::keyloom::testing
