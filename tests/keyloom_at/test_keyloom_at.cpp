// keyloom-at as a program against simulated Keyloom ATs on real
// pseudo-terminals entered as COM ports: what it reads is the device's,
// what it writes the device holds, every kind of trouble has its exit code
// and the setup utility's message, and a running Lorvex lends its port.
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/core/KeyloomCommands.h"
#include "wedge_setup/core/DeviceBlocks.h"

#include "common/ipc/PortRequest.h"
#include "common/ipc/WindowDirectory.h"
#include "common/serial/CRS232.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>

using namespace velmora::keyloom;
using velmora::keyloom::sim::KeyloomSimulator;
using velmora::testing::PtyPair;
using velmora::testing::ScopedEnv;
using velmora::testing::TempDir;
using velmora::testing::WaitFor;
using velmora::testing::TestPortMap;

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What one run of keyloom-at left behind. A code of -1 stands for a crash, a kill or a timeout,
// and never equals an expected exit code.
struct Result {
    int code = -1;
    QString out;
    QString err;
    // Filled only when the arguments include --json. Standard output that is not a JSON object
    // leaves it empty.
    QJsonObject json;
};

// Runs the built keyloom-at and waits up to timeoutMs (one minute by default). On timeout the
// process is killed and reaped, so none outlives the test, and the Result reports -1 with a note
// in err.
Result RunTool(const QStringList& args, int timeoutMs = 60000)
{
    QProcess tool;
    tool.start(QStringLiteral(KEYLOOM_AT), args);
    Result r;
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        r.err = QStringLiteral("keyloom-at did not finish");
        return r;
    }
    // A crash gives -1 rather than the exit code, which is meaningless when the exit is not
    // normal.
    r.code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromUtf8(tool.readAllStandardOutput());
    r.err = QString::fromUtf8(tool.readAllStandardError());
    // QStringList::contains matches whole arguments, so only a separate "--json" counts.
    if (args.contains(QStringLiteral("--json")))
        r.json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    return r;
}

// Builds simulator options from their defaults, changing only what the lambda sets, so each device
// in a test names just the fields it needs.
sim::Options With(const std::function<void(sim::Options&)>& set)
{
    sim::Options options;
    set(options);
    return options;
}

// A configuration with a value in many kinds of field, reserved bytes too.
SetupBlocks SiteSetup()
{
    // Starts from the factory defaults, so every difference listed below is a setting that a write
    // changes.
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(1234);
    b.Parameters.SetEopOnGapTime(1);
    b.Parameters.SetInputAutoBaud(0);
    // Reserved bytes are given values too, so a file or transfer that dropped or zeroed them would
    // not match.
    b.Parameters.Reserved()[3] = 0x5A;
    b.Parameters.PushSwitchCmd()[0] = 'P';
    b.Parameters.PushSwitchCmd()[1] = 13;
    b.Parsing[1].SetGroupEnabled(1);
    b.Parsing[1].MatchString()[0] = 'K';
    b.Parsing[2].Reserved()[19] = 0xA5;
    return b;
}

// An unopenable file yields "(missing)" rather than an empty array, so a missing file and an empty
// file stay distinct in comparisons and failure messages.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The ASSERT inside this void helper fails the test but only returns from the helper; the caller
// goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A bench of its own for each use: profile, port map, devices and silent
// lines on pseudo-terminals entered as COM ports, and ports held open.
class Bench {
public:
    // HOME and XDG_CONFIG_HOME point into the bench's own temporary folder, so each run of the
    // tool sees only this bench's profile. home_ is declared before both ScopedEnv members, so it
    // is built before they use it.
    Bench() : configEnv_("XDG_CONFIG_HOME", home_.File("config")), homeEnv_("HOME", home_.Path()) {}

