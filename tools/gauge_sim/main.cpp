// gauge_sim: a simulated measuring instrument on a pseudo-terminal.
//
//   gauge_sim --com 2 --rate 5 --channels 2
// enters its line as COM2 in the port map, prints "<pty path> COM2" and sends
// five readings a second until interrupted; without --rate it answers each
// read request ('?' or 'R' by default) with one reading. Options by --help.
#include "tools/gauge_sim/GaugeReadings.h"

#include "common/serial/PortMap.h"
#include "tools/sim_common/SimLine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace velmora::gauge;
using velmora::sim::Invalid;
using velmora::sim::Number;
using Line = velmora::sim::SimLine;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int)
{
    stopRequested = true;
}

void Usage(FILE* to)
{
    std::fputs(
        "usage: gauge_sim [--com N] [options]\n"
        "  --com N               enter the line as COMn in the port map (VELMORA_SERIAL_MAP or the default);\n"
        "                        an existing entry is never taken over; \"free\": the lowest free number\n"
        "                        once the machine's own serial ports have theirs\n"
        "  --rate HZ             send HZ readings a second (1 to 1000); without it, answer requests only\n"
        "  --request CHARS       each of these received characters asks for one reading (default \"?R\")\n"
        "  --channels N          1 to 4 channels in each reading (default 1)\n"
        "  --style STYLE         plain (12.345 25.002), label (ch1:12.345,ch2:25.002)\n"
        "                        or gauge (+012.345 mm; the default)\n"
        "  --unit TEXT           the gauge style's unit (default mm; empty for none)\n"
        "  --decimals N          0 to 6 digits after the decimal point (default 3)\n"
        "  --decimal-comma       write 12,345 instead of 12.345\n"
        "  --noise SD            standard deviation of the noise (default 0.005)\n"
        "  --drift D             change of every channel per minute (default 0.02)\n"
        "  --eol END             crlf (default), cr or lf\n"
        "  --garble-every N      garble every N-th line (two characters replaced)\n"
        "  --pause-every N:MS    after every N lines, send nothing for MS milliseconds\n"
        "  --seed N              seed of the noise, for repeatable runs (default 1)\n",
        to);
}

double Real(const std::string& what, const std::string& text, double low, double high)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno == ERANGE || !std::isfinite(v) || v < low || v > high) {
        char range[96];
        std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
        Invalid(what, text, range);
    }
    return v;
}

// Sends one line. An instrument's output that nobody reads is lost, not
// kept: when more than a moment's worth waits unread on the line, it is
// dropped, so a terminal that opens the port later sees current readings
// with their true arrival times instead of an old backlog.
void Send(const Line& line, const std::string& text)
{
    int waiting = 0;
    if (::ioctl(line.slave, FIONREAD, &waiting) == 0 && waiting > 2048)
        ::tcflush(line.slave, TCIFLUSH);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(line.master, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // full (EAGAIN) or gone: the rest of this reading is lost
    }
}

} // namespace

