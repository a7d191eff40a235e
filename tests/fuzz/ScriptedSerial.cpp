/*
 * Fakes a Keyloom AT device that the scripted platform opens on any port. Bytes the link writes
 * collect in an inbox and are split into complete commands. Each command draws one reply from the
 * shared ReplyScript, and the reply is queued for reads. A self-pipe gives the link a descriptor
 * to poll: it holds one byte while replies wait, and its write end is closed when the device hangs
 * up. The device's read, write and queue methods, and the platform's SetScript and Sent, all take
 * the shared state's mutex.
 */
#include "tests/fuzz/ScriptedSerial.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/KeyloomCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::fuzzing {

namespace cmd = velmora::keyloom::cmd;

namespace {

// These sizes set how many payload bytes follow a receive command and how long Natural's block
// replies are.
constexpr size_t ParameterBlockSize = 128;
constexpr size_t ParsingBlockSize = 112;

// A block the fake device holds: the same bytes at every reading.
std::string Block(size_t size)
{
    std::string block(size, '\0');
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return block;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // If text is shorter than prefix, compare sees only the shorter tail and returns nonzero, so
    // the result is false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Commands without a block after them.
const std::vector<std::string>& PlainCommands()
{
    // Answer takes the longest entry matching the inbox, so commands sharing a prefix resolve to
    // the longer one.
    static const std::vector<std::string> names = {
        cmd::EchoOff, cmd::EchoOn, cmd::Version, cmd::Acknowledge, cmd::SetupRead, cmd::SetupFinish,
        cmd::SendParameters, cmd::DetectedSettings, cmd::ApplyBaud, cmd::Store, cmd::Write, cmd::FactoryReset,
        cmd::Product, cmd::Model, cmd::FirmwareVersion, cmd::FirmwareDate, cmd::SerialNumber,
        cmd::SendParsing(0), cmd::SendParsing(1), cmd::SendParsing(2),
    };
    return names;
}

std::string Natural(const std::string& command, const std::string& payload)
{
    // An echo takes precedence over every command-specific answer.
    if (!payload.empty())
        return payload;  // the echo of a written block
    if (command == cmd::SendParameters)
        return Block(ParameterBlockSize);
    if (StartsWith(command, cmd::SendParsingPrefix))
        return Block(ParsingBlockSize);
    if (command == cmd::Acknowledge)
        return "~";
    if (command == cmd::Version)
        return std::string(velmora::keyloom::link::IdentifyPrefix) + "V1.04";
    // Four bytes built from the listed values.
    if (command == cmd::DetectedSettings)
        return std::string{6, 'N', 8, 1};
    if (StartsWith(command, "<#"))
        return "KLOM-AT\r";
    return {};
}

class ScriptedDevice : public velmora::serial::SerialDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<ScriptedPlatform::State> state) : state_(std::move(state))
    {
        // On failure both ends stay -1: PollFd returns -1 and UpdateSignal never writes.
        if (::pipe2(signal_, O_CLOEXEC | O_NONBLOCK) != 0)
            signal_[0] = signal_[1] = -1;
    }
    ~ScriptedDevice() override
    {
        for (int fd : signal_)
            if (fd >= 0)
                ::close(fd);
    }

    bool Configure(const velmora::serial::LineSettingsBlock&) override { return true; }
    int InQueue() override
    {
        std::lock_guard lock(state_->mutex);
        // -1 marks the hang-up, as ReadSome and WriteSome also report.
        return hungUp_ ? -1 : static_cast<int>(readable_.size());
    }
    int OutQueue() override { return 0; }
    ssize_t ReadSome(void* buffer, size_t max) override
    {
        std::lock_guard lock(state_->mutex);
        if (hungUp_)
            return -1;
        // A short buffer takes only the front of the queue; the rest stays for the next read.
        const size_t n = std::min(max, readable_.size());
        std::memcpy(buffer, readable_.data(), n);
        readable_.erase(0, n);
        UpdateSignal();
        return static_cast<ssize_t>(n);
    }
    ssize_t WriteSome(const void* data, size_t length) override
    {
        std::lock_guard lock(state_->mutex);
        if (hungUp_)
            return -1;
        // The write is recorded both for parsing and in the shared log Sent returns, then answered
        // under the same lock.
        inbox_.append(static_cast<const char*>(data), length);
        state_->sent.append(static_cast<const char*>(data), length);
        Answer();
        return static_cast<ssize_t>(length);
    }
    int PollFd() const override { return signal_[0]; }
    bool SetRts(bool) override { return true; }
    bool SetDtr(bool) override { return true; }
    uint32_t ModemStatus() override { return 0; }

private:
    // The poll descriptor is readable while bytes wait, and reports a
    // hang-up once the device is gone (the pipe's writing end closed).
    void UpdateSignal()
    {
        // signalled_ keeps at most one byte in the pipe; a failed write leaves it false, so the
        // next update tries again.
        if (!readable_.empty() && !signalled_ && signal_[1] >= 0) {
            const char one = 1;
            signalled_ = ::write(signal_[1], &one, 1) == 1;
        } else if (readable_.empty() && signalled_) {
            char one = 0;
            signalled_ = ::read(signal_[0], &one, 1) != 1;
        }
    }

