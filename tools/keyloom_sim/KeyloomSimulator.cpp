/*
 * Emulates a Keyloom AT device on the master end of a pseudo-terminal. Run polls the line, Feed
 * appends incoming bytes to a buffer that Parse cuts into commands from a fixed table, and Handle
 * updates the kept blocks and queues replies with a due time that TakeDue later writes back. Fault
 * options can make a reply wrong, late, short or absent, or make the device fall silent or vanish
 * at a chosen receipt of a command. The blocks are loaded from the setup file at construction and
 * saved on store, factory reset and shutdown; mutex_ guards the parser state that the accessors
 * read from other threads.
 */
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/KeyloomCommands.h"
#include "wedge_setup/core/SetupFile.h"

#include "common/files/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace velmora::keyloom::sim {

namespace {

// A command is recognised once its name and exactly `payload` more bytes have arrived; only the
// block writes carry a payload.
struct CommandSpec {
    std::string name;
    int payload;  // bytes that follow the name
};

// The setup utility's commands and the terminal's Keyloom AT buttons.
const std::vector<CommandSpec>& Commands()
{
    // Built once on first use; besides the fixed names it adds a send and a receive command per
    // parsing group, the receive carrying a parsing block.
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> t = {
            {cmd::EchoOff, 0}, {cmd::EchoOn, 0}, {cmd::SendParameters, 0}, {cmd::ReceiveParameters, ParameterBlock::Size},
            {cmd::DetectedSettings, 0}, {cmd::ApplyBaud, 0}, {cmd::Store, 0}, {cmd::SetupRead, 0},
            {cmd::SetupFinish, 0}, {cmd::Version, 0}, {cmd::Acknowledge, 0}, {cmd::Write, 0},
            {cmd::FactoryReset, 0}, {cmd::Product, 0}, {cmd::Model, 0}, {cmd::FirmwareVersion, 0},
            {cmd::FirmwareDate, 0}, {cmd::SerialNumber, 0},
            {"<*", 0}, {"<L", 0}, {"<D", 0}, {"<H", 0}, {"<$232Test", 0},
        };
        for (int group = 0; group < ParsingGroupCount; ++group) {
            t.push_back({cmd::SendParsing(group), 0});
            t.push_back({cmd::ReceiveParsing(group), ParsingBlock::Size});
        }
        return t;
    }();
    return table;
}

// An incomplete command is given up after this much silence.
constexpr auto StaleAfter = std::chrono::milliseconds(300);

std::string Bytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace

const std::vector<std::string>& CommandNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& c : Commands())
            n.push_back(c.name);
        return n;
    }();
    return names;
}

bool ParseFaultTrigger(const std::string& text, FaultTrigger& trigger)
{
    // Splits at the last '@'; without one the whole text is the name and the occurrence stays 1.
    // The count must be 1 to 6 digits, which keeps stoi within int, and at least 1, so "<$:PS@2"
    // gives 2 while "<$:PS@", "<$:PS@0" and a name outside the table are refused.
    const size_t at = text.rfind('@');
    const std::string name = text.substr(0, at);
    int occurrence = 1;
    if (at != std::string::npos) {
        const std::string count = text.substr(at + 1);
        if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos)
            return false;
        occurrence = std::stoi(count);
        if (occurrence < 1)
            return false;
    }
    const auto& names = CommandNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        return false;
    trigger = {name, occurrence};
    return true;
}

bool ParseDetectedRecords(const std::string& text, std::vector<DetectedRecord>& records)
{
    records.clear();
    // The loop runs once past the last comma, so an empty text or a trailing comma yields an empty
    // item that fails; "6:N:8:1,11:E:7:2" gives two records, the first {6,'N',8,1}.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        int baud = 0;
        char parity = 0;
        int data = 0;
        int stop = 0;
        // Numbers are range-checked to 0..255 before narrowing to uint8_t; parity is read as one
        // character.
        if (std::sscanf(item.c_str(), "%d:%c:%d:%d", &baud, &parity, &data, &stop) != 4 || baud < 0 || baud > 255 ||
            data < 0 || data > 255 || stop < 0 || stop > 255)
            return false;
        records.push_back({static_cast<uint8_t>(baud), static_cast<uint8_t>(parity), static_cast<uint8_t>(data), static_cast<uint8_t>(stop)});
        start = end + 1;
    }
    return true;
}

