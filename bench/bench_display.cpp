// Time of one 4000-byte poll of the main view (engine read, renderer,
// screen append, repaint) with the screen empty, holding 1 MB and full to
// its history limit, for text in lines and for a stream without line
// breaks; memory once the history is full. Each figure includes the
// repaint the poll causes; p50/p99/max give the spread.
//
// BM_Stream: CPU time the terminal spends per second of a steady stream of
// gauge lines (11 520 B/s, 115200 baud, and 80 000 B/s, the poll ceiling)
// through the real 50 ms poll, on the shown main window. Run it on a real
// display server (xcb under Xvfb) to count what painting and flushing cost:
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_display
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bin/bench_display --benchmark_filter=Stream
// (BENCH_STREAM_SECONDS sets the length of a stream run, 10 s by default;
// BENCH_NO_ARRIVAL_TIMES=1 turns the engine's arrival stamping off;
// BENCH_CAPTURE=raw|text|hex runs a capture to a file meanwhile;
// BENCH_TIMESTAMPS=1 shows the screen's timestamp margin.)
//
// BM_Paired: what a feature adds to BM_Stream's CPU, measured in one run
// whose phases alternate with and without it (off, on, on, off, ...), so
// that the machine's drift weighs on both alike. BENCH_PAIR names the
// feature: raw, text or hex (a capture of that format), stamps (the
// timestamp margin), stamps+text (both), none (the two halves alike: what
// the method itself reads into a ratio); BENCH_PAIR_PHASES (8) phases of
// BENCH_PAIR_SECONDS (6) each, the first second after each switch not
// counted, with the history full from the start; BENCH_PAIR_FILE names the
// capture's file (e.g. /dev/null, to leave the disk out).
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb BENCH_PAIR=raw build/bin/bench_display --benchmark_filter=Paired
#include "terminal/capture/CaptureUi.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/StampUi.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

struct Harness {
    testing::TempDir home;
    testing::ScopedEnv homeEnv{"HOME", home.Path()};
    testing::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.File(".config")};
    testing::TestPortMap ports;
    testing::PtyPair pty;
    std::unique_ptr<CLorvexApp> app;
    CLorvexView* view = nullptr;

    Harness()
    {
        ports.Link(3, pty.SlavePath());
        app = std::make_unique<CLorvexApp>();
        app->InitInstance({QStringLiteral("-H"), QStringLiteral("-C3")});
        view = app->View;
        view->Session().StopPolling();
        // BENCH_NO_ARRIVAL_TIMES=1 reads on the poll without the engine's
        // reader thread, to weigh what arrival times cost.
        if (qEnvironmentVariableIntValue("BENCH_NO_ARRIVAL_TIMES") == 1) {
            view->Session().Close(CloseReason::User);
            view->Session().SetArrivalStamping(false);
            view->Session().Open();
        }
        if (qEnvironmentVariableIntValue("BENCH_TIMESTAMPS") == 1) {
            if (StampUi* stamps = app->MainFrame->findChild<StampUi*>())
                stamps->ShowAction()->setChecked(true);
        }
        // BENCH_CAPTURE=raw|text|hex runs a capture of that format (text
        // with time-of-day stamps) into the harness's home during the runs.
        const QString capture = qEnvironmentVariable("BENCH_CAPTURE");
        if (!capture.isEmpty()) {
            capture::CaptureOptions options;
            options.path = QString::fromStdString(home.File("capture.log"));
            options.format = capture == QLatin1String("raw")    ? capture::CaptureFormat::Raw
                             : capture == QLatin1String("hex") ? capture::CaptureFormat::HexDump
                                                               : capture::CaptureFormat::Text;
            app->MainFrame->Capture()->Start(options);
        }
    }
};

Harness* g_harness = nullptr;

// 4000 bytes of text in lines of 79 characters and a CR LF, or one
// unbroken stream.
std::vector<unsigned char> Chunk(bool lines)
{
    std::vector<unsigned char> data(4000);
    for (size_t i = 0; i < data.size(); ++i) {
        if (lines && i % 81 == 79)
            data[i] = 13;
        else if (lines && i % 81 == 80)
            data[i] = 10;
        else
            data[i] = static_cast<unsigned char>('!' + i % 90);
    }
    return data;
}

void Fill(CVideoScreen* screen, bool lines, long long characters)
{
    const std::vector<unsigned char> chunk = Chunk(lines);
    std::vector<uint16_t> wide(chunk.begin(), chunk.end());
    long long done = 0;
    while (done < characters) {
        screen->AppendText(static_cast<int>(wide.size()), wide.data());
        done += static_cast<long long>(wide.size());
    }
}

