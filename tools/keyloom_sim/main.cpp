// keyloom_sim: a simulated Keyloom AT on a pseudo-terminal.
//
//   keyloom_sim --com 7            enters the line as COM7 in the port map,
//                                  prints "<pty path> COM7" and runs until
//                                  interrupted; the entry is removed on exit.
// Options (faults and settings) are listed by --help.
#include "KeyloomSimulator.h"

#include "PortMap.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace keyloom::sim;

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
        "  --com N                 enter the line as COMn in the port map (VELMORA_SERIAL_MAP or the default)\n"
        "  --file PATH             keep the device's blocks in this setup file between runs\n"
        "  --identify MODE         normal, silent, short (17 bytes) or wrong (prefix differs)\n"
        "  --identity-tail TEXT    the 5 bytes after the identification prefix\n"
        "  --second-read FAULT     param-short, param-differ, parsing-short or parsing-differ\n"
        "  --bad-echo BLOCK        param, group1, group2 or group3: echo that block wrongly\n"
        "  --no-product            no answer to the product description request\n"
        "  --ack-delay MS          answer the acknowledge request late\n"
        "  --reset-busy MS         not ready for this long after a factory reset (default 3000)\n"
        "  --ack-on-poll N         after a factory reset answer only the N-th acknowledge request\n"
        "  --detect LIST           detected input settings, e.g. 6:N:8:1,5:M:8:1,11:N:8:1\n",
        to);
}

bool Number(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int com = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&]() {
            if (!value) {
                std::fprintf(stderr, "keyloom_sim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            ++i;
            return std::string(value);
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--com") {
            ok = Number(need().c_str(), 1, 200, com);
        } else if (arg == "--file") {
            options.setupFile = need();
        } else if (arg == "--identify") {
            const std::string mode = need();
            if (mode == "normal") options.identify = IdentifyMode::Normal;
            else if (mode == "silent") options.identify = IdentifyMode::Silent;
            else if (mode == "short") options.identify = IdentifyMode::Short;
            else if (mode == "wrong") options.identify = IdentifyMode::WrongPrefix;
            else ok = false;
        } else if (arg == "--identity-tail") {
            options.identityTail = need();
        } else if (arg == "--second-read") {
            const std::string fault = need();
            if (fault == "param-short") options.secondParameterRead = SecondReadFault::Short;
            else if (fault == "param-differ") options.secondParameterRead = SecondReadFault::Differ;
            else if (fault == "parsing-short") options.secondParsingRead = SecondReadFault::Short;
            else if (fault == "parsing-differ") options.secondParsingRead = SecondReadFault::Differ;
            else ok = false;
        } else if (arg == "--bad-echo") {
            const std::string block = need();
            if (block == "param") options.badEcho = 0;
            else if (block == "group1") options.badEcho = 1;
            else if (block == "group2") options.badEcho = 2;
            else if (block == "group3") options.badEcho = 3;
            else ok = false;
        } else if (arg == "--no-product") {
            options.productDescription = false;
        } else if (arg == "--ack-delay") {
            ok = Number(need().c_str(), 0, 600000, options.ackDelayMs);
        } else if (arg == "--reset-busy") {
            ok = Number(need().c_str(), 0, 600000, options.resetBusyMs);
        } else if (arg == "--ack-on-poll") {
            ok = Number(need().c_str(), 1, 100000, options.ackOnPoll);
        } else if (arg == "--detect") {
            ok = ParseDetectedRecords(need(), options.detected);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "keyloom_sim: bad argument %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("keyloom_sim: openpty");
        return 1;
    }
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Our own slave descriptor stays open, so the line does not hang up
    // between the clients' opens.

    velmora::serial::PortMap map;
    if (com > 0 && !map.DevicePath(com).empty() && ::access(map.DevicePath(com).c_str(), F_OK) == 0) {
        // Never take over a number that names a present device.
        std::fprintf(stderr, "keyloom_sim: COM%d is already %s\n", com, map.DevicePath(com).c_str());
        return 1;
    }
    if (com > 0 && !map.Link(com, name)) {
        std::fprintf(stderr, "keyloom_sim: cannot enter %s as COM%d in %s\n", name, com, map.Paths().mapFolder.c_str());
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);

    if (com > 0)
        std::printf("%s COM%d\n", name, com);
    else
        std::printf("%s\n", name);
    std::fflush(stdout);

    {
        KeyloomSimulator device(options);
        device.Run(master, stopRequested);
    }
    if (com > 0)
        map.Unlink(com);
    ::close(slave);
    ::close(master);
    return 0;
}
