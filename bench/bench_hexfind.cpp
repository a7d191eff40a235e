// The cost of the hex view and of Find: Lorvex shown on a real display on
// a pseudo-terminal mapped as COM3, fed at 80 000 B/s (the poll ceiling)
// with lines of text, control bytes and bytes above 127, first in the text
// view, then in the hex view (which shows about four times the
// characters). Prints the terminal's CPU for each phase (the feeding thread
// not counted) and their ratio. Then fills the history to its 100 000
// lines and times Find over it: the search of the text as shown, the find
// bar's step to a match (search, count and selection), and a byte search
// in the hex view's bytes (median and largest of several runs).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//       build/bin/bench_hexfind [SECONDS per phase, 30]
#include "bench/BenchHome.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/CPortSession.h"
#include "terminal/hexfind/core/HistoryFind.h"
#include "terminal/hexfind/ui/CFindBar.h"
#include "terminal/hexfind/ui/HexFindUi.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

double Seconds(const rusage& u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ProcessCpu()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return Seconds(u);
}

std::string Line(long n)
{
    char head[32];
    std::snprintf(head, sizeof head, "line %07ld ", n);
    std::string line = head;
    line += "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij 0123";
    line += std::string("\x01\x80\xFF\x1B", 4);
    line += "\r\n";
    return line;
}

// Writes the stream into the pseudo-terminal at `rate` bytes a second on a
// 10 ms schedule, and keeps its own CPU apart.
class Feeder {
public:
    Feeder(int fd, int rate) : fd_(fd), rate_(rate) { thread_ = std::thread([this] { Run(); }); }
    ~Feeder()
    {
        stop_ = true;
        thread_.join();
    }
    double Cpu() const { return cpu_.load(); }

private:
    void Run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        long long written = 0;
        long n = 0;
        std::string pending;
        while (!stop_) {
            const double s = std::chrono::duration<double>(clock::now() - start).count();
            const auto due = static_cast<long long>(s * rate_);
            while (written + static_cast<long long>(pending.size()) < due)
                pending += Line(n++);
            size_t done = 0;
            while (done < pending.size() && written < due) {
                const ssize_t w = ::write(fd_, pending.data() + done, pending.size() - done);
                if (w <= 0)
                    break;
                done += static_cast<size_t>(w);
                written += w;
            }
            pending.erase(0, done);
            rusage u{};
            ::getrusage(RUSAGE_THREAD, &u);
            cpu_ = Seconds(u);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int fd_;
    int rate_;
    std::atomic<bool> stop_{false};
    std::atomic<double> cpu_{0};
    std::thread thread_;
};

double Phase(double seconds, const Feeder& feeder)
{
    const double cpu0 = ProcessCpu() - feeder.Cpu();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return (ProcessCpu() - feeder.Cpu() - cpu0) / (wall.elapsed() / 1000.0);
}

template <typename F>
std::pair<double, double> Time(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_hexfind [SECONDS per phase, 30]\n");
        return 2;
    }
    const velmora::bench::BenchHome home;
    QApplication app(argc, argv);
    home.UseForProfile();
    testing::TestPortMap ports;
    testing::PtyPair device;
    ports.Link(3, device.SlavePath());

    CLorvexApp lorvex;
    if (!lorvex.InitInstance({QStringLiteral("-H"), QStringLiteral("-C3")}) || !lorvex.View ||
        !lorvex.View->Session().IsOpen()) {
        std::fprintf(stderr, "bench_hexfind: the terminal did not open COM3\n");
        return 2;
    }
    auto* ui = lorvex.MainFrame->findChild<hexfind::HexFindUi*>();
    CVideoScreen* screen = lorvex.View->CommScreen();
    long long received = 0;
    QObject::connect(&lorvex.View->Session(), &CPortSession::Received, &app,
                     [&](const QByteArray& bytes) { received += bytes.size(); });

    const int rate = CPortSession::MaxReadPerPoll * 1000 / CPortSession::PollIntervalMs;
    double text = 0;
    double hex = 0;
    long long receivedText = 0;
    long long receivedHex = 0;
    {
        Feeder feeder(device.Master(), rate);
        Phase(3, feeder);  // start-up settles
        received = 0;
        text = Phase(seconds, feeder);
        receivedText = received;
        ui->SetHexShown(true);
        Phase(3, feeder);
        received = 0;
        hex = Phase(seconds, feeder);
        receivedHex = received;
        ui->SetHexShown(false);
    }
    std::printf("fed %d B/s; received %.0f B/s in the text view, %.0f B/s in the hex view\n", rate,
                receivedText / seconds, receivedHex / seconds);
    std::printf("CPU text view  %.2f %% of a core\n", text * 100);
    std::printf("CPU hex view   %.2f %% of a core\n", hex * 100);
    std::printf("ratio          %.2f\n", text > 0 ? hex / text : 0.0);

    // A full history: a marker line first, then lines up to the limit.
    screen->Clear();
    auto append = [&](const std::string& s) {
        std::vector<uint16_t> chars(s.begin(), s.end());
        for (uint16_t& c : chars)
            c &= 0xFF;
        screen->SetInsertionColour(CVideoScreen::ReceivedColour);
        screen->AppendText(static_cast<int>(chars.size()), chars.data());
    };
    append("needle in the oldest line\r\n");
    for (long block = 0; block < 100; ++block) {
        std::string lines;
        for (long i = 0; i < 1000; ++i)
            lines += Line(block * 1000 + i);
        append(lines);
        QCoreApplication::processEvents();
    }
    const CScreenLines& store = screen->Lines();
    std::printf("history: %d lines, %lld characters; %lld bytes kept for the hex view\n", store.LineCount(),
                store.CharacterCount(), screen->Bytes().Size());
    size_t found = 0;
    const auto [textMedian, textMax] = Time(7, [&] { found = hexfind::FindInText(store, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij 0123{SOH}")).size(); });
    std::printf("FindInText, %zu matches:          median %.1f ms, largest %.1f ms\n", found, textMedian, textMax);
    const auto [rareMedian, rareMax] = Time(7, [&] { found = hexfind::FindInText(store, QStringLiteral("line 0099999")).size(); });
    std::printf("FindInText, %zu match:            median %.1f ms, largest %.1f ms\n", found, rareMedian, rareMax);
    ui->OpenFind();
    ui->FindBar()->Edit()->setText(QStringLiteral("line 0050000"));
    const auto [barMedian, barMax] = Time(7, [&] { ui->Find(true); });
    std::printf("find bar step (search, count, select): median %.1f ms, largest %.1f ms (%s)\n", barMedian, barMax,
                qPrintable(ui->FindBar()->CountText()));
    size_t bytesFound = 0;
    const auto [byteMedian, byteMax] = Time(7, [&] { bytesFound = hexfind::FindInBytes(screen->Bytes(), QByteArray("\x80\xFF\x1B\r", 4)).size(); });
    std::printf("FindInBytes, %zu matches:         median %.1f ms, largest %.1f ms\n", bytesFound, byteMedian, byteMax);
    ui->SetHexShown(true);
    ui->FindBar()->Edit()->setText(QStringLiteral("6c 69 6e 65 20 30 30 35 30 30 30 30"));
    const auto [hexBarMedian, hexBarMax] = Time(7, [&] { ui->Find(true); });
    std::printf("find bar step in the hex view:    median %.1f ms, largest %.1f ms (%s)\n", hexBarMedian, hexBarMax,
                qPrintable(ui->FindBar()->CountText()));
    lorvex.Document->SavedCopy = lorvex.Document->Record;
    return 0;
}
