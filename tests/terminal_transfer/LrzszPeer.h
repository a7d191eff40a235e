// The far end of the transfer tests: lrzsz's programs (sx, sb, rx, rb) on a
// pseudo-terminal of their own, joined to the terminal's pseudo-terminal by a
// relay that can slow the line down and damage one byte on purpose.
#pragma once

#include "tests/support/TestSupport.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::lorvex::transfer::testing {

// Two pseudo-terminals and a relay thread between their masters. The
// terminal opens TerminalDevice(), the lrzsz program PeerDevice().
class RelayedLine {
public:
    enum class Direction { ToTerminal, ToPeer };

    RelayedLine();
    ~RelayedLine();
    RelayedLine(const RelayedLine&) = delete;
    RelayedLine& operator=(const RelayedLine&) = delete;

    const std::string& TerminalDevice() const { return terminal_.SlavePath(); }
    const std::string& PeerDevice() const { return peer_.SlavePath(); }
    // Inverts one bit of the byte at `offset` (counted from the first byte
    // relayed that way), once. Call before the transfer starts.
    void DamageOnce(Direction direction, size_t offset);
    // At most this many bytes per second each way (0: as fast as it goes).
    void LimitRate(int bytesPerSecond) { rate_ = bytesPerSecond; }
    // Whether the damage happened.
    bool Damaged() const { return damaged_; }

private:
    void Run();
    bool Forward(int from, int to, Direction direction);

    velmora::testing::PtyPair terminal_;
    velmora::testing::PtyPair peer_;
    int stopFd_ = -1;
    std::atomic<int> rate_{0};
    std::optional<Direction> damageDirection_;
    size_t damageOffset_ = 0;
    size_t relayed_[2] = {0, 0};
    std::atomic<bool> damaged_{false};
    std::thread thread_;
};

// One lrzsz program run with the peer device as its standard input and
// output, in `folder`, its messages in a log.
class LrzszProgram {
public:
    // Fails the current test with a message naming the package when the
    // program is missing.
    static bool Available(const std::string& program);

    LrzszProgram(const std::vector<std::string>& command, const std::string& device, const std::string& folder);
    ~LrzszProgram();
    LrzszProgram(const LrzszProgram&) = delete;
    LrzszProgram& operator=(const LrzszProgram&) = delete;

    // The exit status, or nullopt when it still runs after `timeoutMs`.
    std::optional<int> Wait(int timeoutMs);
    std::string Log() const;

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::string log_;
};

} // namespace velmora::lorvex::transfer::testing
