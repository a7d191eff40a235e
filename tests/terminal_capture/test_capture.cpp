// Capture to file: the three formats through the real port session on a
// pseudo-terminal entered as COM3, real files in a temporary folder, and a
// file system that is full (/dev/full).
#include "terminal/capture/CCaptureSession.h"
#include "terminal/capture/CaptureStamps.h"
#include "terminal/core/CPortSession.h"
#include "terminal/core/CScreenRenderer.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::lorvex;
using namespace velmora::lorvex::capture;
using namespace std::chrono_literals;
using velmora::testing::PtyPair;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;

namespace {

} // namespace

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

bool WaitFor(const std::function<bool()>& done)
{
    return velmora::testing::WaitFor(done, 10000);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string Pattern(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<char>(seed >> 16);
    }
    return data;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        pty = std::make_unique<PtyPair>();
        map.Link(3, pty->SlavePath());
        session.SetSettings({ 3, 115200, 'N', 8, 1 });
        QObject::connect(&session, &CPortSession::Received, [this](const QByteArray& b) { received += b; });
        QObject::connect(&session, &CPortSession::Closed, [this](CloseReason r) { lost = lost || r == CloseReason::DeviceLost; });
        ASSERT_TRUE(session.Open());
        session.StartPolling();
    }

    // Feeds bytes and waits until the session has shown them.
    void Feed(const std::string& bytes)
    {
        const qsizetype expected = received.size() + static_cast<qsizetype>(bytes.size());
        pty->Send(bytes);
        ASSERT_TRUE(WaitFor([&] { return received.size() >= expected; }));
    }

    QString File(const char* name) const { return QString::fromStdString(dir.File(name)); }

    TempDir dir;
    TestPortMap map;
    std::unique_ptr<PtyPair> pty;
    CPortSession session;
    CCaptureSession capture{ session };
    QByteArray received;
    bool lost = false;
};

// A Raw capture holds exactly the bytes the device sent, across the device
// going away and coming back, appended to what the file held.
TEST_F(Capture, RawEqualsTheFedBytesAcrossUnplugAndReplug)
{
    QFile old(File("raw.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier\n");
    old.close();
    CaptureOptions options;
    options.path = File("raw.log");
    options.format = CaptureFormat::Raw;
    options.sentToSecondFile = true;
    ASSERT_TRUE(capture.Start(options));

    const std::string before = Pattern(150000, 1);
    for (size_t at = 0; at < before.size(); at += 5000)
        Feed(before.substr(at, 5000));
    session.Write("typed");
    pty->CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return lost; }));

    // The device comes back on the same COM number.
    pty = std::make_unique<PtyPair>();
    map.Link(3, pty->SlavePath());
    ASSERT_TRUE(session.Reopen());
    const std::string after = Pattern(70000, 2);
    for (size_t at = 0; at < after.size(); at += 7000)
        Feed(after.substr(at, 7000));
    capture.Stop();

    const QByteArray file = ReadFile(options.path);
    EXPECT_TRUE(file == QByteArray("earlier\n") + QByteArray::fromStdString(before + after)) << "file has " << file.size() << " bytes";
    EXPECT_EQ(ReadFile(SentPath(options.path)), "typed");
    EXPECT_EQ(SentPath(options.path), File("raw_sent.log"));
}

struct TextLine {
    double stamp = 0;
    QString direction;
    QString text;
};

// Parses "<seconds since 1970> <RX|TX|--> <text>" lines.
std::vector<TextLine> ParseText(const QByteArray& file)
{
    std::vector<TextLine> lines;
    static const QRegularExpression line(QStringLiteral("^(\\d+\\.\\d{6}) (RX|TX|--) (.*)$"));
    const QList<QByteArray> rows = file.split('\n');
    EXPECT_TRUE(rows.back().isEmpty()) << "the file ends with a line break";
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(rows[i]));
        EXPECT_TRUE(m.hasMatch()) << rows[i].toStdString();
        if (m.hasMatch())
            lines.push_back({ m.captured(1).toDouble(), m.captured(2), m.captured(3) });
    }
    return lines;
}

// What the screen shows for `bytes` on one line.
QString Shown(const std::string& bytes)
{
    CScreenRenderer renderer;
    std::vector<uint16_t> chars(bytes.begin(), bytes.end());
    QString text;
    for (const QString& piece : renderer.Append(chars))
        text += piece;
    return text;
}

