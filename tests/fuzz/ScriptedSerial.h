// A serial layer for fuzzing the device link: every port opens onto a fake
// Keyloom AT that answers each command the link sends with the next reply of
// a script taken from the fuzzer's bytes. A reply is a length byte and that
// many bytes, or one of the marks below; what is left when the script runs
// out is silence.
#pragma once

#include "common/serial/SerialPlatform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::fuzzing {

class ReplyScript {
public:
    // The natural answer: the echo of a written block, the block itself
    // (the same every time) for a block read, '~' for an acknowledge, the
    // identification reply, a line for the identity requests. It lets the
    // fuzzer get past one exchange to the next.
    static constexpr uint8_t NaturalMark = 0xFF;
    // The device goes away instead of answering: the line hangs up.
    static constexpr uint8_t HangUpMark = 0xFE;

    ReplyScript() = default;
    ReplyScript(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The answer to one complete command (`payload`: a written block). Sets
    // `hangUp` when the device goes away instead.
    std::string Next(const std::string& command, const std::string& payload, bool& hangUp);

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

// Opens a scripted device on every port; all of them answer from one script
// in turn, as one device moved from port to port would.
class ScriptedPlatform : public velmora::serial::SerialPlatform {
public:
    void SetScript(const ReplyScript& script);
    std::unique_ptr<velmora::serial::SerialDevice> Open(int portNumber) override;

    // The bytes the link sent since the last SetScript.
    std::string Sent() const;

    // Shared with the devices; one device is open at a time.
    struct State {
        std::mutex mutex;
        ReplyScript script;
        std::string sent;
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace velmora::fuzzing