KeyloomSimulator::KeyloomSimulator(Options options) : options_(std::move(options)), blocks_(SetupBlocks::FactoryDefaults())
{
    LoadFile();
}

KeyloomSimulator::~KeyloomSimulator()
{
    Shutdown();
}

void KeyloomSimulator::Shutdown()
{
    // The destructor calls this again after an owner's explicit call; the flag keeps the file from
    // being saved twice.
    if (shutDown_)
        return;
    shutDown_ = true;
    Stop();
    SaveFile();
}

void KeyloomSimulator::Start(int masterFd, std::function<void()> hangUp)
{
    // Any earlier serving thread is joined first, so at most one serves; hangUp runs only when Run
    // returns true, i.e. the device vanished, not when Stop ended it.
    Stop();
    stop_ = false;
    thread_ = std::thread([this, masterFd, hangUp = std::move(hangUp)] {
        if (Run(masterFd, stop_) && hangUp)
            hangUp();
    });
}

void KeyloomSimulator::Stop()
{
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
}

bool KeyloomSimulator::Vanished() const
{
    std::lock_guard lock(mutex_);
    return vanished_;
}

bool KeyloomSimulator::Run(int masterFd, const std::atomic<bool>& stop)
{
    {
        // A device that comes back starts on its new line afresh.
        std::lock_guard lock(mutex_);
        // Only the line state is reset: blocks, read counters, transcript and fault receipts carry
        // over to the new line.
        vanished_ = false;
        buffer_.clear();
        pending_.clear();
    }
    std::string out;
    while (!stop.load()) {
        pollfd p{masterFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 2);
        if (ready > 0 && (p.revents & POLLIN)) {
            char chunk[4096];
            const ssize_t n = ::read(masterFd, chunk, sizeof chunk);
            if (n > 0)
                Feed(std::string(chunk, static_cast<size_t>(n)));
        } else if (ready > 0) {
            // No one has the line open: nothing to read until someone does.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        {
            std::lock_guard lock(mutex_);
            // A partial command left StaleAfter without new bytes is parsed as stale, so its first
            // byte is dropped and the rest reparsed.
            if (!buffer_.empty() && Clock::now() - lastInput_ > StaleAfter)
                Parse(true);
        }
        // Vanishing ends the loop before any due reply is written; Handle has already emptied the
        // queue.
        if (Vanished())
            return true;
        out += TakeDue();
        while (!out.empty()) {
            const ssize_t n = ::write(masterFd, out.data(), out.size());
            if (n > 0) {
                out.erase(0, static_cast<size_t>(n));
            } else {
                // A short or would-block write keeps the rest in `out` for the next round; any
                // other error discards the unsent bytes.
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    out.clear();
                break;  // try again after the next poll
            }
        }
    }
    return false;
}

void KeyloomSimulator::Feed(const std::string& input)
{
    std::lock_guard lock(mutex_);
    raw_ += input;
    buffer_ += input;
    lastInput_ = Clock::now();
    Parse(false);
}