// A Text capture: one line per screen line with stamp and direction,
// control bytes by name, sent lines between received ones, markers for the
// port's events, and stamps that never go backwards; lines written 5 ms
// apart are stamped at least 5 ms apart.
TEST_F(Capture, TextLinesCarryStampDirectionAndMarkers)
{
    CaptureOptions options;
    options.path = File("text.log");
    options.append = false;
    options.format = CaptureFormat::Text;
    options.stamps = StampFormat::EpochMicros;
    ASSERT_TRUE(capture.Start(options));

    Feed("alpha\r\n");
    session.Write("typed\r");
    // The second line goes 5 ms after the engine has taken the first.
    session.StopPolling();
    const qsizetype shown = received.size();
    pty->Send("beta\x01\x1b" "end\r\n");
    ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() == 11; }));
    std::this_thread::sleep_for(6ms);
    pty->Send("gamma\r\n");
    ASSERT_TRUE(WaitFor([&] { return session.WaitingBytes() == 18; }));
    session.StartPolling();
    ASSERT_TRUE(WaitFor([&] { return received.size() == shown + 18; }));
    session.ApplyLineSettings({ 3, 9600, 'E', 7, 2 });
    Feed("no end");
    session.Close(CloseReason::User);
    capture.Stop();

    const std::vector<TextLine> lines = ParseText(ReadFile(options.path));
    std::vector<std::pair<QString, QString>> got;
    for (const TextLine& l : lines)
        got.emplace_back(l.direction, l.text);
    const std::vector<std::pair<QString, QString>> expected = {
        { "--", "capture started" },
        { "--", "COM3 115200 N 8 1 is open" },
        { "RX", "alpha" },
        { "TX", "typed" },
        { "RX", Shown("beta\x01\x1b" "end") },
        { "RX", "gamma" },
        { "--", "COM3 9600 E 7 2 settings" },
        { "RX", "no end" },
        { "--", "COM3 closed" },
        { "--", "capture stopped" },
    };
    ASSERT_EQ(got, expected);
    EXPECT_NE(Shown("\x01"), "\x01") << "control bytes show by name";
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i].stamp, lines[i - 1].stamp) << "line " << i;
    EXPECT_GE(lines[5].stamp - lines[4].stamp, 0.005);
}

// The device going away and coming back shows as "lost" and "reconnected"
// markers; the capture goes on across the gap, the partial line ended first.
TEST_F(Capture, TextMarksALostAndReconnectedPort)
{
    CaptureOptions options;
    options.path = File("reconnect.log");
    options.format = CaptureFormat::Text;
    options.stamps = StampFormat::EpochMicros;
    ASSERT_TRUE(capture.Start(options));
    Feed("before");
    pty->CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return lost; }));
    pty = std::make_unique<PtyPair>();
    map.Link(3, pty->SlavePath());
    ASSERT_TRUE(session.Reopen());
    Feed("after\r\n");
    capture.Stop();

    std::vector<std::pair<QString, QString>> got;
    for (const TextLine& l : ParseText(ReadFile(options.path)))
        got.emplace_back(l.direction, l.text);
    const std::vector<std::pair<QString, QString>> expected = {
        { "--", "capture started" }, { "--", "COM3 115200 N 8 1 is open" }, { "RX", "before" },  { "--", "COM3 lost" },
        { "--", "COM3 115200 N 8 1 reconnected" }, { "RX", "after" }, { "--", "capture stopped" },
    };
    EXPECT_EQ(got, expected);
}

// Rows of 16 bytes, offsets counted per direction, a row never mixing
// received and sent bytes.
TEST_F(Capture, HexDumpRowsPerDirection)
{
    CaptureOptions options;
    options.path = File("hex.log");
    options.format = CaptureFormat::HexDump;
    ASSERT_TRUE(capture.Start(options));
    Feed("0123456789ABCDEFxyz");
    session.Write(QByteArray("\x00\xff", 2));
    Feed("!");
    capture.Stop();
    EXPECT_EQ(ReadFile(options.path).toStdString(),
              "00000000 RX 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 |0123456789ABCDEF|\n"
              "00000010 RX 78 79 7a                                        |xyz|\n"
              "00000000 TX 00 ff                                           |..|\n"
              "00000013 RX 21                                              |!|\n");
}