    // Adds a line for COMn and runs a simulator on its master side; the tool reaches the slave
    // side through the port map. The returned reference stays valid as more devices are added,
    // since each simulator lives behind a unique_ptr.
    KeyloomSimulator& AddDevice(int com, sim::Options options = {})
    {
        // pty refers to the object behind the unique_ptr, which does not move when ptys_ grows.
        // That is what lets the hang-up lambda capture it by reference.
        auto& pty = AddLine(com);
        devices_.push_back(std::make_unique<KeyloomSimulator>(std::move(options)));
        // A device that vanishes hangs its line up.
        devices_.back()->Start(pty.Master(), [&pty] { pty.CloseMaster(); });
        return *devices_.back();
    }
    // A line with nothing on it. Lines are numbered by the order of AddLine and AddDevice calls,
    // and SlavePath(line) uses that number.
    PtyPair& AddLine(int com)
    {
        ptys_.push_back(std::make_unique<PtyPair>());
        // The programs started meanwhile must not inherit the line: an
        // inherited descriptor would look like a port they hold.
        ::fcntl(ptys_.back()->Master(), F_SETFD, FD_CLOEXEC);
        ::fcntl(ptys_.back()->Slave(), F_SETFD, FD_CLOEXEC);
        // Enters the slave side's path as COMn in the test port map.
        map_.Link(com, ptys_.back()->SlavePath());
        return *ptys_.back();
    }
    // Another program holds COMn while the bench lives.
    void Hold(int com)
    {
        // Opens COMn at 9600-N-8-1 and keeps the port object, so the port stays held until the
        // bench is destroyed.
        holders_.push_back(std::make_unique<velmora::serial::CRS232>());
        ASSERT_TRUE(holders_.back()->OpenPort(com, 9600, 'N', 8, 1));
    }
    // Only builds a path inside the temporary home; nothing is created.
    QString Path(const char* name) const { return QString::fromStdString(home_.File(name)); }
    // at() throws for a number beyond the lines added so far.
    const std::string& SlavePath(size_t line) const { return ptys_.at(line)->SlavePath(); }

private:
    TempDir home_;
    ScopedEnv configEnv_;
    ScopedEnv homeEnv_;
    TestPortMap map_;
    // Members are destroyed in reverse order: held ports first, then the simulators, then their
    // pseudo-terminals, then the port map, the environment and the folder.
    std::vector<std::unique_ptr<PtyPair>> ptys_;
    std::vector<std::unique_ptr<KeyloomSimulator>> devices_;
    std::vector<std::unique_ptr<velmora::serial::CRS232>> holders_;
};

// The file a setup is kept in, built by hand: the header (version 1,
// header 32, parameter block 128, parsing block 112, three of them), then
// the parameter block and the parsing blocks of groups 1, 2 and 3.
QByteArray Golden(const SetupBlocks& b)
{
    // 8 header bytes, the group count, then 23 zeros make the 32-byte header. The file is 32 + 128
    // + 3 × 112 = 496 bytes.
    QByteArray image = QByteArray::fromHex("0100200080007000") + QByteArray(1, 3) + QByteArray(23, 0);
    image += QByteArray(reinterpret_cast<const char*>(b.Parameters.bytes.data()), 128);
    // Parsing blocks follow in the order of b.Parsing, group 1 first.
    for (const ParsingBlock& group : b.Parsing)
        image += QByteArray(reinterpret_cast<const char*>(group.bytes.data()), 112);
    return image;
}

// The closing hint of the no-device and port-in-use messages, expected word for word on standard
// error.
const QString Advice = QStringLiteral("Be sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.");

} // namespace

TEST(KeyloomAt, PortsListsEveryInstalledPortWithItsDevice)
{
    {
        // A bench of its own, destroyed at the closing brace before the second one sets up its
        // lines.
        Bench bench;
        const Result none = RunTool({"ports"});
        EXPECT_EQ(none.code, 0) << none.err.toStdString();
        EXPECT_EQ(none.out, QStringLiteral("No COM port is installed.\n"));
        EXPECT_EQ(none.err, QString());
    }
    Bench bench;
    // Lines are added as COM12, COM3 and COM1, so slave paths 0, 1 and 2 belong to those ports.
    // The listing must still come out sorted by port number.
    bench.AddLine(12);
    bench.AddDevice(3);
    bench.AddLine(1);
    const QString com12 = QString::fromStdString(bench.SlavePath(0));
    const QString com3 = QString::fromStdString(bench.SlavePath(1));
    const QString com1 = QString::fromStdString(bench.SlavePath(2));

    const Result listed = RunTool({"ports"});
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    // The first column is eight characters wide: "COM1" takes four blanks and "COM12" takes three.
    EXPECT_EQ(listed.out, QStringLiteral("Port    Registry Description\n"
                                         "COM1    %1\n"
                                         "COM3    %2\n"
                                         "COM12   %3\n")
                              .arg(com1, com3, com12));
    EXPECT_EQ(listed.err, QString());

    // The JSON lists the same ports in the same order, each with its number, name and device path.
    const Result json = RunTool({"ports", "--json"});
    EXPECT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject expected{
        {"ok", true},
        {"exitCode", 0},
        {"ports", QJsonArray{QJsonObject{{"port", 1}, {"name", "COM1"}, {"device", com1}},
                             QJsonObject{{"port", 3}, {"name", "COM3"}, {"device", com3}},
                             QJsonObject{{"port", 12}, {"name", "COM12"}, {"device", com12}}}},
    };
    EXPECT_EQ(json.json, expected) << json.out.toStdString();
}