void KeyloomSimulator::Parse(bool stale)
{
    while (!buffer_.empty()) {
        const CommandSpec* match = nullptr;
        bool waiting = false;
        // Only a '<' can begin a command. A name present with its whole payload is a match; a name
        // still missing payload bytes, or a name the buffer is a prefix of, means more input may
        // complete it.
        if (buffer_[0] == '<') {
            for (const auto& c : Commands()) {
                const std::string& name = c.name;
                if (buffer_.compare(0, name.size(), name) == 0) {
                    if (buffer_.size() >= name.size() + static_cast<size_t>(c.payload))
                        match = &c;
                    else
                        waiting = true;
                } else if (name.compare(0, buffer_.size(), buffer_) == 0) {
                    waiting = true;
                }
            }
        }
        if (match) {
            // Each matched command is cut off and handled before the loop looks further, so
            // several commands in one read are handled in order.
            const size_t length = match->name.size() + static_cast<size_t>(match->payload);
            const std::string command = buffer_.substr(0, length);
            buffer_.erase(0, length);
            Handle(command);
            if (vanished_) {
                buffer_.clear();  // what followed never reached a device
                return;
            }
            continue;
        }
        if (waiting && !stale)
            return;
        char junk[8];
        // An unusable byte is logged as '?' plus two hex digits and dropped; e.g. a stale "<$"
        // loses '<' first, then '$', no longer a possible command start, on the next pass.
        std::snprintf(junk, sizeof junk, "?%02x", static_cast<unsigned char>(buffer_[0]));
        transcript_.push_back(junk);
        buffer_.erase(0, 1);
        stale = false;  // what follows the dropped byte gets its own chance
    }
}

void KeyloomSimulator::Reply(const std::string& bytes, int delayMs)
{
    // TakeDue releases only from the front, so a delayed reply also holds back every reply queued
    // after it.
    pending_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), bytes});
}

std::string KeyloomSimulator::TakeDue()
{
    std::lock_guard lock(mutex_);
    std::string out;
    const auto now = Clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        out += pending_.front().bytes;
        pending_.pop_front();
    }
    return out;
}

bool KeyloomSimulator::Silent(Clock::time_point now) const
{
    return silent_ && now < silentUntil_;
}