// One poll of 4000 waiting bytes, timed alone.
void BM_Poll(benchmark::State& state)
{
    const bool lines = state.range(0) == 1;
    const int fill = static_cast<int>(state.range(1));  // 0 empty, 1 one MB, 2 full
    Harness& h = *g_harness;
    CVideoScreen* screen = h.view->CommScreen();
    screen->Clear();
    if (fill == 1)
        Fill(screen, lines, 1000000);
    else if (fill == 2)
        Fill(screen, lines, lines ? 100LL * CVideoScreen::DefaultHistoryLines * 81 / 80 + 400000
                                  : CVideoScreen::DefaultHistoryCharacters + 400000LL);
    const std::vector<unsigned char> chunk = Chunk(lines);
    QApplication::processEvents();
    std::vector<double> samples;
    for (auto _ : state) {
        if (fill == 0) {
            screen->Clear();
            QApplication::processEvents();
        }
        h.pty.Send(chunk);
        while (h.view->Session().WaitingBytes() < 4000)
            QThread::usleep(200);
        // The poll and the repaint it causes, as on screen.
        const auto start = std::chrono::steady_clock::now();
        h.view->Session().Poll();
        QApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(samples.begin(), samples.end());
    auto quantile = [&](double q) { return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))] * 1000.0; };
    state.counters["p50_ms"] = quantile(0.5);
    state.counters["p99_ms"] = quantile(0.99);
    state.counters["max_ms"] = samples.back() * 1000.0;
    state.counters["shown_chars"] = static_cast<double>(screen->Lines().CharacterCount());
    state.counters["lines"] = screen->LineCount();
    state.counters["rss_MB"] = velmora::testing::StatusKb("VmRSS:") / 1024.0;
    state.counters["peak_MB"] = velmora::testing::StatusKb("VmHWM:") / 1024.0;
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Gauge lines ("+0012.345 mm" CR LF) with a control byte now and then, as an
// instrument sends them.
std::vector<unsigned char> GaugeStream(size_t size)
{
    std::vector<unsigned char> out;
    double value = 12.345;
    unsigned seed = 1;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        value += (static_cast<double>((seed >> 8) % 1000) - 500.0) / 1000.0;
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%+09.3f mm\r\n", value);
        out.insert(out.end(), line, line + n);
        if ((seed >> 4) % 16 == 0)
            out.push_back(static_cast<unsigned char>((seed >> 12) % 2 ? 0x1B : 0xFF));
    }
    out.resize(size);
    return out;
}

// CPU of the terminal per second of stream at `rate` bytes per second,
// through the running 50 ms poll with the main window shown. The device
// (a thread writing the pty on a 10 ms schedule) is not counted.
void BM_Stream(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int seconds = qEnvironmentVariableIsSet("BENCH_STREAM_SECONDS") ? qEnvironmentVariableIntValue("BENCH_STREAM_SECONDS") : 10;
    Harness& h = *g_harness;
    CVideoScreen* screen = h.view->CommScreen();
    const std::vector<unsigned char> stream = GaugeStream(static_cast<size_t>(rate) * static_cast<size_t>(seconds));
    for (auto _ : state) {
        screen->Clear();
        h.view->Session().StartPolling();
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const long long shownBefore = screen->Lines().CharacterCount();

        double deviceCpu = 0;
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wall0 = std::chrono::steady_clock::now();
        std::thread device([&] {
            const double own0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const size_t tick = static_cast<size_t>(rate) / 100;
            auto next = std::chrono::steady_clock::now();
            for (size_t at = 0; at < stream.size(); at += tick) {
                const size_t n = std::min(tick, stream.size() - at);
                h.pty.Send(std::vector<unsigned char>(stream.begin() + static_cast<long>(at),
                                                      stream.begin() + static_cast<long>(at + n)));
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            deviceCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - own0;
        });
        QEventLoop run;
        QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
        run.exec();
        device.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - deviceCpu;
        // Let the last polls in before counting what was shown.
        QEventLoop drain;
        QTimer::singleShot(300, &drain, &QEventLoop::quit);
        drain.exec();
        h.view->Session().StopPolling();
        state.SetIterationTime(wall);
        state.counters["cpu_ms_per_s"] = 1000.0 * cpu / wall;
        state.counters["cpu_pct"] = 100.0 * cpu / wall;
        state.counters["bytes"] = static_cast<double>(stream.size());
        state.counters["shown_chars"] = static_cast<double>(screen->Lines().CharacterCount() - shownBefore);
        state.counters["peak_MB"] = velmora::testing::StatusKb("VmHWM:") / 1024.0;
    }
    state.SetLabel(QGuiApplication::platformName().toStdString() + " " +
                   std::to_string(screen->window()->width()) + "x" + std::to_string(screen->window()->height()));
}

double ThreadCpuSeconds(std::thread& thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0)
        return 0;
    return CpuSeconds(clock);
}

