/*
 * Wraps the devices of a real serial platform so that data passes straight through to them, while
 * RTS, DTR and the modem status come from a ModemLines object kept for each port number.
 * FakeModemPlatform::Open asks the real platform for a device and wraps it with that port's lines.
 * The lines outlive each device, so a reopen sees the earlier state and history.
 */
#include "tests/support/FakeModemPort.h"

namespace velmora::serial {

namespace {

class FakeModemDevice : public SerialDevice {
public:
    FakeModemDevice(std::unique_ptr<SerialDevice> real, std::shared_ptr<ModemLines> lines)
        : real_(std::move(real)), lines_(std::move(lines))
    {
    }

    bool Configure(const LineSettingsBlock& block) override
    {
        // The real device is configured first; then RTS and DTR are raised through SetRts/SetDtr
        // so that the history records them. The real device's result is returned.
        bool ok = real_->Configure(block);
        if (block.rtsEnable)
            SetRts(true);
        if (block.dtrEnable)
            SetDtr(true);
        return ok;
    }
    int InQueue() override { return real_->InQueue(); }
    int OutQueue() override { return real_->OutQueue(); }
    ssize_t ReadSome(void* buffer, size_t max) override { return real_->ReadSome(buffer, max); }
    ssize_t WriteSome(const void* data, size_t length) override { return real_->WriteSome(data, length); }
    int PollFd() const override { return real_->PollFd(); }
    bool SetRts(bool on) override
    {
        // A line change only updates the shared state and returns true; the real device below
        // never receives the call.
        lines_->rts = on;
        lines_->Record(on ? "RTS1" : "RTS0");
        return true;
    }
    bool SetDtr(bool on) override
    {
        lines_->dtr = on;
        lines_->Record(on ? "DTR1" : "DTR0");
        return true;
    }
    uint32_t ModemStatus() override { return lines_->status; }

private:
    std::unique_ptr<SerialDevice> real_;
    std::shared_ptr<ModemLines> lines_;
};

} // namespace

std::vector<std::string> ModemLines::History() const
{
    std::lock_guard lock(mutex_);
    return history_;
}

void ModemLines::Record(const std::string& change)
{
    std::lock_guard lock(mutex_);
    history_.push_back(change);
}

FakeModemPlatform::FakeModemPlatform(std::shared_ptr<SerialPlatform> real) : real_(std::move(real)) {}

std::unique_ptr<SerialDevice> FakeModemPlatform::Open(int portNumber)
{
    auto device = real_->Open(portNumber);
    if (!device)
        return nullptr;
    return std::make_unique<FakeModemDevice>(std::move(device), Lines(portNumber));
}

std::shared_ptr<ModemLines> FakeModemPlatform::Lines(int portNumber)
{
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty pointer for a new port number, which is filled on first use;
    // later calls return that same object.
    auto& l = lines_[portNumber];
    if (!l)
        l = std::make_shared<ModemLines>();
    return l;
}

} // namespace velmora::serial
