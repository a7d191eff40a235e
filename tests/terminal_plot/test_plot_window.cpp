// The plot window on a real line: gauge_sim on a pseudo-terminal entered as
// COM3, read through the port session as the terminal reads it.
#include "terminal/plot/ui/CPlotCanvas.h"
#include "terminal/plot/ui/CPlotWindow.h"

#include "terminal/core/CPortSession.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"
#include "tools/gauge_sim/GaugeReadings.h"

#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::lorvex;
using namespace velmora::lorvex::plot;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;

namespace {

// Starts gauge_sim (path from GAUGE_SIM) with "--com 3" plus the given options. It keeps the first
// line the program prints, and on destruction asks it to end, killing it after 10 s.
class GaugeOnCom3 {
public:
    explicit GaugeOnCom3(const QStringList& extra)
    {
        process_.start(QStringLiteral(GAUGE_SIM), QStringList{"--com", "3"} + extra);
        // Waits until a whole line is buffered. A failed or 10 s wait ends the loop, leaving
        // announced_ empty.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        announced_ = process_.readLine().trimmed();
    }
    ~GaugeOnCom3()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    // True only when the announcement ends in " COM3". A program that never started or never spoke
    // gives an empty line and false.
    bool Running() const { return announced_.endsWith(" COM3"); }

private:
    QProcess process_;
    QByteArray announced_;
};

TEST(PlotWindow, PlotsTheReadingsOfAGaugeAndExportsThemAsSent)
{
    TestPortMap map;
    // Fixed noise and seed with no drift make the readings repeatable. The same values are set on
    // `same` below to compute them again.
    const QStringList options = {"--channels", "2", "--style", "label", "--noise", "0.5", "--drift", "0", "--seed", "3"};
    GaugeOnCom3 gauge(options);
    ASSERT_TRUE(gauge.Running());

    CPortSession session;
    // Opened before the port: the stream starts at a line start, so no
    // first line is dropped as a fragment.
    CPlotWindow window(session);
    // The window lives on the stack. With WA_DeleteOnClose, Qt would delete it on close.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetPortName(QStringLiteral("COM3"));
    window.show();
    LineSettings settings;
    settings.port = 3;
    ASSERT_TRUE(session.Open(settings));
    session.StartPolling();

    // Readings on request, so the test knows every line the gauge sends.
    constexpr int Lines = 30;
    for (int i = 0; i < Lines; ++i) {
        // Each "?" asks the gauge for one reading. Waiting for the count to reach i + 1 ties the
        // i-th line read to the i-th request.
        ASSERT_TRUE(session.Write("?"));
        ASSERT_TRUE(velmora::testing::WaitFor([&] { return window.Model().LinesRead() == i + 1; }, 10000)) << i;
    }
    gauge::GaugeOptions same;
    same.channels = 2;
    same.style = gauge::ReadingStyle::Label;
    same.noise = 0.5;
    same.driftPerMinute = 0;
    same.seed = 3;
    // A GaugeReadings with the same options and seed produces the same lines the process sent.
    gauge::GaugeReadings expected(same);
    std::vector<std::array<double, 2>> sent;
    for (int i = 0; i < Lines; ++i) {
        const std::string line = expected.NextLine(0);  // "ch1:12.345,ch2:25.002"
        const size_t comma = line.find(',');
        // For "ch1:12.345,ch2:25.002", substr(4, comma − 4) skips "ch1:" and gives 12.345, and
        // substr(comma + 5) skips ",ch2:" and gives 25.002.
        sent.push_back({std::stod(line.substr(4, comma - 4)), std::stod(line.substr(comma + 5))});
    }

    const PlotModel& model = window.Model();
    ASSERT_EQ(model.SeriesCount(), 2);
    EXPECT_EQ(model.SeriesName(0), "ch1");
    EXPECT_EQ(model.SeriesName(1), "ch2");
    EXPECT_EQ(model.LinesSkipped(), 0);
    for (int i = 0; i < Lines; ++i) {
        // Exact equality holds when the model's parse and stod read the same text to the same
        // double.
        EXPECT_EQ(model.Series(0).At(i).v, sent[i][0]) << i;
        EXPECT_EQ(model.Series(1).At(i).v, sent[i][1]) << i;
        if (i)
            EXPECT_GT(model.Series(0).At(i).t, model.Series(0).At(i - 1).t) << "each request came after the last reading";
    }

    TempDir folder;
    QString error;
    const QString path = QString::fromStdString(folder.File("readings.csv"));
    // On failure ExportCsv returns false and fills error, which is printed.
    ASSERT_TRUE(window.ExportCsv(path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    ASSERT_EQ(rows.size(), Lines + 2);  // header, rows, the empty piece after the last line end
    EXPECT_EQ(rows[0], "time,ch1,ch2");
    for (int i = 0; i < Lines; ++i) {
        // Each row is time, ch1, ch2. Only the value cells are checked, since times depend on
        // arrival.
        const QList<QByteArray> cells = rows[i + 1].split(',');
        ASSERT_EQ(cells.size(), 3) << rows[i + 1].toStdString();
        EXPECT_EQ(cells[1].toDouble(), sent[i][0]) << i;
        EXPECT_EQ(cells[2].toDouble(), sent[i][1]) << i;
    }

    // The cursor read-out names the reading under the mouse.
    CPlotCanvas* canvas = window.Canvas();
    // Paused, so the canvas should not move between the mouse move and the read-out.
    canvas->SetPaused(true);
    // 20 px from the right edge at mid-height: the check expects the read-out there to name the
    // last reading sent.
    const QPoint inside(canvas->width() - 20, canvas->height() / 2);
    QMouseEvent move(QEvent::MouseMove, inside, canvas->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QString readOut = canvas->ReadOut();
    // Formats with 'g' and 10 significant digits. The read-out is expected to contain a line "ch1:
    // <value>".
    EXPECT_TRUE(readOut.contains(QStringLiteral("\nch1: %1").arg(sent.back()[0], 0, 'g', 10))) << readOut.toStdString();
    // Auto scale holds every value of the window.
    canvas->grab();
    for (const auto& values : sent)
        for (double v : values) {
            EXPECT_LE(canvas->YMin(), v);
            EXPECT_GE(canvas->YMax(), v);
        }
    session.Close(CloseReason::User);
}

TEST(PlotWindow, ExportNamesAFileItCannotWrite)
{
    CPortSession session;
    CPlotWindow window(session);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QString error;
    EXPECT_FALSE(window.ExportCsv(QStringLiteral("/nonexistent-folder/readings.csv"), error));
    // The message starts with "Cannot write" and the path; the rest is not checked.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write /nonexistent-folder/readings.csv: "))) << error.toStdString();
    // Something that is no regular file is refused and left as it is.
    TempDir folder;
    const std::string fifo = folder.File("pipe.csv");
    // A FIFO in the temp folder. Opening it for writing would wait for a reader, and the lstat
    // afterwards shows it was neither replaced nor removed.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(window.ExportCsv(QString::fromStdString(fifo), error));
    struct stat st{};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