TEST(KeyloomAt, FindNamesThePortAndTheDeviceIdentity)
{
    Bench bench;
    bench.AddLine(2);  // searched first, nothing on it
    bench.AddDevice(5, With([](sim::Options& o) {
        o.product = "Line 4 wedge";
        o.firmwareVersion = "2.10";
        o.firmwareDate = "Jan 02 2026";
        o.serialNumber = "KA99001";
    }));

    // Without --port the tool searches and names the first port with a device, here COM5 after the
    // silent COM2. The model number is not among the options set above, yet KLOM-AT is expected.
    const Result found = RunTool({"find"});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    EXPECT_EQ(found.out, QStringLiteral("Keyloom AT found on COM5 @ 9600-N-8-1\n"
                                        "Product description = Line 4 wedge\n"
                                        "Model number = KLOM-AT\n"
                                        "Firmware version = 2.10\n"
                                        "Firmware date = Jan 02 2026\n"
                                        "Serial number = KA99001\n"));
    EXPECT_EQ(found.err, QString());

    // With --port 5 the tool goes straight to that port.
    const Result json = RunTool({"find", "--port", "5", "--json"});
    EXPECT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject expected{
        {"ok", true},
        {"exitCode", 0},
        {"port", 5},
        {"name", "COM5"},
        {"identity", QJsonObject{{"product", "Line 4 wedge"},
                                 {"model", "KLOM-AT"},
                                 {"firmwareVersion", "2.10"},
                                 {"firmwareDate", "Jan 02 2026"},
                                 {"serialNumber", "KA99001"}}},
    };
    EXPECT_EQ(json.json, expected) << json.out.toStdString();
}

TEST(KeyloomAt, ReadSavesExactlyTheDeviceBlocks)
{
    Bench bench;
    bench.AddLine(1);  // searched first, nothing on it
    KeyloomSimulator& device = bench.AddDevice(3);
    device.SetBlocks(SiteSetup());
    const QString file = bench.Path("read.KLom_AT");

    // Found by searching past the silent COM1. The saved file must equal, byte for byte, the file
    // built by hand, and reading must leave the device's blocks as they were.
    const Result searched = RunTool({"read", file});
    ASSERT_EQ(searched.code, 0) << searched.err.toStdString();
    EXPECT_EQ(searched.out, QStringLiteral("COM3: setup read and saved to %1\n").arg(file));
    EXPECT_EQ(ReadAll(file), Golden(SiteSetup()));
    EXPECT_EQ(device.Blocks(), SiteSetup());

    // Removed, so the second run has to create the file afresh rather than leave the first one in
    // place.
    QFile::remove(file);
    const Result named = RunTool({"read", file, "--port", "3", "--json"});
    ASSERT_EQ(named.code, 0) << named.err.toStdString();
    EXPECT_EQ(named.json.value("port").toInt(), 3);
    EXPECT_EQ(named.json.value("file").toString(), file);
    EXPECT_EQ(ReadAll(file), Golden(SiteSetup()));
}

