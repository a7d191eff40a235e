// The simulated measuring instrument: the lines it writes, and the program
// on a real pseudo-terminal entered in a private port map.
#include "tools/gauge_sim/GaugeReadings.h"

#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

using namespace velmora::gauge;
using velmora::testing::TestPortMap;

namespace {

// Noise and drift are both zero, so each channel reads a fixed value (12 for the first channel and
// 25 for the second, as the tests below show) and every case can compare exact strings.
GaugeOptions Quiet(ReadingStyle style, int channels)
{
    GaugeOptions o;
    o.style = style;
    o.channels = channels;
    o.noise = 0;
    o.driftPerMinute = 0;
    return o;
}

// One table row: the options, the values handed to Format, the exact line expected, and a name
// printed when they differ.
struct FormatCase {
    const char* name;
    GaugeOptions options;
    std::vector<double> values;
    const char* line;
};

TEST(GaugeReadings, FormatsEachStyle)
{
    // Options that change more than Quiet does are built here, before the table, since the table
    // rows cannot set fields inline.
    GaugeOptions comma = Quiet(ReadingStyle::Plain, 1);
    comma.decimalComma = true;
    comma.decimals = 1;
    GaugeOptions inches = Quiet(ReadingStyle::Gauge, 1);
    inches.unit = "IN";
    inches.decimals = 4;
    GaugeOptions bare = Quiet(ReadingStyle::Gauge, 2);
    bare.unit = "";
    // Gauge style signs each value and pads it to three integer digits, and it joins channels with
    // a tab. -0.0001 rounds to zero at three decimals and must print as +000.000, never -000.000.
    const FormatCase cases[] = {
        {"plain one", Quiet(ReadingStyle::Plain, 1), {12.0}, "12.000"},
        {"plain two", Quiet(ReadingStyle::Plain, 2), {12.3456, -0.5}, "12.346 -0.500"},
        {"label", Quiet(ReadingStyle::Label, 3), {1, 2, 3}, "ch1:1.000,ch2:2.000,ch3:3.000"},
        {"gauge", Quiet(ReadingStyle::Gauge, 1), {12.345}, "+012.345 mm"},
        {"gauge negative", Quiet(ReadingStyle::Gauge, 2), {-7.25, 125.5}, "-007.250 mm\t+125.500 mm"},
        {"no negative zero", Quiet(ReadingStyle::Gauge, 1), {-0.0001}, "+000.000 mm"},
        {"decimal comma", comma, {12.5}, "12,5"},
        {"inches", inches, {-0.0021}, "-000.0021 IN"},
        {"no unit", bare, {1, 2}, "+001.000\t+002.000"},
    };
    // Each row gets a fresh GaugeReadings, so nothing from one row carries into the next.
    for (const auto& c : cases)
        EXPECT_EQ(GaugeReadings(c.options).Format(c.values), c.line) << c.name;
}

TEST(GaugeReadings, DriftAndNoiseAreRepeatableForASeed)
{
    GaugeOptions drift = Quiet(ReadingStyle::Plain, 2);
    drift.driftPerMinute = 6;
    // With a drift of 6 per minute, Values(60) is one minute in. Each channel has moved by 6: 12
    // becomes 18, and 25 becomes 31.
    const auto at60 = GaugeReadings(drift).Values(60);
    EXPECT_DOUBLE_EQ(at60[0], 18.0);
    EXPECT_DOUBLE_EQ(at60[1], 31.0);

    GaugeOptions noisy = Quiet(ReadingStyle::Plain, 1);
    noisy.noise = 0.1;
    // a and b are built before the seed is changed, so they share a seed and must give identical
    // sequences. c takes seed 2 and must give a different one.
    GaugeReadings a(noisy), b(noisy);
    noisy.seed = 2;
    GaugeReadings c(noisy);
    std::vector<double> first, second, other;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a.Values(i)[0]);
        second.push_back(b.Values(i)[0]);
        other.push_back(c.Values(i)[0]);
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // 0.6 is six standard deviations of 0.1 for a single reading. The mean of 50 readings spreads
    // only about 0.1/√50 ≈ 0.014, so the 0.1 bound on the mean holds with wide margin for a fixed
    // seed.
    double sum = 0;
    for (double v : first) {
        EXPECT_NEAR(v, 12.0, 0.6);  // six standard deviations
        sum += v;
    }
    EXPECT_NEAR(sum / 50, 12.0, 0.1);
}

