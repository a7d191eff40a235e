// The cost of the live plot: Lorvex shown on a real display, reading
// gauge_sim's four series at 100 lines a second on COM3, first without the
// plot, then with the plot window open on a 10-minute window. Prints the
// terminal's CPU (this process: gauge_sim runs apart) for each phase, their
// ratio, and the resident memory over the plot phase, which must stay flat
// once the plot's series have grown to what the window holds.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//       build/bin/bench_plot [SECONDS per phase, 60] [--shot FILE.png]
// --shot saves a picture of the plot window at the end, to look at.
#include "bench/BenchHome.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/CPortSession.h"
#include "terminal/plot/ui/CPlotWindow.h"
#include "terminal/plot/ui/PlotUi.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `seconds`; returns the CPU share of one core.
double Phase(double seconds, const std::function<void()>& every10s = {})
{
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer marks;
    if (every10s) {
        QObject::connect(&marks, &QTimer::timeout, every10s);
        marks.start(10000);
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return (CpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const QString shot = argc > 3 && QByteArray(argv[2]) == "--shot" ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_plot [SECONDS per phase, 60] [--shot FILE.png]\n");
        return 2;
    }
    const velmora::bench::BenchHome home;
    QApplication app(argc, argv);
    home.UseForProfile();
    testing::TestPortMap ports;

    QProcess gauge;
    gauge.start(QStringLiteral(GAUGE_SIM), {"--com", "3", "--rate", "100", "--channels", "4", "--style", "label"});
    if (!gauge.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_plot: gauge_sim did not start\n");
        return 2;
    }
    CLorvexApp lorvex;
    if (!lorvex.InitInstance({QStringLiteral("-H"), QStringLiteral("-C3")}) || !lorvex.View ||
        !lorvex.View->Session().IsOpen()) {
        std::fprintf(stderr, "bench_plot: the terminal did not open COM3\n");
        return 2;
    }
    long lines = 0;
    QObject::connect(&lorvex.View->Session(), &CPortSession::Received, &app,
                     [&](const QByteArray& bytes) { lines += bytes.count('\n'); });

    Phase(3);  // start-up settles
    lines = 0;
    const long rssBefore = testing::StatusKb("VmRSS:");
    const double without = Phase(seconds);
    const long rssAfter = testing::StatusKb("VmRSS:");
    const long linesWithout = lines;

    lorvex.MainFrame->Plot()->Open();
    plot::CPlotWindow* window = lorvex.MainFrame->Plot()->Window();
    auto* length = window->findChild<QComboBox*>(QStringLiteral("PlotWindowLength"));
    length->setCurrentIndex(static_cast<int>(plot::CPlotWindow::WindowLengths().indexOf(600)));
    Phase(3);
    lines = 0;
    const long rssStart = testing::StatusKb("VmRSS:");
    long rssMax = rssStart;
    const double with = Phase(seconds, [&] { rssMax = std::max(rssMax, testing::StatusKb("VmRSS:")); });
    const long rssEnd = testing::StatusKb("VmRSS:");

    std::printf("lines/s without plot %.1f, with plot %.1f (series %d, plotted %ld, skipped %ld)\n",
                linesWithout / seconds, lines / seconds, window->Model().SeriesCount(), window->Model().LinesRead(),
                window->Model().LinesSkipped());
    std::printf("CPU without plot  %.2f %% of a core\n", without * 100);
    std::printf("CPU with plot     %.2f %% of a core (10 min window, 4 series, 100 lines/s)\n", with * 100);
    std::printf("ratio             %.2f\n", without > 0 ? with / without : 0.0);
    std::printf("VmRSS over the phase without plot: start %ld kB, end %ld kB (the screen's history grows)\n", rssBefore,
                rssAfter);
    std::printf("VmRSS over the plot phase: start %ld kB, largest %ld kB, end %ld kB\n", rssStart, rssMax, rssEnd);
    if (!shot.isEmpty())
        window->grab().save(shot);
    gauge.terminate();
    gauge.waitForFinished(5000);
    lorvex.Document->SavedCopy = lorvex.Document->Record;
    return 0;
}
