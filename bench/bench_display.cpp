// Time of one 4000-byte poll of the main view (engine read, renderer,
// screen append, repaint) with the screen empty, holding 1 MB and full to
// its history limit, for text in lines and for a stream without line
// breaks; memory once the history is full. Each figure includes the
// repaint the poll causes; p50/p99/max give the spread.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_display
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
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
    state.counters["shown_chars"] = screen->document()->characterCount();
    state.counters["lines"] = screen->document()->blockCount();
    state.counters["rss_MB"] = StatusKb("VmRSS:") / 1024.0;
    state.counters["peak_MB"] = StatusKb("VmHWM:") / 1024.0;
}

} // namespace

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
