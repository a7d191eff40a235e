// keyloom_sim: a simulated Keyloom AT on a pseudo-terminal.
//
//   keyloom_sim --com 7            enters the line as COM7 in the port map,
//                                  prints "<pty path> COM7" and runs until
//                                  interrupted; the entry is removed on exit.
//                                  An existing COM7 entry is left alone (the
//                                  program refuses) unless --replace-com is
//                                  given; a replaced entry is put back on exit.
// Options (faults and settings) are listed by --help. A device that vanishes
// prints "vanished"; when it comes back it prints its new line as above.
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "common/serial/PortMap.h"
#include "tools/sim_common/SimLine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace velmora::keyloom::sim;
using velmora::sim::ComEntry;
using velmora::sim::Invalid;
using velmora::sim::Number;
using Line = velmora::sim::SimLine;
using velmora::sim::Announce;
using velmora::sim::CloseLine;
using velmora::sim::OpenLine;

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int)
{
    stopRequested = true;
}

void Usage(FILE* to)
{
    std::fputs(
        "usage: keyloom_sim [--com N] [options]\n"
        "  --com N                 enter the line as COMn in the port map (VELMORA_SERIAL_MAP or the default);\n"
        "                          refused when the map already has COMn\n"
        "  --replace-com           with --com: take COMn even when the map has it; the old entry is put\n"
        "                          back on exit\n"
        "  --file PATH             keep the device's blocks in this setup file between runs\n"
        "  --identify MODE         normal, silent, short (17 bytes) or wrong (prefix differs)\n"
        "  --identity-tail TEXT    the 5 bytes after the identification prefix (exactly 5 characters)\n"
        "  --second-read FAULT     param-short, param-differ, parsing-short or parsing-differ\n"
        "  --bad-echo BLOCK        param, group1, group2 or group3: echo that block wrongly\n"
        "  --no-product            no answer to the product description request\n"
        "  --ack-delay MS          answer the acknowledge request late\n"
        "  --reset-busy MS         not ready for this long after a factory reset (default 3000)\n"
        "  --ack-on-poll N         after a factory reset answer only the N-th acknowledge request\n"
        "  --detect LIST           detected input settings, e.g. 6:N:8:1,5:M:8:1,11:N:8:1\n"
        "  --vanish-at CMD[@N]     go away on receiving CMD (its N-th time; the first by default): the\n"
        "                          line hangs up and goes, the COM entry is removed, and without\n"
        "                          --back-after the program ends\n"
        "  --silent-at CMD[@N]     stop answering on receiving CMD (its N-th time). CMD is a device\n"
        "                          command: '<V', '<$:PS', '<$:RS1', '<$:PR', '<$:RR2', '<A', '<Z', '<#M'...\n"
        "  --back-after MS         come back this long after vanishing (a new line under the same COM\n"
        "                          number, blocks kept) or after falling silent (answering again)\n",
        to);
}

// One of a fixed set of words.
template <typename T>
T Choice(const std::string& what, const std::string& text, std::initializer_list<std::pair<const char*, T>> choices)
{
    std::string allowed;
    for (const auto& [name, value] : choices) {
        if (text == name)
            return value;
        allowed += (allowed.empty() ? "" : ", ") + std::string(name);
    }
    Invalid(what, text, "one of " + allowed);
}

FaultTrigger Trigger(const std::string& what, const std::string& text)
{
    FaultTrigger trigger;
    if (!ParseFaultTrigger(text, trigger)) {
        std::string names;
        for (const auto& name : CommandNames())
            names += (names.empty() ? "" : " ") + name;
        Invalid(what, text, "a device command, optionally followed by @N for its N-th time: " + names);
    }
    return trigger;
}