void BM_Paired(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const QString feature = qEnvironmentVariable("BENCH_PAIR", QStringLiteral("raw"));
    const int phases = qEnvironmentVariableIsSet("BENCH_PAIR_PHASES") ? qEnvironmentVariableIntValue("BENCH_PAIR_PHASES") : 8;
    const int phaseSeconds = qEnvironmentVariableIsSet("BENCH_PAIR_SECONDS") ? qEnvironmentVariableIntValue("BENCH_PAIR_SECONDS") : 6;
    Harness& h = *g_harness;
    CVideoScreen* screen = h.view->CommScreen();
    StampUi* stamps = h.app->MainFrame->findChild<StampUi*>();
    capture::CaptureUi* capture = h.app->MainFrame->Capture();
    const bool wantsStamps = feature.contains(QLatin1String("stamps"));
    const QString format = feature == QLatin1String("none") ? QString() : QString(feature).remove(QLatin1String("stamps")).remove(u'+');
    auto setFeature = [&](bool on) {
        if (wantsStamps && stamps)
            stamps->ShowAction()->setChecked(on);
        if (format.isEmpty())
            return;
        if (on) {
            capture::CaptureOptions options;
            options.path = qEnvironmentVariable("BENCH_PAIR_FILE", QString::fromStdString(h.home.File("paired.log")));
            options.format = format == QLatin1String("raw")   ? capture::CaptureFormat::Raw
                             : format == QLatin1String("hex") ? capture::CaptureFormat::HexDump
                                                              : capture::CaptureFormat::Text;
            capture->Start(options);
        } else {
            capture->Capture().Stop();
        }
    };
    auto spin = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const std::vector<unsigned char> stream = GaugeStream(static_cast<size_t>(rate) * static_cast<size_t>(phases * phaseSeconds + 3));
    for (auto _ : state) {
        // A full history, as after a while of streaming: what a poll costs
        // no longer changes as the history grows.
        screen->Clear();
        Fill(screen, true, 81LL * CVideoScreen::DefaultHistoryLines + 400000);
        setFeature(false);
        h.view->Session().StartPolling();
        spin(1000);
        std::atomic<bool> done{false};
        std::thread device([&] {
            const size_t tick = static_cast<size_t>(rate) / 100;
            auto next = std::chrono::steady_clock::now();
            for (size_t at = 0; at < stream.size() && !done; at += tick) {
                const size_t n = std::min(tick, stream.size() - at);
                h.pty.Send(std::vector<unsigned char>(stream.begin() + static_cast<long>(at),
                                                      stream.begin() + static_cast<long>(at + n)));
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        double cpu[2] = {0, 0};
        double wall[2] = {0, 0};
        for (int p = 0; p < phases; ++p) {
            // off on on off off on on off ...
            const bool on = ((p + 1) / 2) % 2 == 1;
            setFeature(on);
            spin(1000);
            const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - ThreadCpuSeconds(device);
            const auto wall0 = std::chrono::steady_clock::now();
            spin((phaseSeconds - 1) * 1000);
            const double phaseCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - ThreadCpuSeconds(device) - cpu0;
            const double phaseWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            cpu[on] += phaseCpu;
            wall[on] += phaseWall;
            std::fprintf(stderr, "phase %d %s %.2f ms/s\n", p, on ? "on " : "off", 1000.0 * phaseCpu / phaseWall);
        }
        done = true;
        device.join();
        setFeature(false);
        h.view->Session().StopPolling();
        state.SetIterationTime(wall[0] + wall[1]);
        state.counters["off_ms_per_s"] = 1000.0 * cpu[0] / wall[0];
        state.counters["on_ms_per_s"] = 1000.0 * cpu[1] / wall[1];
        state.counters["ratio"] = (cpu[1] / wall[1]) / (cpu[0] / wall[0]);
    }
    state.SetLabel(feature.toStdString() + " " + QGuiApplication::platformName().toStdString());
}

} // namespace

BENCHMARK(BM_Paired)
    ->ArgNames({"rate"})
    ->Arg(11520)->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK(BM_Stream)
    ->ArgNames({"rate"})
    ->Arg(11520)->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK(BM_Poll)
    ->ArgNames({"lines", "fill"})
    ->Args({1, 0})->Args({1, 1})->Args({1, 2})
    ->Args({0, 0})->Args({0, 1})->Args({0, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    Harness harness;
    g_harness = &harness;
    benchmark::RunSpecifiedBenchmarks();
    g_harness = nullptr;
    benchmark::Shutdown();
    return 0;
}
