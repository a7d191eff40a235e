/*
 * Gives each simulator its raw pseudo-terminal line, its checked numeric options and its COMn
 * entry in the port map, with every message prefixed by the program name set once at startup.
 * OpenLine fills a SimLine that Announce prints and CloseLine ends. ComEntry::Take enters that
 * line's path in the map, and Release undoes the entry only if nobody replaced it meanwhile.
 */
#include "tools/sim_common/SimLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace velmora::sim {

namespace {
// Used by every message until SetProgramName replaces it.
const char* programName = "simulator";
}

// Only the pointer is kept, so the string passed must outlive every later message.
void SetProgramName(const char* name)
{
    programName = name;
}

void Invalid(const std::string& what, const std::string& value, const std::string& allowed)
{
    std::fprintf(stderr, "%s: Invalid %s '%s' (%s)\n", programName, what.c_str(), value.c_str(), allowed.c_str());
    std::exit(2);
}

// Rejects empty text, trailing characters ("12x" leaves end on 'x'), values outside long (ERANGE)
// and values outside [low, high]; Invalid exits, so a return always lies in range.
long Number(const std::string& what, const std::string& text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno == ERANGE || v < low || v > high)
        Invalid(what, text, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

bool OpenLine(SimLine& line)
{
    // Receives the slave device path, which becomes the line's name that Announce prints.
    char name[256] = {};
    if (::openpty(&line.master, &line.slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "%s: openpty: %s\n", programName, std::strerror(errno));
        return false;
    }
    line.name = name;
    // Raw mode on the slave passes bytes through unchanged, with no echo or line editing; the
    // nonblocking master lets the simulator poll for data.
    termios tio{};
    ::tcgetattr(line.slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(line.slave, TCSANOW, &tio);
    ::fcntl(line.master, F_SETFL, ::fcntl(line.master, F_GETFL) | O_NONBLOCK);
    return true;
}

void CloseLine(SimLine& line)
{
    ::close(line.slave);
    ::close(line.master);
    // Back to -1 descriptors and an empty name, so a SimLine reads as unopened after closing.
    line = {};
}

void Announce(const SimLine& line, int com)
{
    // A COM number above zero is printed only when the simulator holds a port-map entry.
    if (com > 0)
        std::printf("%s COM%d\n", line.name.c_str(), com);
    else
        std::printf("%s\n", line.name.c_str());
    std::fflush(stdout);
}

bool ComEntry::Take(const std::string& line)
{
    // A COM number of zero or less means no entry is wanted, which counts as success.
    if (com_ <= 0)
        return true;
    const std::string current = map_.DevicePath(com_);
    if (!current.empty() && !replace_) {
        if (replaceOption_.empty())
            std::fprintf(stderr, "%s: COM%d is already in the port map (%s); choose another number\n", programName, com_,
                         current.c_str());
        else
            std::fprintf(stderr, "%s: COM%d is already in the port map (%s); %s takes it over\n", programName, com_,
                         current.c_str(), replaceOption_.c_str());
        return false;
    }
    // Kept even when empty, so Release knows whether to unlink or restore.
    previous_ = current;
    if (!map_.Link(com_, line)) {
        std::fprintf(stderr, "%s: cannot enter %s as COM%d in %s\n", programName, line.c_str(), com_,
                     map_.Paths().mapFolder.c_str());
        return false;
    }
    line_ = line;
    return true;
}

void ComEntry::Release()
{
    if (com_ <= 0 || line_.empty())
        return;
    // If someone else has relinked COMn since Take, their entry is left alone.
    if (map_.DevicePath(com_) == line_) {
        if (previous_.empty())
            map_.Unlink(com_);
        else
            map_.Link(com_, previous_);
    }
    line_.clear();
}

} // namespace velmora::sim