// Sleeps `ms`, or less when a stop is requested.
void SleepUnlessStopped(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv)
{
    velmora::sim::SetProgramName("keyloom_sim");
    Options options;
    int com = 0;
    bool replaceCom = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto need = [&]() {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "keyloom_sim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--com") {
            com = static_cast<int>(Number("COM number", need(), 1, 200));
        } else if (arg == "--replace-com") {
            replaceCom = true;
        } else if (arg == "--file") {
            options.setupFile = need();
        } else if (arg == "--identify") {
            options.identify = Choice<IdentifyMode>("identify mode", need(),
                {{"normal", IdentifyMode::Normal}, {"silent", IdentifyMode::Silent},
                 {"short", IdentifyMode::Short}, {"wrong", IdentifyMode::WrongPrefix}});
        } else if (arg == "--identity-tail") {
            options.identityTail = need();
            if (options.identityTail.size() != 5)
                Invalid("identity tail", options.identityTail, "exactly 5 characters, e.g. V1.04");
        } else if (arg == "--second-read") {
            enum class Fault { ParamShort, ParamDiffer, ParsingShort, ParsingDiffer };
            switch (Choice<Fault>("second-read fault", need(),
                        {{"param-short", Fault::ParamShort}, {"param-differ", Fault::ParamDiffer},
                         {"parsing-short", Fault::ParsingShort}, {"parsing-differ", Fault::ParsingDiffer}})) {
            case Fault::ParamShort: options.secondParameterRead = SecondReadFault::Short; break;
            case Fault::ParamDiffer: options.secondParameterRead = SecondReadFault::Differ; break;
            case Fault::ParsingShort: options.secondParsingRead = SecondReadFault::Short; break;
            case Fault::ParsingDiffer: options.secondParsingRead = SecondReadFault::Differ; break;
            }
        } else if (arg == "--bad-echo") {
            options.badEcho = Choice<int>("block", need(), {{"param", 0}, {"group1", 1}, {"group2", 2}, {"group3", 3}});
        } else if (arg == "--no-product") {
            options.productDescription = false;
        } else if (arg == "--ack-delay") {
            options.ackDelayMs = static_cast<int>(Number("acknowledge delay", need(), 0, 600000));
        } else if (arg == "--reset-busy") {
            options.resetBusyMs = static_cast<int>(Number("reset busy time", need(), 0, 600000));
        } else if (arg == "--ack-on-poll") {
            options.ackOnPoll = static_cast<int>(Number("acknowledge poll", need(), 1, 100000));
        } else if (arg == "--detect") {
            const std::string list = need();
            if (!ParseDetectedRecords(list, options.detected))
                Invalid("detected settings", list, "records baud:parity:data:stop separated by commas, e.g. 6:N:8:1,5:M:8:1");
        } else if (arg == "--vanish-at") {
            options.vanishAt = Trigger("vanish command", need());
        } else if (arg == "--silent-at") {
            options.silentAt = Trigger("silent command", need());
        } else if (arg == "--back-after") {
            options.backAfterMs = static_cast<int>(Number("back-after time", need(), 0, 600000));
        } else {
            std::fprintf(stderr, "keyloom_sim: Invalid option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }

    // The setup file first: one that cannot be read (a FIFO, a device, not
    // a setup file) is refused before anything is entered in the map.
    KeyloomSimulator device(options);
    if (const std::string error = device.FileError(); !error.empty()) {
        std::fprintf(stderr, "keyloom_sim: %s\n", error.c_str());
        return 2;
    }

    Line line;
    if (!OpenLine(line))
        return 1;

    velmora::serial::PortMap map;
    ComEntry entry(map, com, replaceCom, "--replace-com");
    if (!entry.Take(line.name)) {
        CloseLine(line);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    Announce(line, com);

    int status = 0;
    while (device.Run(line.master, stopRequested)) {
        // The device went away: so do its line and its COM entry (a stale
        // entry could come to name another program's line once the
        // pseudo-terminal's number is reused).
        entry.Release();
        CloseLine(line);
        std::printf("vanished\n");
        std::fflush(stdout);
        if (options.backAfterMs < 0)
            break;
        SleepUnlessStopped(options.backAfterMs);
        if (stopRequested)
            break;
        if (!OpenLine(line)) {
            status = 1;
            break;
        }
        if (!entry.Take(line.name)) {
            CloseLine(line);
            status = 1;
            break;
        }
        Announce(line, com);
    }
    device.Shutdown();
    if (line.master >= 0) {
        entry.Release();
        CloseLine(line);
    }
    // A setup that could not be saved is lost: the exit status says so
    // (the message was printed when the save failed).
    if (status == 0 && !device.FileError().empty())
        status = 1;
    return status;
}