TEST(KeyloomAt, WriteLeavesTheDeviceHoldingTheFileBlocks)
{
    Bench bench;
    KeyloomSimulator& device = bench.AddDevice(4);
    const QString file = bench.Path("site.KLom_AT");
    WriteAll(file, Golden(SiteSetup()));

    // Written to a named port; no search is made.
    const Result r = RunTool({"write", file, "--port", "4"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Gap time, end of packet on a gap, automatic baud rate, the push
    // switch, parsing group 2 on and its match string, and the reserved
    // bytes of the parameter block and of parsing group 3.
    EXPECT_EQ(r.out, QStringLiteral("COM4: setup sent and verified (8 settings changed)\n"));
    EXPECT_EQ(device.Blocks(), SiteSetup());
    // Writing must leave the setup file as it was.
    EXPECT_EQ(ReadAll(file), Golden(SiteSetup()));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(KeyloomAt, WriteAllProvisionsEveryDeviceOnEveryPort)
{
    Bench bench;
    KeyloomSimulator& first = bench.AddDevice(2);
    bench.AddLine(3);
    KeyloomSimulator& second = bench.AddDevice(4);
    // This one reports the input settings it detected: they are what it gets.
    KeyloomSimulator& third = bench.AddDevice(6, With([](sim::Options& o) { o.detected = {{8, 'E', 7, 1}}; }));
    // Another program has this one: it is reported, not touched, and fails nothing.
    KeyloomSimulator& held = bench.AddDevice(8);
    bench.Hold(8);
    const QString file = bench.Path("site.KLom_AT");
    SetupBlocks setup = SiteSetup();
    // With the automatic baud rate on in the file, a device's detected input settings replace the
    // file's, which is why third ends up holding detected rather than setup.
    setup.Parameters.SetInputAutoBaud(1);
    WriteAll(file, Golden(setup));
    SetupBlocks detected = setup;
    detected.Parameters.SetInputBaudCode(8);
    detected.Parameters.SetInputParity('E');
    detected.Parameters.SetInputDataBits(7);

    // --all walks every mapped port in number order: COM2, COM3, COM4, COM6, COM8.
    const Result r = RunTool({"write", file, "--all"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The automatic baud rate stays on: seven settings; the detected input
    // settings add one.
    EXPECT_EQ(r.out, QStringLiteral("COM2: setup sent and verified (7 settings changed)\n"
                                    "COM3: no Keyloom AT\n"
                                    "COM4: setup sent and verified (7 settings changed)\n"
                                    "COM6: setup sent and verified (8 settings changed)\n"
                                    "COM6: sent as the device detected it: Home: Connected serial device communications: "
                                    "9600-N-8-1 -> 19.2K-E-7-1\n"
                                    "COM8: not searched: COM8 is in use by another program.\n"
                                    "Keyloom AT set up on 3 ports: COM2, COM4, COM6\n"));
    EXPECT_EQ(first.Blocks(), setup);
    EXPECT_EQ(second.Blocks(), setup);
    EXPECT_EQ(third.Blocks(), detected);
    // An empty transcript means not one command reached the held device.
    EXPECT_TRUE(held.Transcript().empty());
    EXPECT_EQ(ReadAll(file), Golden(setup));  // the file keeps what it said

    // Again, as a script sees it: nothing left to change.
    const Result again = RunTool({"write", file, "--all", "--json"});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    const QJsonArray devices = again.json.value("devices").toArray();
    ASSERT_EQ(devices.size(), 5);
    const char* statuses[] = {"written", "no-device", "written", "written", "in-use"};
    const int ports[] = {2, 3, 4, 6, 8};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject d = devices[i].toObject();
        EXPECT_EQ(d.value("port").toInt(), ports[i]);
        EXPECT_EQ(d.value("status").toString(), QString::fromLatin1(statuses[i])) << ports[i];
        EXPECT_TRUE(d.value("changed").toArray().isEmpty()) << ports[i];
    }
}

TEST(KeyloomAt, ResetLeavesFactoryDefaultsAndReadsThemBack)
{
    Bench bench;
    KeyloomSimulator& device = bench.AddDevice(5, With([](sim::Options& o) { o.resetBusyMs = 0; }));
    device.SetBlocks(SiteSetup());
    const Result r = RunTool({"reset", "--port", "5", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value("port").toInt(), 5);
    EXPECT_TRUE(r.json.value("factoryDefaults").toBool());
    EXPECT_EQ(device.Blocks(), SetupBlocks::FactoryDefaults());
    const auto transcript = device.Transcript();
    // Counting starts at the reset, so reads made before it are not included.
    const auto reset = std::find(transcript.begin(), transcript.end(), "<Z");
    ASSERT_NE(reset, transcript.end());
    // Read back after the reset: both copies of the parameter block.
    EXPECT_EQ(std::count(reset, transcript.end(), "<$:PS"), 2);
}

TEST(KeyloomAt, ShowAndDiffNameSettingsAsThePagesDo)
{
    Bench bench;
    const QString a = bench.Path("a.KLom_AT");
    const QString b = bench.Path("b.KLom_AT");
    SetupBlocks changed = SetupBlocks::FactoryDefaults();
    changed.Parsing[0].SetEopChar(9);
    WriteAll(a, Golden(SetupBlocks::FactoryDefaults()));
    WriteAll(b, Golden(changed));

    const Result files = RunTool({"diff", a, b});
    // diff exits with 1 when it finds differences and with 0 when there are none, as the
    // comparison with COM3 below shows.
    EXPECT_EQ(files.code, 1) << files.err.toStdString();
    // Parse #1 is Parsing[0]; character 9 is shown as {Tab}, and the default is shown as {CR}.
    EXPECT_EQ(files.out, QStringLiteral("Parse #1: End-of-packet character: {CR} -> {Tab}\n"));

    const Result shown = RunTool({"show", b});
    EXPECT_EQ(shown.code, 0);
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\nParse #1\n  Enable parsing group 1: off\n"))) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\n  End-of-packet character: {Tab}\n\nParse #2\n"))) << shown.out.toStdString();

    // COM3's device holds exactly what file b holds, so comparing the two prints nothing.
    bench.AddDevice(3).SetBlocks(changed);
    const Result same = RunTool({"diff", b, "COM3"});
    EXPECT_EQ(same.code, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty());

    // Sources take the order they were given in: --port 3 comes first, so "a" is COM3 ({Tab}) and
    // "b" is the file ({CR}).
    const Result device = RunTool({"diff", "--port", "3", a, "--json"});
    EXPECT_EQ(device.code, 1) << device.err.toStdString();
    EXPECT_EQ(device.json.value("a").toString(), QStringLiteral("COM3"));
    EXPECT_EQ(device.json.value("b").toString(), a);
    const QJsonArray differences = device.json.value("differences").toArray();
    ASSERT_EQ(differences.size(), 1);
    const QJsonObject d = differences[0].toObject();
    EXPECT_EQ(d.value("page").toString(), QStringLiteral("Parse #1"));
    EXPECT_EQ(d.value("key").toString(), QStringLiteral("Parsing1.EopChar"));
    EXPECT_EQ(d.value("label").toString(), QStringLiteral("End-of-packet character"));
    EXPECT_EQ(d.value("a").toString(), QStringLiteral("{Tab}"));
    EXPECT_EQ(d.value("b").toString(), QStringLiteral("{CR}"));
}

TEST(KeyloomAt, EachKindOfTroubleHasItsCodeAndMessage)
{
    // Copied into a local so the lambdas in the table below can add it to their messages.
    const QString advice = Advice;
    struct Case {
        const char* what;
        std::function<void(Bench&)> setUp;
        QStringList args;  // $TARGET: an existing file; $SETUP: a setup file; $BAD: 497 bytes
        int code;
        const char* kind;  // the code's name in the JSON output
        QString message;   // contained in standard error ($... replaced)
    };
    // Exit codes by kind: 2 usage, 3 no-device, 4 device-error, 5 file-unreadable, 6 port-in-use,
    // 7 file-not-written.
    const Case cases[] = {
        {"bad port", [](Bench&) {}, {"read", "$TARGET", "--port", "x"}, 2, "usage",
         "keyloom-at: Invalid port 'x' (a COM port number from 1 to 200, as 3 or COM3)"},
        {"silent line", [](Bench& b) { b.AddLine(3); }, {"find"}, 3, "no-device",
         "Could not find a Keyloom AT connected to a serial port.\n\nSerial port(s) checked: COM3\n\n" + advice},
        {"port not installed", [](Bench& b) { b.AddDevice(3); }, {"read", "$TARGET", "--port", "9"}, 3, "no-device",
         "Serial port(s) checked: COM9\n\n" + advice + "\nCOM9 is not installed."},
        {"parameter readings differ", [](Bench& b) { b.AddDevice(3, With([](sim::Options& o) { o.secondParameterRead = sim::SecondReadFault::Differ; })); },
         {"read", "$TARGET", "--port", "3"}, 4, "device-error",
         "Unable to read the Keyloom parameter data.\nCOM3: the parameter block came back short or differed between its two readings."},
        {"echo of parsing block 2 wrong", [](Bench& b) { b.AddDevice(3, With([](sim::Options& o) { o.badEcho = 2; })); },
         {"write", "$SETUP", "--port", "3"}, 4, "device-error",
         "Unable to send the paramter data to Keyloom.\nCOM3: the echo of the parsing block of group 2 (Parse #2) came back short or "
         "different; the blocks after it were not sent."},
        {"device gone before it stored", [](Bench& b) { b.AddDevice(3, With([](sim::Options& o) { o.vanishAt.command = cmd::Store; })); },
         {"write", "$SETUP", "--port", "3"}, 4, "device-error",
         "Unable to send the paramter data to Keyloom.\nCOM3: the Keyloom AT went away before it was told to store the blocks; "
         "it keeps the setup it had."},
        {"reset not acknowledged", [](Bench& b) { b.AddDevice(3, With([](sim::Options& o) { o.resetBusyMs = 0; o.ackOnPoll = 101; })); },
         {"reset", "--port", "3"}, 4, "device-error", QStringLiteral("Unable to communicate with Keyloom.\n\nPress the \"Find the Keyloom\" button tp reconnect to Keyloom.")},
        {"setup file missing", [](Bench& b) { b.AddDevice(3); }, {"write", "$MISSING", "--port", "3"}, 5, "file-unreadable",
         "Unable to read the Keyloom AT configuration file:\n\n$MISSING"},
        {"setup file of wrong length", [](Bench&) {}, {"show", "$BAD"}, 5, "file-unreadable",
         "Invalid Keyloom AT configuration file, the file length is not correct.\n\n$BAD"},
        {"port held by another program", [](Bench& b) { b.AddDevice(3); b.Hold(3); }, {"read", "$TARGET", "--port", "3"}, 6, "port-in-use",
         "Serial port(s) checked: COM3\n\n" + advice + "\nCOM3 is in use by another program."},
        {"file cannot be saved", [](Bench& b) { b.AddDevice(3); }, {"read", "$NODIR/x.KLom_AT", "--port", "3"}, 7, "file-not-written",
         "Unable to save the Keyloom AT configuration file:\n\n$NODIR/x.KLom_AT"},
    };
    // Each case gets a fresh bench, so devices, held ports and files never carry over from one
    // case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        c.setUp(bench);
        // The read's target is filled beforehand, so a failed read that touched it would show.
        const QByteArray previous = "an older file that must stay as it is";
        const QString target = bench.Path("target.KLom_AT");
        const QString setup = bench.Path("site.KLom_AT");
        const QString bad = bench.Path("bad.KLom_AT");
        WriteAll(target, previous);
        WriteAll(setup, Golden(SiteSetup()));
        // The golden file plus one zero byte, 497 bytes in all, is one byte too long.
        WriteAll(bad, Golden(SiteSetup()) + '\0');
        // Replaces the placeholders in the arguments and in the expected message alike. The
        // $MISSING file and the $NODIR folder are never created.
        auto expand = [&](QString text) {
            return text.replace(QStringLiteral("$TARGET"), target)
                .replace(QStringLiteral("$SETUP"), setup)
                .replace(QStringLiteral("$BAD"), bad)
                .replace(QStringLiteral("$MISSING"), bench.Path("missing.KLom_AT"))
                .replace(QStringLiteral("$NODIR"), bench.Path("no-such-folder"));
        };
        QStringList args;
        for (const QString& a : c.args)
            args << expand(a);
        // --json is always added, so each case checks the JSON kind and code as well as the
        // standard error message.
        args << QStringLiteral("--json");

        const Result r = RunTool(args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // contains rather than equals: the expected message may be only part of what standard
        // error holds.
        EXPECT_TRUE(r.err.contains(expand(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.json.value("ok").toBool());
        EXPECT_EQ(r.json.value("exitCode").toInt(), c.code);
        EXPECT_EQ(r.json.value("error").toObject().value("kind").toString(), QString::fromLatin1(c.kind));
        // Nothing half-written: neither the read's target nor the written setup changed.
        EXPECT_EQ(ReadAll(target), previous);
        EXPECT_EQ(ReadAll(setup), Golden(SiteSetup()));
    }
}

namespace {

// A message none of our programs sends: posted after the port requests
// have arrived, it comes after any that follow them from the same sender.
constexpr unsigned MarkerMessage = 0x7F01;

// Terminal windows in the directory besides `recorder`.
int LorvexWindows(const velmora::ipc::WindowDirectory& recorder)
{
    // Counts visible windows of the terminal's kind. The recorder shows a title of the same kind,
    // so it is left out by its service name; each comparison adds 1 or 0.
    int n = 0;
    for (const auto& w : velmora::ipc::WindowDirectory::FindVisibleWindows({QStringLiteral("Velmora Lorvex")}))
        n += w.service != recorder.ServiceName();
    return n;
}

// True while process `pid` has `device` open.
bool HoldsDevice(qint64 pid, const std::string& device)
{
    // Each entry of /proc/<pid>/fd is a symbolic link to what the process has open. If the process
    // has gone, the iterator starts at its end, and an unreadable link gives an empty path, so
    // both cases yield false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError).string() == device)
            return true;
    }
    return false;
}

} // namespace

TEST(KeyloomAt, RunningLorvexIsAskedOnceToLetGoOfItsPortAndOnceToTakeItBack)
{
    // The window directory runs over the session bus, so the test stops without one.
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    Bench bench;
    KeyloomSimulator& device = bench.AddDevice(7);
    const std::string line = bench.SlavePath(0);
    const QString file = bench.Path("site.KLom_AT");
    WriteAll(file, Golden(SiteSetup()));

    // Beside the real terminal, a window that only records the port
    // requests posted to terminals: every one, however quickly another
    // follows it.
    std::vector<int> requests;
    bool marked = false;
    // Its callbacks supply the title, report the window as visible, and record each message; it
    // receives port requests as a terminal would.
    velmora::ipc::WindowDirectory recorder(velmora::ipc::WindowDirectory::Callbacks{
        [] { return QStringLiteral("Velmora Lorvex (COM9 @ 9600-N-8-1)"); }, [] { return true; },
        [&](unsigned message, int wParam, int) {
            // Kept in arrival order, so the sequence of requests can be compared exactly.
            if (message == velmora::ipc::WM_PORT_REQUEST)
                requests.push_back(wParam);
            if (message == MarkerMessage)
                marked = true;
        },
        {}});
    ASSERT_TRUE(recorder.IsRegistered());

    QProcess lorvex;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the terminal run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    lorvex.setProcessEnvironment(env);
    lorvex.start(QStringLiteral(LORVEX), {QStringLiteral("-H"), QStringLiteral("-C7")});
    ASSERT_TRUE(lorvex.waitForStarted());
    const qint64 pid = lorvex.processId();
    // First the terminal must appear in the directory beside the recorder, then it must actually
    // hold COM7's line.
    ASSERT_TRUE(WaitFor([&] { return LorvexWindows(recorder) == 1; }, 30000)) << "Lorvex did not show up in the window directory";
    ASSERT_TRUE(WaitFor([&] { return HoldsDevice(pid, line); }, 20000)) << "Lorvex does not hold its port";

    // Read and write in one command: the terminal is asked to let go of
    // its port once and to take it back once, at the end.
    QProcess tool;
    // Started directly rather than through RunTool, so the test waits with WaitFor, with up to
    // 120000 ms, while the tool runs.
    tool.start(QStringLiteral(KEYLOOM_AT), {QStringLiteral("write"), file, QStringLiteral("--port"), QStringLiteral("7")});
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return tool.state() == QProcess::NotRunning; }, 120000)) << "keyloom-at did not finish";
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(device.Blocks(), SiteSetup());
    // Waits until the last request recorded is 1004, the port being handed back.
    ASSERT_TRUE(WaitFor([&] { return !requests.empty() && requests.back() == 1004; }, 20000))
        << "the terminals were never given their port back";
    // Posted to the recorder only, after the tool has finished.
    ASSERT_TRUE(velmora::ipc::WindowDirectory::PostMessage(recorder.ServiceName(), MarkerMessage, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return marked; }, 20000)) << "the marker message never arrived";
    // 1003: let go of the port; 1004: take it back.
    EXPECT_EQ(requests, (std::vector<int>{1003, 1004}));
    // After the request to take it back, the terminal must reopen the line and still be running.
    EXPECT_TRUE(WaitFor([&] { return HoldsDevice(pid, line); }, 20000)) << "Lorvex did not take its port back";
    EXPECT_EQ(lorvex.state(), QProcess::Running);

    // Stops the terminal and waits up to five seconds for it to end.
    lorvex.terminate();
    lorvex.waitForFinished(5000);
}