TEST(GaugeReadings, GarblesEveryNthLineOnly)
{
    GaugeOptions o = Quiet(ReadingStyle::Gauge, 1);
    o.garbleEvery = 3;
    GaugeReadings gauge(o);
    for (int i = 1; i <= 9; ++i) {
        const std::string line = gauge.NextLine(0);
        if (i % 3 == 0) {
            EXPECT_NE(line, "+012.000 mm") << i;
            EXPECT_EQ(line.size(), std::string("+012.000 mm").size()) << i;
            EXPECT_NE(line.find_first_of("#?~%"), std::string::npos) << line;
        } else {
            EXPECT_EQ(line, "+012.000 mm") << i;
        }
    }
    // Garbled lines still count as sent, so all nine calls are counted.
    EXPECT_EQ(gauge.LinesSent(), 9);
}

// The program, with its stdout read for the announcement line.
class SimProcess {
public:
    // GAUGE_SIM is the program's path, supplied by the build.
    explicit SimProcess(const QStringList& args)
    {
        process_.start(QStringLiteral(GAUGE_SIM), args);
    }
    // A program still running is killed and awaited, so it cannot keep the pseudo-terminal or its
    // port-map entry after the test. The opened line is then closed.
    ~SimProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Waits up to 10 s for each chunk until a whole line is buffered. If the program exits or
    // stays silent, the result is an empty string.
    std::string Announcement()
    {
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        return process_.readLine().trimmed().toStdString();
    }
    // Opens the line the port map names for COMn, as a terminal would.
    bool Open(const std::string& device)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        // O_NONBLOCK lets reads return at once, while ReadLines waits with poll instead.
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        // Raw mode stops echo and line-end translation, so the bytes read are exactly those the
        // program wrote. The input flush drops anything queued before the open.
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::tcflush(fd_, TCIFLUSH);
        return true;
    }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until `lines` line ends (LF) arrived, or 10 s passed.
    std::string ReadLines(int lines)
    {
        // Polling in 100 ms slices rechecks the 10 s deadline regularly. On time-out, whatever
        // arrived is returned, so a failed comparison shows the partial text. One read can bring
        // more than the lines asked for.
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::count(got.begin(), got.end(), '\n') < lines && std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
    int fd_ = -1;
};

