// A simulated Keyloom AT on the master side of a pseudo-terminal: answers the
// setup utility's command table and the terminal's Keyloom AT buttons, keeps
// its blocks, and can inject the faults a real line or device shows.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::keyloom::sim {

struct DetectedRecord {
    uint8_t baudCode = 6;
    uint8_t parity = 'N';
    uint8_t dataBits = 8;
    uint8_t stopBits = 1;
};

enum class IdentifyMode { Normal, Silent, Short, WrongPrefix };
enum class SecondReadFault { None, Short, Differ };
// Which written block comes back wrong: -1 none, 0 the parameter block,
// 1 to 3 the parsing block of that group.
using EchoFaultBlock = int;

// The moment a fault strikes: the `occurrence`-th time (1 = the first) the
// device receives `command` (a name of its command table, "<$:PS", "<$:RR1";
// a block write counts once its block has arrived). Strikes once.
struct FaultTrigger {
    std::string command;
    int occurrence = 1;
    bool Armed() const { return !command.empty(); }
};

// The device's command names, as FaultTrigger takes them.
const std::vector<std::string>& CommandNames();
// Parses "<$:PS" or "<$:PS@2" (the second time); false on an unknown
// command or a bad count.
bool ParseFaultTrigger(const std::string& text, FaultTrigger& trigger);

struct Options {
    IdentifyMode identify = IdentifyMode::Normal;
    std::string identityTail = "V1.04";   // the 5 bytes after "\rKLOM-AT-00, "
    SecondReadFault secondParameterRead = SecondReadFault::None;
    SecondReadFault secondParsingRead = SecondReadFault::None;
    EchoFaultBlock badEcho = -1;
    bool productDescription = true;
    std::string product = "Keyloom AT RS-232 Keyboard Wedge";
    std::string model = "KLOM-AT";
    std::string firmwareVersion = " 1.04 ";
    std::string firmwareDate = "Mar 18 2024";
    std::string serialNumber = "KA00123 ";
    int ackDelayMs = 0;            // late acknowledge
    int resetBusyMs = 3000;        // "<A" goes unanswered this long after "<Z"
    int ackOnPoll = 0;             // > 0: after "<Z" only this poll is answered
    std::vector<DetectedRecord> detected;  // answer to "<$:C"
    std::string setupFile;         // blocks kept here between runs
    // The device goes away (unplugged, powered off) on receiving this
    // command: it answers nothing more and the serving loop ends, so that
    // its owner closes the line (the other end then sees a hang-up).
    FaultTrigger vanishAt;
    // The device falls silent on receiving this command: it reads on but
    // answers nothing, replies already due included.
    FaultTrigger silentAt;
    // A silent device answers again after this long; -1 never.
    int backAfterMs = -1;
};

class KeyloomSimulator {
public:
    explicit KeyloomSimulator(Options options = {});
    ~KeyloomSimulator();
    KeyloomSimulator(const KeyloomSimulator&) = delete;
    KeyloomSimulator& operator=(const KeyloomSimulator&) = delete;

    // Serves the line on `masterFd` from a thread until Stop. When the
    // device vanishes, the thread calls `hangUp`, which closes the line.
    void Start(int masterFd, std::function<void()> hangUp = {});
    void Stop();
    // Serves on the calling thread until `stop` becomes true or the device
    // vanishes; true when it vanished (the caller then closes the line; the
    // device keeps its blocks and can serve a new line later).
    bool Run(int masterFd, const std::atomic<bool>& stop);
    bool Vanished() const;
    // Why the setup file (Options::setupFile) could not be read at start
    // or saved since; empty when all went well. A missing file is no
    // failure: the device starts from its defaults.
    std::string FileError() const;
    // Stops serving and saves the setup file for the last time (what the
    // destructor does, for an owner that wants FileError() afterwards).
    void Shutdown();

    // Commands received so far, in order ("<SR", "<$:PR+128", ...); bytes
    // that form no command appear as "?" and their hex value.
    std::vector<std::string> Transcript() const;
    // Every byte received so far.
    std::string RawInput() const;
    void ClearTranscript();
    SetupBlocks Blocks() const;
    void SetBlocks(const SetupBlocks& blocks);

    // One step of the device for the bytes `input`; returns what it answers
    // at once (delayed answers are queued). Used by the serving loop.
    void Feed(const std::string& input);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::string bytes;
    };

    void Parse(bool stale);
    bool Handle(const std::string& command);
    bool Silent(Clock::time_point now) const;
    void Reply(const std::string& bytes, int delayMs = 0);
    std::string TakeDue();
    void SaveFile();
    void LoadFile();

    Options options_;
    mutable std::mutex mutex_;
    mutable std::mutex fileErrorMutex_;
    std::string fileError_;
    bool shutDown_ = false;
    bool loadFailed_ = false;
    SetupBlocks blocks_;
    std::string buffer_;
    Clock::time_point lastInput_;
    std::deque<Pending> pending_;
    std::vector<std::string> transcript_;
    std::string raw_;
    int parameterReads_ = 0;
    std::array<int, 3> parsingReads_{};
    Clock::time_point busyUntil_{};
    int pollsSinceReset_ = -1;
    std::map<std::string, int> received_;  // receipts per command name
    bool vanished_ = false;
    bool silent_ = false;
    Clock::time_point silentUntil_{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// Parses "6:N:8:1,11:E:7:2" into records; false on a malformed list.
bool ParseDetectedRecords(const std::string& text, std::vector<DetectedRecord>& records);

} // namespace velmora::keyloom::sim
