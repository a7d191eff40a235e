// Modem lines for devices that have none (pseudo-terminals). Data goes
// through the real device; RTS/DTR and the status lines live in a shared
// state a test reads and sets. Installed with SetDefaultPlatform().
#pragma once

#include "common/serial/SerialPlatform.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::serial {

struct ModemLines {
    std::atomic<bool> rts{false};
    std::atomic<bool> dtr{false};
    std::atomic<uint32_t> status{0};  // MS_* bits the device reports
    // Every change of RTS/DTR in order: "RTS1", "DTR0", ...
    std::vector<std::string> History() const;
    void Record(const std::string& change);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> history_;
};

class FakeModemPlatform : public SerialPlatform {
public:
    explicit FakeModemPlatform(std::shared_ptr<SerialPlatform> real);
    std::unique_ptr<SerialDevice> Open(int portNumber) override;
    // The lines of COMn (created on first use; kept across opens).
    std::shared_ptr<ModemLines> Lines(int portNumber);

private:
    std::shared_ptr<SerialPlatform> real_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<ModemLines>> lines_;
};

// Installs the fake modem lines over the default platform (real
// pseudo-terminals below) for the lifetime of the object.
class FakeModemScope {
public:
    FakeModemScope() : old_(DefaultPlatform())
    {
        fake_ = std::make_shared<FakeModemPlatform>(old_);
        SetDefaultPlatform(fake_);
    }
    ~FakeModemScope() { SetDefaultPlatform(old_); }
    FakeModemScope(const FakeModemScope&) = delete;
    FakeModemScope& operator=(const FakeModemScope&) = delete;
    FakeModemPlatform& Platform() { return *fake_; }

private:
    std::shared_ptr<SerialPlatform> old_;
    std::shared_ptr<FakeModemPlatform> fake_;
};

} // namespace velmora::serial