TEST(GaugeSimProgram, AnswersEachRequestWithOneReading)
{
    TestPortMap map;
    SimProcess sim({"--com", "5", "--noise", "0", "--drift", "0", "--channels", "2", "--style", "label"});
    const std::string announced = sim.Announcement();
    ASSERT_NE(announced.find(" COM5"), std::string::npos) << announced;
    // The map entry com5 is a symbolic link to the device the program opened. The announcement
    // must be that device followed by " COM5".
    const std::string device = std::filesystem::read_symlink(map.MapFolder() + "/com5").string();
    EXPECT_EQ(announced, device + " COM5");
    ASSERT_TRUE(sim.Open(device));
    // 'x' and the line end ask for nothing: the two requests give two lines.
    sim.Write("x?\r");
    sim.Write("R");
    // Label style with noise and drift at zero reads 12 and 25. Without --eol, lines end in CR LF.
    EXPECT_EQ(sim.ReadLines(2), "ch1:12.000,ch2:25.000\r\nch1:12.000,ch2:25.000\r\n");

    ::kill(static_cast<pid_t>(sim.Process().processId()), SIGTERM);
    ASSERT_TRUE(sim.Process().waitForFinished(10000));
    EXPECT_EQ(sim.Process().exitCode(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(map.MapFolder() + "/com5")) << "its own entry is removed";
}

TEST(GaugeSimProgram, StreamsAtTheRateInTheChosenLineEnd)
{
    TestPortMap map;
    // Nothing is written to the line: the program streams on its own. With --eol lf each line ends
    // in LF only.
    SimProcess sim({"--com", "3", "--rate", "50", "--noise", "0", "--drift", "0", "--eol", "lf"});
    sim.Announcement();
    ASSERT_TRUE(sim.Open(std::filesystem::read_symlink(map.MapFolder() + "/com3").string()));
    EXPECT_EQ(sim.ReadLines(5), "+012.000 mm\n+012.000 mm\n+012.000 mm\n+012.000 mm\n+012.000 mm\n");
}

TEST(GaugeSimProgram, NeverTakesOverAnExistingEntry)
{
    // Refusing an occupied number exits with 1, which is distinct from the exit code 2 for a bad
    // option below. The user's link must stay untouched.
    TestPortMap map;
    // An unplugged adapter's saved number: the device is absent, the entry is the user's.
    map.Link(4, "/dev/serial/by-id/usb-unplugged-adapter");
    SimProcess sim({"--com", "4"});
    ASSERT_TRUE(sim.Process().waitForFinished(10000));
    EXPECT_EQ(sim.Process().exitCode(), 1);
    EXPECT_NE(sim.Process().readAllStandardError().indexOf("COM4 is already in the port map"), -1);
    EXPECT_EQ(std::filesystem::read_symlink(map.MapFolder() + "/com4").string(), "/dev/serial/by-id/usb-unplugged-adapter");
}

TEST(GaugeSimProgram, TakesTheLowestFreeNumberAfterTheMachinesOwnPorts)
{
    // A sysfs folder ttyS0/device marks a built-in serial port. VELMORA_SERIAL_DEV points at a
    // folder whose ttyS0 links to a live pseudo-terminal, so the port exists. COM1 goes to that
    // port and COM2 is the user's, so "free" must give COM3.
    TestPortMap map;
    // A built-in UART in sysfs without an entry yet: it gets COM1 first.
    velmora::testing::PtyPair uart;
    std::filesystem::create_directories(map.SysFolder() + "/ttyS0/device");
    velmora::testing::TempDir dev;
    std::filesystem::create_symlink(uart.SlavePath(), dev.File("ttyS0"));
    // Set before the program starts, so the child inherits the variable.
    velmora::testing::ScopedEnv devEnv("VELMORA_SERIAL_DEV", dev.Path());
    map.Link(2, "/dev/serial/by-id/usb-unplugged-adapter");
    SimProcess sim({"--com", "free"});
    const std::string announced = sim.Announcement();
    EXPECT_NE(announced.find(" COM3"), std::string::npos) << announced;
    EXPECT_TRUE(std::filesystem::is_symlink(map.MapFolder() + "/com1")) << "the built-in port keeps COM1";
}

TEST(GaugeSimProgram, NamesABadOptionValue)
{
    // Each bad option must make the program exit with code 2, and its only error output must be
    // the exact message line.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--channels", "5"}, "gauge_sim: Invalid channel count '5' (a whole number from 1 to 4)"},
        {{"--rate", "0"}, "gauge_sim: Invalid rate '0' (a whole number from 1 to 1000)"},
        {{"--style", "fancy"}, "gauge_sim: Invalid style 'fancy' (one of plain, label, gauge)"},
        {{"--eol", "nl"}, "gauge_sim: Invalid line end 'nl' (one of crlf, cr, lf)"},
        {{"--pause-every", "20"}, "gauge_sim: Invalid pause '20' (N:MS, e.g. 20:1500)"},
        {{"--noise", "abc"}, "gauge_sim: Invalid noise 'abc' (a number from 0 to 1e+06)"},
        {{"--com"}, "gauge_sim: --com needs a value"},
        {{"--frobnicate"}, "gauge_sim: Invalid option '--frobnicate' (see --help)"},
    };
    for (const auto& c : cases) {
        QProcess sim;
        sim.start(QStringLiteral(GAUGE_SIM), c.args);
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), 2) << c.message;
        EXPECT_EQ(sim.readAllStandardError().trimmed().toStdString(), c.message);
    }
}

} // namespace