    void HangUp()
    {
        hungUp_ = true;
        readable_.clear();
        // Only the write end closes, so the poll descriptor stays valid and reports the hang-up.
        if (signal_[1] >= 0) {
            ::close(signal_[1]);
            signal_[1] = -1;
        }
    }

    // Splits what arrived into commands and answers each complete one.
    void Answer()
    {
        while (!inbox_.empty() && !hungUp_) {
            // Bytes before a '<' cannot start a command and are dropped.
            if (inbox_[0] != '<') {
                inbox_.erase(0, 1);
                continue;
            }
            std::string name;
            size_t length = 0;
            if (StartsWith(inbox_, cmd::ReceiveParameters)) {
                name = cmd::ReceiveParameters;
                length = name.size() + ParameterBlockSize;
            } else if (StartsWith(inbox_, cmd::ReceiveParsingPrefix)) {
                // The parsing command's name is six bytes; wait until all of them are here.
                if (inbox_.size() < 6)
                    return;
                name = inbox_.substr(0, 6);
                length = name.size() + ParsingBlockSize;
            } else {
                bool partial = false;
                for (const auto& c : PlainCommands()) {
                    // A match needs the whole command present; an inbox that is a strict prefix of
                    // a longer command means more is coming.
                    if (StartsWith(inbox_, c) && c.size() > name.size())
                        name = c;
                    else if (inbox_.size() < c.size() && StartsWith(c, inbox_))
                        partial = true;
                }
                if (name.empty()) {
                    if (partial)
                        return;  // the rest is on its way
                    // Nothing matches or could match: drop this '<' and resynchronise on the next
                    // one.
                    inbox_.erase(0, 1);
                    continue;
                }
                length = name.size();
            }
            // Example: ReceiveParameters waits for its name plus 128 block bytes before answering.
            if (inbox_.size() < length)
                return;
            const std::string payload = inbox_.substr(name.size(), length - name.size());
            inbox_.erase(0, length);
            bool hangUp = false;
            // Each complete command consumes one script entry.
            const std::string reply = state_->script.Next(name, payload, hangUp);
            if (hangUp) {
                HangUp();
                return;
            }
            readable_ += reply;
            UpdateSignal();
        }
    }

    std::shared_ptr<ScriptedPlatform::State> state_;
    int signal_[2] = {-1, -1};
    bool signalled_ = false;
    bool hungUp_ = false;
    std::string inbox_;
    std::string readable_;
};

} // namespace

std::string ReplyScript::Next(const std::string& command, const std::string& payload, bool& hangUp)
{
    // An exhausted script answers with nothing, i.e. silence.
    if (at_ >= size_)
        return {};
    const uint8_t mark = data_[at_++];
    if (mark == HangUpMark) {
        hangUp = true;
        return {};
    }
    if (mark == NaturalMark)
        return Natural(command, payload);
    // The mark is a length clamped to what is left: mark 5 with 3 bytes remaining gives a 3-byte
    // reply and ends the script.
    const size_t n = std::min<size_t>(mark, size_ - at_);
    std::string reply(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return reply;
}

void ScriptedPlatform::SetScript(const ReplyScript& script)
{
    std::lock_guard lock(state_->mutex);
    state_->script = script;
    // Clearing sent makes Sent report only this script's run.
    state_->sent.clear();
}

std::unique_ptr<velmora::serial::SerialDevice> ScriptedPlatform::Open(int)
{
    // Every device shares state_, so successive opens continue one script.
    return std::make_unique<ScriptedDevice>(state_);
}

std::string ScriptedPlatform::Sent() const
{
    std::lock_guard lock(state_->mutex);
    return state_->sent;
}

} // namespace velmora::fuzzing