// Runs with mutex_ held, called from Parse under Feed or under Run's stale check.
bool KeyloomSimulator::Handle(const std::string& command)
{
    const auto now = Clock::now();
    auto flip = [](std::string bytes, size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };

    // The command's name: a block write without its block.
    const bool writesParameters = command.rfind(cmd::ReceiveParameters, 0) == 0;
    const bool writesParsing = command.rfind(cmd::ReceiveParsingPrefix, 0) == 0;
    // Receipts are counted per name: a parameter write under the bare command, a parsing write
    // under its first six bytes, the prefix and group digit, so each group counts apart; the
    // transcript adds a size suffix.
    const std::string name = writesParameters ? std::string(cmd::ReceiveParameters) : writesParsing ? command.substr(0, 6) : command;
    transcript_.push_back(writesParameters ? name + "+128" : writesParsing ? name + "+112" : name);

    const int count = ++received_[name];
    // A trigger strikes only when the count equals its occurrence, so it fires once; silentAt
    // "<$:PS@2" fires on the second "<$:PS" and never after.
    auto strikes = [&](const FaultTrigger& trigger) { return trigger.Armed() && trigger.command == name && trigger.occurrence == count; };
    if (strikes(options_.vanishAt)) {
        vanished_ = true;
        pending_.clear();
        return true;
    }
    if (strikes(options_.silentAt)) {
        silent_ = true;
        silentUntil_ = options_.backAfterMs < 0 ? Clock::time_point::max() : now + std::chrono::milliseconds(options_.backAfterMs);
        pending_.clear();
    }
    // While silent, commands are still logged and counted but change nothing: block writes are not
    // stored and no reply is queued.
    if (Silent(now))
        return true;  // a hung device acts on nothing

    if (writesParameters) {
        // The block follows the 5-byte name; badEcho 0 flips the low bit of byte 64 of the echoed
        // block.
        std::copy(command.begin() + 5, command.end(), blocks_.Parameters.bytes.begin());
        std::string echo = command.substr(5);
        Reply(options_.badEcho == 0 ? flip(echo, 64) : echo);
        return true;
    }
    if (writesParsing) {
        // The group is the digit at offset 5 and the block follows it; badEcho of group+1 flips
        // byte 50 of that group's echo, so 1 corrupts group 0.
        const int group = command[5] - '0';
        std::copy(command.begin() + 6, command.end(), blocks_.Parsing[static_cast<size_t>(group)].bytes.begin());
        std::string echo = command.substr(6);
        Reply(options_.badEcho == group + 1 ? flip(echo, 50) : echo);
        return true;
    }

    if (command == cmd::Version) {
        std::string tail = options_.identityTail;
        // The tail is cut or padded with spaces to 5 bytes; Short sends the first 17 bytes and
        // WrongPrefix sets byte 6 to 'X'.
        tail.resize(5, ' ');
        std::string reply = std::string(link::IdentifyPrefix) + tail;
        switch (options_.identify) {
        case IdentifyMode::Normal: Reply(reply); break;
        case IdentifyMode::Silent: break;
        case IdentifyMode::Short: Reply(reply.substr(0, 17)); break;
        case IdentifyMode::WrongPrefix: reply[6] = 'X'; Reply(reply); break;
        }
    } else if (command == cmd::SendParameters) {
        std::string block = Bytes(blocks_.Parameters.bytes.data(), ParameterBlock::Size);
        // Only even-numbered reads (2nd, 4th, ...) since the last factory reset are faulted: Short
        // cuts the block to 100 bytes, Differ flips the low bit of byte 106.
        if (++parameterReads_ % 2 == 0) {
            if (options_.secondParameterRead == SecondReadFault::Short)
                block.resize(100);
            else if (options_.secondParameterRead == SecondReadFault::Differ)
                block = flip(block, 106);
        }
        Reply(block);
    } else if (command.rfind(cmd::SendParsingPrefix, 0) == 0) {
        const size_t group = static_cast<size_t>(command[5] - '0');
        std::string block = Bytes(blocks_.Parsing[group].bytes.data(), ParsingBlock::Size);
        // Counted per group, so each group's own second read is its first faulted one; Short keeps
        // 60 bytes, Differ flips byte 30.
        if (++parsingReads_[group] % 2 == 0) {
            if (options_.secondParsingRead == SecondReadFault::Short)
                block.resize(60);
            else if (options_.secondParsingRead == SecondReadFault::Differ)
                block = flip(block, 30);
        }
        Reply(block);
    } else if (command == cmd::DetectedSettings) {
        std::string records;
        // Each record goes out as 4 raw bytes; with none configured the command gets no answer.
        for (const auto& r : options_.detected)
            records += std::string{static_cast<char>(r.baudCode), static_cast<char>(r.parity), static_cast<char>(r.dataBits),
                                   static_cast<char>(r.stopBits)};
        if (!records.empty())
            Reply(records);
    } else if (command == cmd::Store) {
        SaveFile();
    } else if (command == cmd::Acknowledge) {
        // After a factory reset "<A" goes unanswered for resetBusyMs; with ackOnPoll 3, polls
        // after that are unanswered twice, the third is answered, and counting then stops.
        if (now < busyUntil_)
            return true;  // still resetting
        if (pollsSinceReset_ >= 0) {
            if (++pollsSinceReset_ < options_.ackOnPoll)
                return true;
            pollsSinceReset_ = -1;
        }
        Reply("~", options_.ackDelayMs);
    } else if (command == cmd::FactoryReset) {
        // Restores defaults, starts the busy window, restarts the counters that time the
        // second-read faults, and saves the defaults.
        blocks_ = SetupBlocks::FactoryDefaults();
        busyUntil_ = now + std::chrono::milliseconds(options_.resetBusyMs);
        pollsSinceReset_ = options_.ackOnPoll > 0 ? 0 : -1;
        parameterReads_ = 0;
        parsingReads_ = {};
        SaveFile();
    } else if (command == cmd::Product) {
        if (options_.productDescription)
            Reply(options_.product + "\r");
    } else if (command == cmd::Model) {
        Reply(options_.model + "\r");
    } else if (command == cmd::FirmwareVersion) {
        Reply(options_.firmwareVersion + "\r");
    } else if (command == cmd::FirmwareDate) {
        Reply(options_.firmwareDate + "\r");
    } else if (command == cmd::SerialNumber) {
        Reply(options_.serialNumber + "\r");
    } else if (command == "<*") {
        Reply("Keyloom AT keyboard wedge (simulated), Velmora Systems\r\n");
    } else if (command == "<L") {
        Reply("LEDs blinking\r\n");
    } else if (command == "<D") {
        Reply("RxD buffer: 0 bytes\r\n");
    } else if (command == "<$232Test") {
        Reply("RS-232 test: OK\r\n");
    } else if (command == "<H") {
        Reply("Commands: <* copyright, <V version, <L blink LEDs, <W warm start, <D RxD buffer, <$232Test line test, <H help\r\n");
    }
    // "<$:E0", "<$:E1", "<SR", "<SF", "<$:B" and "<W" expect no answer.
    return true;
}