int main(int argc, char** argv)
{
    velmora::sim::SetProgramName("gauge_sim");
    GaugeOptions options;
    int com = 0;
    long rate = 0;
    std::string requests = "?R";
    std::string eol = "\r\n";
    long pauseEvery = 0;
    long pauseMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto need = [&]() {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gauge_sim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--com") {
            const std::string value = need();
            com = value == "free" ? -1 : static_cast<int>(Number("COM number", value, 1, velmora::serial::MaxPorts));
        } else if (arg == "--rate") {
            rate = Number("rate", need(), 1, 1000);
        } else if (arg == "--request") {
            requests = need();
        } else if (arg == "--channels") {
            options.channels = static_cast<int>(Number("channel count", need(), 1, 4));
        } else if (arg == "--style") {
            const std::string s = need();
            if (s == "plain")
                options.style = ReadingStyle::Plain;
            else if (s == "label")
                options.style = ReadingStyle::Label;
            else if (s == "gauge")
                options.style = ReadingStyle::Gauge;
            else
                Invalid("style", s, "one of plain, label, gauge");
        } else if (arg == "--unit") {
            options.unit = need();
        } else if (arg == "--decimals") {
            options.decimals = static_cast<int>(Number("decimals", need(), 0, 6));
        } else if (arg == "--decimal-comma") {
            options.decimalComma = true;
        } else if (arg == "--noise") {
            options.noise = Real("noise", need(), 0, 1e6);
        } else if (arg == "--drift") {
            options.driftPerMinute = Real("drift", need(), -1e6, 1e6);
        } else if (arg == "--eol") {
            const std::string e = need();
            if (e == "crlf")
                eol = "\r\n";
            else if (e == "cr")
                eol = "\r";
            else if (e == "lf")
                eol = "\n";
            else
                Invalid("line end", e, "one of crlf, cr, lf");
        } else if (arg == "--garble-every") {
            options.garbleEvery = static_cast<int>(Number("garble interval", need(), 1, 1000000));
        } else if (arg == "--pause-every") {
            const std::string p = need();
            const auto colon = p.find(':');
            if (colon == std::string::npos)
                Invalid("pause", p, "N:MS, e.g. 20:1500");
            pauseEvery = Number("pause interval", p.substr(0, colon), 1, 1000000);
            pauseMs = Number("pause time", p.substr(colon + 1), 1, 600000);
        } else if (arg == "--seed") {
            options.seed = static_cast<uint32_t>(Number("seed", need(), 0, 4294967295L));
        } else {
            std::fprintf(stderr, "gauge_sim: Invalid option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }

    velmora::serial::PortMap map;
    if (com < 0) {
        // The machine's own ports take their numbers first, as the programs
        // would give them, so the simulator never shifts a real port's number.
        map.Discover();
        for (int n = 1; n <= velmora::serial::MaxPorts && com < 0; ++n)
            if (map.DevicePath(n).empty())
                com = n;
        if (com < 0) {
            std::fprintf(stderr, "gauge_sim: no free COM number in %s\n", map.Paths().mapFolder.c_str());
            return 1;
        }
    }
    velmora::sim::ComEntry entry(map, com, false, "");
    Line line;
    if (!velmora::sim::OpenLine(line))
        return 1;
    // Never take over an entry, not even one whose device is unplugged: it
    // is the user's mapping of that adapter.
    if (!entry.Take(line.name)) {
        velmora::sim::CloseLine(line);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    velmora::sim::Announce(line, com);

    GaugeReadings gauge(options);
    const auto start = Clock::now();
    const auto period = rate > 0 ? std::chrono::nanoseconds(1000000000L / rate) : std::chrono::nanoseconds(0);
    auto nextReading = start + period;
    auto pausedUntil = start;
    auto sendReading = [&](Clock::time_point now) {
        if (now < pausedUntil)
            return;
        const double seconds = std::chrono::duration<double>(now - start).count();
        Send(line, gauge.NextLine(seconds) + eol);
        if (pauseEvery > 0 && gauge.LinesSent() % pauseEvery == 0)
            pausedUntil = now + std::chrono::milliseconds(pauseMs);
    };
    while (!stopRequested) {
        int timeoutMs = -1;
        if (rate > 0) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextReading - Clock::now()).count();
            timeoutMs = static_cast<int>(wait < 0 ? 0 : wait);
        }
        pollfd p{line.master, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        const auto now = Clock::now();
        if (ready > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(line.master, buffer, sizeof buffer);
            for (ssize_t k = 0; k < n; ++k)
                if (requests.find(buffer[k]) != std::string::npos)
                    sendReading(now);
        }
        if (rate > 0 && now >= nextReading) {
            sendReading(now);
            nextReading += period;
            if (nextReading < now)  // fell behind (a stopped process): no burst of old readings
                nextReading = now + period;
        }
    }
    entry.Release();
    velmora::sim::CloseLine(line);
    return 0;
}
