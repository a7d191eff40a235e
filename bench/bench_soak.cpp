// Soak of the shown terminal: Lorvex on a pseudo-terminal mapped as COM3,
// fed at 80 000 B/s (the poll ceiling: 4000 bytes every 50 ms) for a long
// time with the history of the communications screen full from the start.
// What a long run must not do: grow in memory once the history is full,
// get slower per poll as it goes, or lose a byte on the way to the screen.
//
// Every `--interval` seconds (60 by default) it prints one row: bytes fed,
// how far the feed is behind its schedule, VmRSS (at the mark and the
// largest seen in the interval), VmHWM and RssAnon, the count and
// p50/p99/max of the poll (the session's own 50 ms timer event: engine
// read, renderer, line store, trimming; wall time, and the GUI thread's CPU
// for it, which a loaded machine disturbs less) and of the repaints it
// causes (update requests: paint and flush to the display), the longest gap
// between polls, the terminal's CPU (the feeding thread not counted) and
// the machine's load. At the end: bytes fed
// against bytes the session delivered, and lines and characters shown
// against those fed.
//
// Every line of the stream is a function of its number, so what the
// screen must show for it (control bytes by name) is worked out here from
// the display rules, not by the terminal's own renderer. Line ids of the
// screen's store never change, so each line is checked once, about a
// second after it was appended, long before the bounded history drops it.
//
// The feed keeps to its schedule on the wall clock; when the terminal
// falls behind, the pseudo-terminal fills and the writer waits (a line
// that cannot take more loses nothing here), then catches up.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//       build/bin/bench_soak [SECONDS] [--rate B] [--interval S] [--line-length N] [--ser2net]
// or bench/soak.sh BUILD_DIR [SECONDS] ... ; 600 s by default. With
// --ser2net the pseudo-terminal is served by a real ser2net and COM3 is its
// rfc2217:// address: the same stream through a network port.
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/CPortSession.h"
#include "terminal/core/CScreenLines.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 600;
    int rate = CPortSession::MaxReadPerPoll * 1000 / CPortSession::PollIntervalMs;  // 80 000 B/s
    int interval = 60;
    // Bytes of a line before its CR LF; 0: gauge lines of 12.
    int lineLength = 0;
    // COM3 is the pty behind a ser2net (RFC 2217) instead of the pty itself.
    bool ser2net = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (arg != name || i + 1 >= argc)
                return nullptr;
            return argv[++i];
        };
        if (const char* v = value("--rate"))
            options.rate = std::atoi(v);
        else if (const char* v = value("--interval"))
            options.interval = std::atoi(v);
        else if (const char* v = value("--line-length"))
            options.lineLength = std::atoi(v);
        else if (arg == "--ser2net")
            options.ser2net = true;
        else if (!arg.empty() && arg[0] != '-')
            options.seconds = std::atof(arg.c_str());
        else
            return false;
    }
    return options.seconds > 0 && options.rate > 0 && options.interval > 0 && options.lineLength >= 0 &&
           options.lineLength < CScreenLines::SoftLineLength - 20;
}

// ---------------------------------------------------------------- stream

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Line k of the stream: a gauge reading ("+0012.345 mm"), padded with
// printable characters to `length` when asked, with a control byte in one
// line of eight, then CR LF. `shown` is what the screen shows for the line
// with spaces and CR/LF not shown by name: printable characters as they
// are, ESC, NUL and 0xFF by name, CR LF as one line break (not in `shown`).
void MakeLine(long long k, int length, std::string& bytes, std::string& shown)
{
    const uint64_t h = Mix(static_cast<uint64_t>(k));
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%c%04d.%03d mm", (h >> 20) & 1 ? '-' : '+',
                                static_cast<int>((k / 64 + (h % 40)) % 10000), static_cast<int>((h >> 8) % 1000));
    std::string plain(text, static_cast<size_t>(n));
    if (length > n) {
        plain += ' ';
        for (uint64_t f = h; static_cast<int>(plain.size()) < length; f = Mix(f))
            plain += static_cast<char>('!' + f % 94);
    }
    bytes.clear();
    shown.clear();
    const bool control = (h >> 32) % 8 == 0;
    const size_t at = control ? (h >> 40) % (plain.size() + 1) : plain.size() + 1;
    for (size_t i = 0; i <= plain.size(); ++i) {
        if (i == at) {
            static const unsigned char codes[3] = {0x1B, 0x00, 0xFF};
            static const char* const names[3] = {"{Esc}", "{NUL}", "{\\xff}"};
            const int which = static_cast<int>((h >> 48) % 3);
            bytes += static_cast<char>(codes[which]);
            shown += names[which];
        }
        if (i < plain.size()) {
            bytes += plain[i];
            shown += plain[i];
        }
    }
    bytes += "\r\n";
}