std::vector<std::string> KeyloomSimulator::Transcript() const
{
    std::lock_guard lock(mutex_);
    return transcript_;
}

std::string KeyloomSimulator::RawInput() const
{
    std::lock_guard lock(mutex_);
    return raw_;
}

void KeyloomSimulator::ClearTranscript()
{
    std::lock_guard lock(mutex_);
    transcript_.clear();
    raw_.clear();
}

SetupBlocks KeyloomSimulator::Blocks() const
{
    std::lock_guard lock(mutex_);
    return blocks_;
}

void KeyloomSimulator::SetBlocks(const SetupBlocks& blocks)
{
    std::lock_guard lock(mutex_);
    blocks_ = blocks;
}

void KeyloomSimulator::LoadFile()
{
    if (options_.setupFile.empty())
        return;
    // Only a regular file, read no further than a setup file can be long:
    // a FIFO or a device given by mistake is refused instead of read.
    const files::ReadResult file = files::ReadFile(options_.setupFile, SetupFileSize);
    if (!file) {
        if (file.failure == files::FileFailure::System && file.errnum == ENOENT)
            return;  // a new device starts from its defaults
        // Any other read failure keeps the defaults and sets loadFailed_, which stops SaveFile
        // from ever writing that path.
        fileError_ = "cannot read the setup file " + file.Reason();
        loadFailed_ = true;
        return;
    }
    QString message;
    SetupBlocks blocks;
    if (!DecodeSetupFile(QByteArray::fromStdString(file.bytes), blocks, message)) {
        // Refused rather than overwritten at the first store.
        fileError_ = options_.setupFile + ": not a Keyloom AT setup file";
        loadFailed_ = true;
        return;
    }
    blocks_ = blocks;
}

void KeyloomSimulator::SaveFile()
{
    // A file that could not be read is never written over.
    if (options_.setupFile.empty() || loadFailed_)
        return;
    // From Handle this runs under mutex_; from Shutdown it runs after Stop has joined the serving
    // thread.
    const QByteArray image = EncodeSetupFile(blocks_);
    const files::FileResult saved = files::SaveFile(options_.setupFile, std::string_view(image.constData(), image.size()));
    if (!saved) {
        std::lock_guard lock(fileErrorMutex_);
        const std::string error = "cannot save the setup file " + saved.Reason();
        std::fprintf(stderr, "keyloom_sim: %s\n", error.c_str());
        // Each failure is printed, but fileError_ keeps only the first reason, whether from
        // loading or an earlier save.
        if (fileError_.empty())
            fileError_ = error;
    }
}

std::string KeyloomSimulator::FileError() const
{
    std::lock_guard lock(fileErrorMutex_);
    return fileError_;
}

} // namespace velmora::keyloom::sim
