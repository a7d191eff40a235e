// What the simulated devices share: their end of a line (a raw
// pseudo-terminal), their COMn entry in the port map, and option values
// checked with a message that names the option, the value and what it takes.
#pragma once

#include "common/serial/PortMap.h"

#include <string>

namespace velmora::sim {

// The program's name at the start of its messages ("keyloom_sim").
void SetProgramName(const char* name);

// "<program>: Invalid <what> '<value>' (<allowed>)" on stderr, exit 2.
[[noreturn]] void Invalid(const std::string& what, const std::string& value, const std::string& allowed);
// A whole number in [low, high], else Invalid.
long Number(const std::string& what, const std::string& text, long low, long high);

// The device's end of a line: a raw pseudo-terminal. Our own slave
// descriptor stays open, so the line does not hang up between the clients'
// opens.
struct SimLine {
    int master = -1;
    int slave = -1;
    std::string name;
};

bool OpenLine(SimLine& line);
// Closing the master hangs the line up; its device node goes with it.
void CloseLine(SimLine& line);
// "<pty path> COMn" (or the path alone) on stdout, flushed.
void Announce(const SimLine& line, int com);

// The simulator's COMn entry in the port map. An entry already there (a
// present device, or an unplugged adapter's saved number) is taken only
// when the user said so, and is then put back on release; an entry is
// removed only while it still names the simulator's own line.
class ComEntry {
public:
    // `replaceOption` names the option that allows taking an entry over
    // ("--replace-com"), for the refusal message; empty: never allowed.
    ComEntry(serial::PortMap& map, int com, bool replace, std::string replaceOption)
        : map_(map), com_(com), replace_(replace), replaceOption_(std::move(replaceOption))
    {
    }

    // Enters `line` as COMn; false (with a message) when refused or failed.
    bool Take(const std::string& line);
    void Release();

private:
    serial::PortMap& map_;
    int com_;
    bool replace_;
    std::string replaceOption_;
    std::string previous_;  // the entry found before Take, put back on Release
    std::string line_;      // the line entered, empty when none
};

} // namespace velmora::sim