// ---------------------------------------------------------------- feeder

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The device: writes whole lines of the stream into the pseudo-terminal on
// a 10 ms schedule at `rate` bytes per second, `total` bytes rounded up to
// a whole line. A write waits while the terminal's side is full.
class Feeder {
public:
    Feeder(testing::PtyPair& pty, const Options& options) : pty_(pty), options_(options)
    {
        target_ = static_cast<long long>(static_cast<double>(options.rate) * options.seconds);
    }
    ~Feeder() { Join(); }

    void Start()
    {
        fcntl(pty_.Master(), F_SETFL, fcntl(pty_.Master(), F_GETFL) | O_NONBLOCK);
        start_ = Clock::now();
        thread_ = std::thread([this] { Run(); });
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Clock::time_point StartTime() const { return start_; }
    // Bytes the schedule asks for by `now`.
    long long Scheduled(Clock::time_point now) const
    {
        const double s = std::chrono::duration<double>(now - start_).count();
        return std::min(target_, static_cast<long long>(s * options_.rate));
    }
    long long Written() const { return written_.load(); }
    long long LinesWritten() const { return lines_.load(); }
    bool Done() const { return done_.load(); }
    double CpuSeconds() const { return cpuNs_.load() / 1e9; }

private:
    void Run()
    {
        const double cpu0 = ThreadCpuSeconds();
        std::string pending;   // generated, not yet written
        std::vector<long long> lineEnds;  // offsets in `pending` where lines end
        long long generated = 0;  // bytes generated
        long long k = 0;
        std::string bytes, shown;
        auto next = start_;
        bool finished = false;
        while (!finished) {
            long long due = Scheduled(Clock::now());
            if (due >= target_)
                finished = true;
            // Whole lines up to the schedule (the last one rounds up).
            while (generated < due || (finished && generated < target_)) {
                MakeLine(k++, options_.lineLength, bytes, shown);
                pending += bytes;
                generated += static_cast<long long>(bytes.size());
                lineEnds.push_back(static_cast<long long>(pending.size()));
            }
            if (finished)
                due = generated;
            const long long already = written_.load();
            const size_t n = static_cast<size_t>(std::min<long long>(due - already, static_cast<long long>(pending.size())));
            if (n > 0) {
                Write(pending.data(), n);
                pending.erase(0, n);
                long long whole = 0;
                size_t i = 0;
                while (i < lineEnds.size() && lineEnds[i] <= static_cast<long long>(n)) {
                    ++whole;
                    ++i;
                }
                lineEnds.erase(lineEnds.begin(), lineEnds.begin() + static_cast<long>(i));
                for (long long& end : lineEnds)
                    end -= static_cast<long long>(n);
                lines_ += whole;
            }
            cpuNs_ = static_cast<long long>((ThreadCpuSeconds() - cpu0) * 1e9);
            next += std::chrono::milliseconds(10);
            if (!finished)
                std::this_thread::sleep_until(next);
        }
        cpuNs_ = static_cast<long long>((ThreadCpuSeconds() - cpu0) * 1e9);
        done_ = true;
    }

    // Writes all of `data`, counting each part the pseudo-terminal takes
    // as it takes it; waits while it is full.
    void Write(const char* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(pty_.Master(), data + done, size - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                written_ += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                std::fprintf(stderr, "bench_soak: pty write: %s\n", std::strerror(errno));
                std::abort();
            } else {
                pollfd p{pty_.Master(), POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    testing::PtyPair& pty_;
    Options options_;
    long long target_ = 0;
    Clock::time_point start_;
    std::thread thread_;
    std::atomic<long long> written_{0};
    std::atomic<long long> lines_{0};
    std::atomic<long long> cpuNs_{0};
    std::atomic<bool> done_{false};
};

// ---------------------------------------------------------------- timing

// Times, on the GUI thread, each delivery of the session's poll timer and
// each update request (paint and flush) outside a poll. The poll timer is
// recognised as the timer whose event delivered received bytes.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (measuring_)
            return QApplication::notify(receiver, event);
        const bool timer = event->type() == QEvent::Timer;
        const bool poll = timer && pollTimer_ && receiver == pollTimer_;
        const bool paint = event->type() == QEvent::UpdateRequest;
        if (!poll && !paint) {
            if (!timer || pollTimer_)
                return QApplication::notify(receiver, event);
            // Not learned yet: remember which timer is being delivered.
            QObject* outer = delivering_;
            delivering_ = receiver;
            const bool result = QApplication::notify(receiver, event);
            delivering_ = outer;
            return result;
        }
        measuring_ = true;
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        const auto end = Clock::now();
        const double cpuMs = (ThreadCpuSeconds() - cpuStart) * 1000.0;
        measuring_ = false;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        if (poll) {
            polls.push_back(ms);
            pollCpu.push_back(cpuMs);
            if (lastPollStart_ != Clock::time_point{})
                gaps.push_back(std::chrono::duration<double, std::milli>(start - lastPollStart_).count());
            lastPollStart_ = start;
        } else {
            paints.push_back(ms);
        }
        return result;
    }

    // Called from a receiver of the session's Received signal.
    void SawReceived()
    {
        if (!pollTimer_ && delivering_)
            pollTimer_ = delivering_;
    }
    bool KnowsPollTimer() const { return pollTimer_ != nullptr; }

    // Room for `count` samples of each kind, taken now, so that the
    // figures of a long run do not add to the memory it measures.
    void Reserve(size_t count)
    {
        for (std::vector<double>* v : {&polls, &pollCpu, &paints, &gaps}) {
            v->assign(count, 0.0);
            v->clear();
        }
    }

    std::vector<double> polls;   // ms per poll
    std::vector<double> pollCpu; // ms of CPU of the GUI thread per poll
    std::vector<double> paints;  // ms per update request
    std::vector<double> gaps;    // ms from one poll's start to the next

private:
    QObject* pollTimer_ = nullptr;
    QObject* delivering_ = nullptr;
    bool measuring_ = false;
    Clock::time_point lastPollStart_;
};

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double Mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// ---------------------------------------------------------------- checker

// Compares every line the screen completes with the line of the stream it
// must show: its text, one run of the received colour, no cut.
class LineChecker {
public:
    LineChecker(const CScreenLines& lines, long long baseId, int lineLength)
        : lines_(lines), base_(baseId), next_(baseId), lineLength_(lineLength)
    {
    }

    // Checks the lines completed since the last call.
    void Check()
    {
        const long long last = lines_.LastId();  // still open
        if (next_ < lines_.FirstId()) {
            unchecked += lines_.FirstId() - next_;
            next_ = lines_.FirstId();
        }
        for (; next_ < last; ++next_) {
            MakeLine(next_ - base_, lineLength_, bytes_, shown_);
            const std::string& text = lines_.Text(next_);
            const std::vector<CScreenLines::Run> runs = lines_.Runs(next_);
            const bool colourOk = runs.size() == 1 && runs.front().rgb == (CVideoScreen::ReceivedColour.rgb() & 0xFFFFFF);
            if (text == shown_ && colourOk && !lines_.EndsSoft(next_)) {
                ++good;
                characters += static_cast<long long>(text.size());
            } else {
                ++bad;
                if (firstBad.empty())
                    firstBad = "line " + std::to_string(next_ - base_) + ": shown \"" + text + "\", expected \"" + shown_ +
                               "\"" + (colourOk ? "" : " (colour)");
            }
        }
    }
    // Lines the screen has completed since the start.
    long long Completed() const { return lines_.LastId() - base_; }
    // Characters of the open last line (it should be empty at the end).
    int OpenLength() const { return lines_.Length(lines_.LastId()); }

    long long good = 0;
    long long bad = 0;
    long long unchecked = 0;   // dropped by the history before being checked
    long long characters = 0;  // characters of the good lines
    std::string firstBad;

private:
    const CScreenLines& lines_;
    long long base_;
    long long next_;
    int lineLength_;
    std::string bytes_, shown_;
};

// ---------------------------------------------------------------- the run

struct Interval {
    Clock::time_point start;
    long long written = 0;
    long long delivered = 0;
    double cpu = 0;
    double feederCpu = 0;
    long maxRss = 0;
    size_t polls = 0, paints = 0, gaps = 0;
};

std::vector<double> Slice(const std::vector<double>& v, size_t from)
{
    return std::vector<double>(v.begin() + static_cast<long>(std::min(from, v.size())), v.end());
}

void WaitEvents(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done())) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A fresh home, configuration and runtime folder for the run, set before
// the application starts.
struct Environment {
    Environment()
    {
        chmod(home.Path().c_str(), 0700);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home.File(".config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home.File(".config")));
    }
    testing::TempDir home;
    testing::ScopedEnv homeEnv{"HOME", home.Path()};
    testing::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.File(".config")};
    testing::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", home.Path()};
};

double LoadAverage()
{
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    return one;
}

int Run(TimingApp& app, const Options& options)
{
    testing::TestPortMap ports;
    testing::PtyPair pty;
    std::unique_ptr<testing::Ser2netServer> server;
    if (options.ser2net) {
        server = std::make_unique<testing::Ser2netServer>(pty.SlavePath());
        ports.Link(3, server->Url());
    } else {
        ports.Link(3, pty.SlavePath());
    }

    const long rssStart = velmora::testing::StatusKb("VmRSS:");
    CLorvexApp lorvex;
    if (!lorvex.InitInstance({QStringLiteral("-H"), QStringLiteral("-C3")}) || !lorvex.View) {
        std::fprintf(stderr, "bench_soak: the terminal did not start\n");
        return 2;
    }
    CLorvexView* view = lorvex.View;
    CPortSession& session = view->Session();
    CVideoScreen* screen = view->CommScreen();
    if (!session.IsOpen() || !session.IsPolling()) {
        std::fprintf(stderr, "bench_soak: COM3 is not open and polling\n");
        return 2;
    }
    long long delivered = 0;
    int largestPoll = 0;
    QObject::connect(&session, &CPortSession::Received, &app, [&](const QByteArray& bytes) {
        app.SawReceived();
        delivered += bytes.size();
        largestPoll = std::max(largestPoll, static_cast<int>(bytes.size()));
    });
    WaitEvents(1000);
    const long rssShown = velmora::testing::StatusKb("VmRSS:");

    // A first line through the port: it shows the port works and which
    // timer is the poll.
    pty.Send(std::string("warm-up\r\n"));
    WaitEvents(5000, [&] { return app.KnowsPollTimer() && delivered == 9; });
    if (!app.KnowsPollTimer() || delivered != 9) {
        std::fprintf(stderr, "bench_soak: the warm-up line did not arrive (%lld bytes)\n", delivered);
        return 2;
    }

    // The history full before the feed starts: lines of the same shape,
    // appended as the view appends a poll, until the first trim.
    screen->Clear();
    const long long firstId = screen->Lines().FirstId();
    {
        std::string bytes, shown;
        std::vector<uint16_t> chunk;
        long long k = 1LL << 40;  // another part of the stream
        while (screen->Lines().FirstId() == firstId) {
            chunk.clear();
            while (chunk.size() < static_cast<size_t>(CPortSession::MaxReadPerPoll)) {
                MakeLine(k++, options.lineLength, bytes, shown);
                for (char c : bytes)
                    chunk.push_back(static_cast<uint8_t>(c));
            }
            screen->SetInsertionColour(CVideoScreen::ReceivedColour);
            screen->AppendText(static_cast<int>(chunk.size()), chunk.data());
            screen->SetInsertionColour(CVideoScreen::TransmittedColour);
            QApplication::processEvents();
        }
    }
    app.Reserve(static_cast<size_t>((options.seconds + 120) * 1000 / CPortSession::PollIntervalMs * 5 / 4));
    WaitEvents(2000);
    const long rssFull = velmora::testing::StatusKb("VmRSS:");
    const long long base = screen->Lines().LastId();
    LineChecker checker(screen->Lines(), base, options.lineLength);
    delivered = 0;

    const QSize window = lorvex.MainFrame ? lorvex.MainFrame->size() : QSize();
    const QSize desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    std::printf("# bench_soak: platform %s, screen %dx%d, window %dx%d, screen area %dx%d, %d rows shown\n",
                qPrintable(QGuiApplication::platformName()), desktop.width(), desktop.height(), window.width(),
                window.height(), screen->viewport()->width(), screen->viewport()->height(), screen->PageRows());
    std::printf("# feed %d B/s for %.0f s, lines of %s; history %d lines / %d characters, full: %d lines, %lld "
                "characters held\n",
                options.rate, options.seconds,
                options.lineLength ? (std::to_string(options.lineLength) + " bytes").c_str() : "12 bytes (gauge)",
                screen->HistoryLines(), screen->HistoryCharacters(), screen->LineCount(),
                screen->Lines().CharacterCount());
    std::printf("# VmRSS MB: before the window %.1f, window shown %.1f, history full %.1f; VmHWM %.1f\n", Mb(rssStart),
                Mb(rssShown), Mb(rssFull), Mb(velmora::testing::StatusKb("VmHWM:")));
    std::printf("# columns: t_s seconds since the feed started; fed_kB and rate_B/s written into the pty in the "
                "interval; behind: bytes the schedule asked for and not yet written (negative: the last line rounded "
                "up); in_pty: written, not yet delivered by the session; rss_MB at the mark, rssmax largest of the "
                "seconds, hwm_MB VmHWM, anon RssAnon (the heap and other private memory, without mapped files); polls and poll p50/p99/max ms (wall), pcpu50 p50 of the GUI thread's CPU per poll "
                "(ms); paints (update requests) p99/max ms; gapmax "
                "longest ms between poll starts; cpu%% of one core (feeder not counted); load: the machine's 1-minute load "
                "average; lines held\n");
    std::printf("# %6s %8s %9s %8s %7s %7s %7s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s %5s %5s %7s\n", "t_s",
                "fed_kB", "rate_B/s", "behind", "in_pty", "rss_MB", "rssmax", "hwm_MB", "anon", "polls", "poll50", "poll99",
                "pollmx", "pcpu50", "paints", "pnt99", "pntmax", "gapmax", "cpu%", "load", "lines");
    std::fflush(stdout);

    app.polls.clear();
    app.pollCpu.clear();
    app.paints.clear();
    app.gaps.clear();
    Feeder feeder(pty, options);
    feeder.Start();
    const double cpu0 = ProcessCpuSeconds();
    Interval current{feeder.StartTime(), 0, 0, cpu0, 0, velmora::testing::StatusKb("VmRSS:"), 0, 0, 0};
    int rows = 0;
    long hwmAfterFirst = 0;
    std::vector<double> rssAtMarks;

    auto printRow = [&](Clock::time_point now, const char* note) {
        const long long written = feeder.Written();
        const double cpu = ProcessCpuSeconds();
        const double feederCpu = feeder.CpuSeconds();
        const double wall = std::chrono::duration<double>(now - current.start).count();
        const std::vector<double> polls = Slice(app.polls, current.polls);
        const std::vector<double> pollCpu = Slice(app.pollCpu, current.polls);
        const std::vector<double> paints = Slice(app.paints, current.paints);
        const std::vector<double> gaps = Slice(app.gaps, current.gaps);
        const long rss = velmora::testing::StatusKb("VmRSS:");
        const long hwm = velmora::testing::StatusKb("VmHWM:");
        const double t = std::chrono::duration<double>(now - feeder.StartTime()).count();
        std::printf("  %6.0f %8.0f %9.0f %8lld %7lld %7.1f %7.1f %6.1f %6.1f %6zu %6.2f %6.2f %6.1f %6.2f %6zu %6.2f %7.1f "
                    "%7.1f %5.1f %5.1f %7d%s\n",
                    t, static_cast<double>(written - current.written) / 1000.0,
                    static_cast<double>(written - current.written) / wall, feeder.Scheduled(now) - written,
                    written - delivered, Mb(rss), Mb(std::max(current.maxRss, rss)), Mb(hwm), Mb(velmora::testing::StatusKb("RssAnon:")), polls.size(),
                    Quantile(polls, 0.5), Quantile(polls, 0.99), Quantile(polls, 1.0), Quantile(pollCpu, 0.5), paints.size(),
                    Quantile(paints, 0.99), Quantile(paints, 1.0), Quantile(gaps, 1.0),
                    100.0 * ((cpu - current.cpu) - (feederCpu - current.feederCpu)) / wall, LoadAverage(),
                    screen->LineCount(), note);
        std::fflush(stdout);
        rssAtMarks.push_back(Mb(rss));
        if (++rows == 1)
            hwmAfterFirst = hwm;
        current = Interval{now, written, delivered, cpu, feederCpu, rss, app.polls.size(), app.paints.size(), app.gaps.size()};
    };

    // Once a second: check the new lines, note the memory, print a row at
    // each interval mark. Runs between polls, so it is not in their times.
    int nextMark = options.interval;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    bool draining = false;
    Clock::time_point drainStart;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        checker.Check();
        current.maxRss = std::max(current.maxRss, velmora::testing::StatusKb("VmRSS:"));
        const auto now = Clock::now();
        const double t = std::chrono::duration<double>(now - feeder.StartTime()).count();
        if (!draining && t >= nextMark) {
            printRow(now, "");
            nextMark += options.interval;
        }
        if (!draining && feeder.Done()) {
            draining = true;
            drainStart = now;
        }
        // Done when everything written has been delivered, or after a
        // minute of waiting for it.
        if (draining && ((delivered == feeder.Written() && session.WaitingBytes() == 0) ||
                         now - drainStart > std::chrono::seconds(60)))
            loop.quit();
    });
    tick.start(1000);
    loop.exec();
    tick.stop();
    feeder.Join();
    WaitEvents(500);
    const auto end = Clock::now();
    if (std::chrono::duration<double>(end - current.start).count() >= 1.0)
        printRow(end, "  (end of feed and drain)");
    // Memory as the run left it, before the summary's own work.
    const long rssEnd = velmora::testing::StatusKb("VmRSS:");
    const long hwmEnd = velmora::testing::StatusKb("VmHWM:");
    checker.Check();

    // ------------------------------------------------------------ summary
    const long long written = feeder.Written();
    const long long linesFed = feeder.LinesWritten();
    long long charactersFed = 0;
    {
        std::string bytes, shown;
        for (long long k = 0; k < linesFed; ++k) {
            MakeLine(k, options.lineLength, bytes, shown);
            charactersFed += static_cast<long long>(shown.size());
        }
    }
    const double seconds = std::chrono::duration<double>(end - feeder.StartTime()).count();
    std::printf("# all: %zu polls p50 %.2f p99 %.2f max %.1f ms (GUI thread CPU p50 %.2f p99 %.2f ms); %zu repaints p50 %.2f p99 %.2f max %.1f ms; "
                "poll gap p99 %.1f max %.1f ms; largest poll %d bytes\n",
                app.polls.size(), Quantile(app.polls, 0.5), Quantile(app.polls, 0.99), Quantile(app.polls, 1.0),
                Quantile(app.pollCpu, 0.5), Quantile(app.pollCpu, 0.99), app.paints.size(), Quantile(app.paints, 0.5), Quantile(app.paints, 0.99), Quantile(app.paints, 1.0),
                Quantile(app.gaps, 0.99), Quantile(app.gaps, 1.0), largestPoll);
    std::printf("# cpu: terminal %.1f %% of one core over %.0f s (feeder %.1f s not counted)\n",
                100.0 * ((ProcessCpuSeconds() - cpu0) - feeder.CpuSeconds()) / seconds, seconds, feeder.CpuSeconds());
    std::printf("# memory: VmRSS history full %.1f MB, end %.1f MB; VmHWM after the first row %.1f MB, end %.1f MB\n",
                Mb(rssFull), Mb(rssEnd), Mb(hwmAfterFirst), Mb(hwmEnd));
    if (rssAtMarks.size() > 1) {
        const auto [lo, hi] = std::minmax_element(rssAtMarks.begin() + 1, rssAtMarks.end());
        std::printf("# VmRSS at the marks after the first: %.1f to %.1f MB (spread %.1f MB)\n", *lo, *hi, *hi - *lo);
    }
    std::printf("# bytes: fed %lld (%.0f B/s), delivered by the session %lld, not delivered %lld, still waiting %d\n",
                written, static_cast<double>(written) / seconds, delivered, written - delivered, session.WaitingBytes());
    std::printf("# lines: fed %lld, completed on screen %lld, checked and equal %lld, different %lld, "
                "dropped before checked %lld; open last line %d characters\n",
                linesFed, checker.Completed(), checker.good, checker.bad, checker.unchecked, checker.OpenLength());
    std::printf("# characters: shown for the fed stream %lld, in the equal lines %lld; held now %lld in %d lines; end in "
                "view %s\n",
                charactersFed, checker.characters, screen->Lines().CharacterCount(), screen->LineCount(),
                screen->EndInView() ? "yes" : "no");
    if (!checker.firstBad.empty())
        std::printf("# first difference: %s\n", checker.firstBad.c_str());
    const bool allShown = written == delivered && checker.Completed() == linesFed && checker.good == linesFed &&
                          checker.bad == 0 && checker.unchecked == 0 && checker.characters == charactersFed &&
                          checker.OpenLength() == 0;
    std::printf("# every byte shown: %s\n", allShown ? "yes" : "NO");
    std::fflush(stdout);

    if (lorvex.Document)
        lorvex.Document->SavedCopy = lorvex.Document->Record;
    return allShown ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_soak [SECONDS=600] [--rate B/s] [--interval S] [--line-length N] [--ser2net]\n");
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    Environment environment;
    TimingApp app(argc, argv);
    return Run(app, options);
}