// A full file system stops the capture with a message naming the file and
// the cause; the terminal goes on receiving.
TEST_F(Capture, FullDiskStopsTheCaptureAndTheTerminalGoesOn)
{
    QString message;
    int stopped = 0;
    QObject::connect(&capture, &CCaptureSession::Failed, [&](const QString& m) { message = m; });
    QObject::connect(&capture, &CCaptureSession::Stopped, [&] { ++stopped; });
    CaptureOptions options;
    options.path = QStringLiteral("/dev/full");
    options.append = false;
    options.format = CaptureFormat::Raw;
    ASSERT_TRUE(capture.Start(options));
    pty->Send("lost to the full disk");
    ASSERT_TRUE(WaitFor([&] { return stopped == 1; }));
    EXPECT_FALSE(capture.IsCapturing());
    EXPECT_TRUE(message.contains(QStringLiteral("/dev/full"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << message.toStdString();
    Feed("still here");
    EXPECT_TRUE(received.endsWith("still here"));
    EXPECT_TRUE(session.IsOpen());
}

// A file that does not take the bytes (a pipe nobody reads, as a hung disk
// would) holds neither the poll nor the screen; once it takes them again,
// everything is there, in order.
TEST_F(Capture, AStuckFileHoldsNothingUpAndLosesNothing)
{
    const QString path = File("stuck");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int reader = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CaptureOptions options;
    options.path = path;
    options.format = CaptureFormat::Raw;
    ASSERT_TRUE(capture.Start(options));
    // Far more than a pipe holds: the writer is stuck long before the end.
    const std::string stream = Pattern(400000, 3);
    for (size_t at = 0; at < stream.size(); at += 8000)
        Feed(stream.substr(at, 8000));
    EXPECT_EQ(received.size(), static_cast<qsizetype>(stream.size()));

    // Stop writes what waits: it returns once the pipe took everything.
    std::string drained;
    int readError = 0;
    std::thread drain([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) {
                drained.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                return;  // the writer closed its end
            } else if (errno != EAGAIN) {
                readError = errno;
                return;
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
    });
    capture.Stop();
    drain.join();
    close(reader);
    EXPECT_EQ(readError, 0);
    EXPECT_TRUE(drained == stream) << drained.size() << " of " << stream.size() << " bytes";
}

// A folder that is not there: the capture does not start, and says why.
TEST_F(Capture, MissingFolderIsRefusedWithTheCause)
{
    CaptureOptions options;
    options.path = File("gone/capture.log");
    QString error;
    EXPECT_FALSE(capture.Start(options, &error));
    EXPECT_FALSE(capture.IsCapturing());
    EXPECT_TRUE(error.contains(options.path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOENT)))) << error.toStdString();
}

TEST(CaptureNames, DefaultNameHasNoColons)
{
    const QDateTime when(QDate(2026, 12, 13), QTime(14, 5, 9));
    EXPECT_EQ(DefaultCaptureName(3, when), QStringLiteral("Lorvex_COM3_2026-12-13T14-05-09.log"));
    EXPECT_EQ(SentPath(QStringLiteral("/a/b.c/log")), QStringLiteral("/a/b.c/log_sent"));
}

// Every stamp kind, at a second's edge where the formatter's cached second
// must change, before 1970 and long after.
TEST(CaptureStamps, EveryKind)
{
    serial::ArrivalTime opened { 1'000'000'000, 0 };
    auto at = [](int64_t steadyNs, int64_t wallNs) { return serial::ArrivalTime { steadyNs, wallNs }; };
    StampFormatter f(StampFormat::EpochMicros);
    f.SetOpened(opened);
    EXPECT_EQ(f.Format(at(0, 1'765'634'709'123'456'789), {}), "1765634709.123456");
    f.SetFormat(StampFormat::SinceOpen);
    EXPECT_EQ(f.Format(at(13'345'000'000, 0), {}), "+12.345");
    f.SetFormat(StampFormat::SincePrevious);
    EXPECT_EQ(f.Format(at(2'005'900'000, 0), at(2'000'000'000, 0)), "+0.005");
    EXPECT_EQ(f.Format(at(2'005'900'000, 0), {}), "+0.000");
    for (StampFormat kind : { StampFormat::TimeOfDay, StampFormat::Iso8601 }) {
        StampFormatter g(kind);
        for (int64_t ms : { 1'765'634'709'999LL, 1'765'634'710'000LL, 1'765'634'710'001LL, 86'399'999LL, -1LL }) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
            // The offset is always written out, "+00:00" too (never "Z").
            const int offset = local.offsetFromUtc();
            const QString zone = QStringLiteral("%1%2:%3")
                                     .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                     .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                     .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
            const QString expected = kind == StampFormat::TimeOfDay
                                         ? local.toString(QStringLiteral("hh:mm:ss.zzz"))
                                         : local.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + zone;
            EXPECT_EQ(QString::fromLatin1(g.Format(at(0, ms * 1'000'000), {})), expected) << ms;
        }
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StampFormatFromKey(StampFormatKey(static_cast<StampFormat>(i))), static_cast<StampFormat>(i));
    EXPECT_EQ(StampFormatNames().size(), 5);
}

} // namespace
