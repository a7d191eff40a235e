// The device link against the simulated Keyloom AT on real pseudo-terminals.
#include "wedge_setup/core/CSerial_Com.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "tests/support/TestSupport.h"
#include "tests/wedge_core/LinkTestSupport.h"
#include "common/ipc/PortRequest.h"
#include "common/serial/CRS232.h"
#include "common/ipc/WindowDirectory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace velmora::keyloom;
using velmora::keyloom::sim::KeyloomSimulator;
using velmora::testing::PtyPair;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;
using velmora::keyloom::testing::Profile;
using velmora::keyloom::testing::RecordingUi;
using Commands = std::vector<std::string>;

namespace {

// Builds default simulator options and lets the lambda change only the fields a test cares about.
sim::Options With(const std::function<void(sim::Options&)>& set)
{
    sim::Options options;
    set(options);
    return options;
}

// A private profile, port map and settings for every test.
class LinkTest : public ::testing::Test {
protected:
    // The user-scope QSettings path must point at the test's own folder before Profile().clear(),
    // or the clear would hit the real profile.
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.Path()));
        Profile().clear();
    }

    // A line with a simulated device on it, entered as COMn.
    KeyloomSimulator& AddDevice(int com, sim::Options options = {})
    {
        // The fixture's vectors own both the pseudo-terminal and the simulator, so the returned
        // reference outlives this call even when the vectors grow. The simulator serves the master
        // end while the link opens the slave through the map.
        auto pty = std::make_unique<PtyPair>();
        map_.Link(com, pty->SlavePath());
        auto device = std::make_unique<KeyloomSimulator>(std::move(options));
        device->Start(pty->Master());
        ptys_.push_back(std::move(pty));
        devices_.push_back(std::move(device));
        return *devices_.back();
    }
    // A line with nothing on it, entered as COMn.
    PtyPair& AddSilentPort(int com)
    {
        // Nothing reads this master end, so whatever the link writes stays there for WrittenBefore
        // to collect.
        ptys_.push_back(std::make_unique<PtyPair>());
        map_.Link(com, ptys_.back()->SlavePath());
        return *ptys_.back();
    }
    // The profile holds two 200-character strings of '0' and '1', where index p - 1 stands for
    // COMp. For example, ports {2} sets index 1; the ports given must lie in 1 to 200.
    void SetUsePorts(std::initializer_list<int> ports, std::initializer_list<int> installedBefore)
    {
        QString use(200, u'0');
        for (int p : ports)
            use[p - 1] = u'1';
        QString installed(200, u'0');
        for (int p : installedBefore)
            installed[p - 1] = u'1';
        Profile().setValue(QStringLiteral("Settings/UsePorts"), use);
        Profile().setValue(QStringLiteral("Settings/InstalledPorts"), installed);
    }
    // Everything the link found and read, checked at the end of a test.
    void ExpectBalancedCursor() { EXPECT_EQ(ui.depth, 0); }

    // Members are destroyed in reverse order of declaration, so the simulators in devices_ go
    // before the pseudo-terminals in ptys_ that they serve.
    TempDir config_;
    TestPortMap map_;
    std::vector<std::unique_ptr<PtyPair>> ptys_;
    std::vector<std::unique_ptr<KeyloomSimulator>> devices_;

public:
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
};

// A configuration with a value in every kind of field, reserved bytes too.
SetupBlocks DeviceSetup()
{
    // Starts from the defaults and changes a value in each kind of field, including reserved
    // bytes, so a read or write that drops any of them breaks the comparison. Auto baud is off
    // here, which keeps the write sequences free of detection.
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(1234);
    b.Parameters.SetInputAutoBaud(0);
    b.Parameters.Reserved()[3] = 0x5A;
    b.Parameters.SetPresetByte(33);
    b.Parsing[1].SetGroupEnabled(1);
    b.Parsing[1].MatchString()[0] = 'K';
    b.Parsing[2].Reserved()[19] = 0xA5;
    return b;
}

const Commands IdentifyCommands{"<$:E0", "<V"};
// The expected read sequence fetches the parameter block and each parsing group twice. The fault
// tests show that a second read that differs, or comes back short, fails the read.
const Commands ReadCommands{"<SR", "<$:PS", "<SR", "<$:PS", "<SR", "<$:RS0", "<$:RS0", "<SR", "<$:RS1", "<$:RS1",
                            "<SR", "<$:RS2", "<$:RS2", "<SF", "<$:E1"};

Commands Join(std::initializer_list<Commands> parts)
{
    Commands all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The ports text is appended as is, so callers pass their own leading space and separators, such
// as " COM2, COM4, COM9".
QString NotFoundMessage(const char* ports)
{
    return QStringLiteral("Could not find a Keyloom AT connected to a serial port.\n\nSerial port(s) checked:") + QString::fromLatin1(ports) +
           QStringLiteral("\n\nBe sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.");
}

// What the device has received once it heard `expected.size()` commands (or
// gave up waiting): its serving thread may still be reading the last ones
// when a sequence returns.
Commands Heard(const KeyloomSimulator& device, const Commands& expected)
{
    // Polls every 2 ms, for at most 20 s, until the transcript has at least as many entries as
    // expected. It then returns the whole transcript, so extra commands still show in the
    // comparison.
    QDeadlineTimer deadline(20000);
    while (device.Transcript().size() < expected.size() && !deadline.hasExpired())
        QThread::msleep(2);
    return device.Transcript();
}

// Runs events until `done` holds; false when it never did. The deadline
// only tells "never" from "late": it costs nothing when the event comes.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    // Events run in 20 ms slices so that callbacks queued on this thread get delivered. The result
    // is done() checked once more after the loop.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// Everything the engines wrote to the line so far. A marker written after
// them on the line's own end comes out behind their bytes, so the wait ends
// with the marker, not after a guessed quiet time.
std::string WrittenBefore(PtyPair& line)
{
    // The marker is written on the slave end, where the link writes, and read back from the master
    // together with the link's bytes. Reading stops as soon as the received text ends with the
    // marker, or after 20 s.
    static const std::string marker = "\x01end-of-test\x02";
    [[maybe_unused]] const ssize_t n = ::write(line.Slave(), marker.data(), marker.size());
    std::string got;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && (got.size() < marker.size() || got.compare(got.size() - marker.size(), marker.size(), marker) != 0)) {
        const auto chunk = line.Receive(1, std::chrono::milliseconds(200));
        got.append(chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(got.size() >= marker.size() && got.compare(got.size() - marker.size(), marker.size(), marker) == 0)
        << "the marker never came through the line";
    // The marker is stripped when it arrived; otherwise everything received comes back as it is.
    // An empty result means the link wrote nothing to this line.
    return got.size() >= marker.size() ? got.substr(0, got.size() - marker.size()) : got;
}

// A message no program of ours sends: posted after the link's own messages
// on the same bus connection, it arrives after them.
constexpr unsigned MarkerMessage = 0x7F01;

// The link's own waits, never a copy of their values.
const LinkTiming Timing{};

} // namespace

// A successful Find leaves the engine closed and stores COM3 as LastPort. Both Current and
// DeviceCopy hold the device's blocks, with the state at -1. The UI sees "find" and then "read".
TEST_F(LinkTest, FindAndReadTakesTheDeviceBlocks)
{
    KeyloomSimulator& device = AddDevice(3);
    device.SetBlocks(DeviceSetup());
    CSerial_Com link(ui);
    ASSERT_TRUE(link.Find(doc));

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(link.Connected, 1);
    EXPECT_EQ(link.DevicePort, 3);
    EXPECT_FALSE(link.Engine.IsOpen());
    EXPECT_EQ(Profile().value(QStringLiteral("Settings/LastPort")).toInt(), 3);
    EXPECT_EQ(doc.Current, DeviceSetup());
    EXPECT_EQ(doc.DeviceCopy, DeviceSetup());
    EXPECT_EQ(doc.DeviceCompareState, -1);
    EXPECT_EQ(doc.OpenedFromFile, 0);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"find", "read"}));
    ExpectBalancedCursor();

    const Commands heard = Join({IdentifyCommands, ReadCommands});
    EXPECT_EQ(Heard(device, heard), heard);
    // Exactly these bytes and nothing else went out: no terminators.
    EXPECT_EQ(device.RawInput(), "<$:E0<V<SR<$:PS<SR<$:PS<SR<$:RS0<$:RS0<SR<$:RS1<$:RS1<SR<$:RS2<$:RS2<SF<$:E1");
}

// LastPort 5 is tried first and answers, so COM1 never receives a byte. The wait cursor is never
// nested deeper than one level.
TEST_F(LinkTest, LastPortAnswersWithoutTouchingOtherPorts)
{
    PtyPair& other = AddSilentPort(1);
    KeyloomSimulator& device = AddDevice(5);
    Profile().setValue(QStringLiteral("Settings/LastPort"), 5);
    CSerial_Com link(ui);
    ASSERT_TRUE(link.Find(doc));
    EXPECT_EQ(link.DevicePort, 5);
    EXPECT_EQ(WrittenBefore(other), "");
    const Commands heard = Join({IdentifyCommands, ReadCommands});
    EXPECT_EQ(Heard(device, heard), heard);
    EXPECT_EQ(ui.maxDepth, 1);  // only the read showed the wait cursor
    ExpectBalancedCursor();
}

// Each round builds its own port map, profile and device, so no LastPort value leaks into the next
// round. The values -1, 0 and 201 lie outside 1 to 200, and 4 is a port the user deselected.
TEST_F(LinkTest, IgnoredLastPortRunsTheFullSearch)
{
    // LastPort values that must not be tried first; COM4 is installed but
    // deselected in UsePorts and must stay untouched.
    for (int last : {-1, 0, 201, 4}) {
        SCOPED_TRACE(last);
        TestPortMap map;
        std::vector<std::unique_ptr<PtyPair>> lines;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.Path()));
        Profile().clear();
        PtyPair deselected;
        map.Link(4, deselected.SlavePath());
        PtyPair line;
        map.Link(2, line.SlavePath());
        KeyloomSimulator device;
        device.Start(line.Master());
        // Only COM2 is selected. COM4 was already listed as installed, so it does not count as
        // newly installed and stays out of the search.
        SetUsePorts({2}, {2, 4});
        Profile().setValue(QStringLiteral("Settings/LastPort"), last);

        RecordingUi recorder;
        CKeyloom_AT_SetupDocData data;
        CSerial_Com link(recorder);
        ASSERT_TRUE(link.Find(data));
        EXPECT_EQ(link.DevicePort, 2);
        // A successful search stores the port it found as the new LastPort.
        EXPECT_EQ(Profile().value(QStringLiteral("Settings/LastPort")).toInt(), 2);
        EXPECT_EQ(WrittenBefore(deselected), "");
        EXPECT_TRUE(recorder.messages.empty());
        device.Stop();
    }
}

// The three silent ports are tried one after another. Each gets exactly the identify commands and
// nothing more. The elapsed time must cover each port's quiet wait plus its reply timeout, and one
// message lists all three ports.
TEST_F(LinkTest, SearchOverSeveralPortsNamesThemAll)
{
    std::vector<PtyPair*> silent{&AddSilentPort(2), &AddSilentPort(4), &AddSilentPort(9)};
    CSerial_Com link(ui);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.Find(doc));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], NotFoundMessage(" COM2, COM4, COM9"));
    for (PtyPair* p : silent)
        EXPECT_EQ(WrittenBefore(*p), "<$:E0<V");
    EXPECT_EQ(link.Connected, 0);
    EXPECT_FALSE(link.Engine.IsOpen());
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(doc.DeviceCompareState, 0);
    // Three ports that open but stay silent cost their quiet wait and reply timeout.
    EXPECT_GE(elapsed, std::chrono::milliseconds(3 * (Timing.QuietMs + Timing.IdentifyMs)));
    ExpectBalancedCursor();
}

// A short reply, a reply with the wrong prefix and no reply all count as no device, so the search
// moves on to COM6. Each rejected device heard only the identify commands.
TEST_F(LinkTest, WrongIdentificationRepliesCountAsNoDevice)
{
    AddDevice(1, With([](sim::Options& o) { o.identify = sim::IdentifyMode::Short; }));
    AddDevice(2, With([](sim::Options& o) { o.identify = sim::IdentifyMode::WrongPrefix; }));
    AddDevice(3, With([](sim::Options& o) { o.identify = sim::IdentifyMode::Silent; }));
    KeyloomSimulator& good = AddDevice(6);
    CSerial_Com link(ui);
    ASSERT_TRUE(link.Find(doc));
    EXPECT_EQ(link.DevicePort, 6);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Heard(good, Join({IdentifyCommands, ReadCommands})).size(), IdentifyCommands.size() + ReadCommands.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Heard(*devices_[i], IdentifyCommands), IdentifyCommands) << i;
}

// When the second parameter read differs, reading stops with a message. Current keeps its defaults
// and DeviceCopy stays default-constructed, which is not the factory defaults. No "read" event is
// raised and the state stays 0.
TEST_F(LinkTest, DifferingSecondParameterReadKeepsTheBlocks)
{
    KeyloomSimulator& device = AddDevice(1, With([](sim::Options& o) { o.secondParameterRead = sim::SecondReadFault::Differ; }));
    device.SetBlocks(DeviceSetup());
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral("Unable to read the Keyloom parameter data.")});
    const Commands heard = Join({IdentifyCommands, {"<SR", "<$:PS", "<SR", "<$:PS", "<SF", "<SF", "<$:E1"}});
    EXPECT_EQ(Heard(device, heard), heard);
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(doc.DeviceCopy, SetupBlocks{});
    EXPECT_EQ(doc.DeviceCompareState, 0);
    EXPECT_EQ(ui.events, std::vector<std::string>{"find"});
    EXPECT_FALSE(link.Engine.IsOpen());
    ExpectBalancedCursor();
}

// A short second read of parsing group 0 ends the read. Groups 1 and 2 are never requested, and
// the closing commands still go out.
TEST_F(LinkTest, ShortParsingReadStopsAtThatGroup)
{
    KeyloomSimulator& device = AddDevice(1, With([](sim::Options& o) { o.secondParsingRead = sim::SecondReadFault::Short; }));
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral("Unable to read the Keyloom parsing data.")});
    const Commands heard = Join({IdentifyCommands, {"<SR", "<$:PS", "<SR", "<$:PS", "<SR", "<$:RS0", "<$:RS0", "<SF", "<SF", "<$:E1"}});
    EXPECT_EQ(Heard(device, heard), heard);
    EXPECT_EQ(doc.DeviceCompareState, 0);
}

// With badEcho set to 2, the write stops after parsing groups 0 and 1: "<$:RR2+112" is never sent,
// though the closing commands are. The message is compared with the exact text shown. DeviceCopy
// and the state stay untouched and Current is unchanged.
TEST_F(LinkTest, BadEchoOfParsingBlockTwoStopsTheWrite)
{
    KeyloomSimulator& device = AddDevice(7, With([](sim::Options& o) { o.badEcho = 2; }));
    CSerial_Com link(ui);
    link.DevicePort = 7;
    doc.Current = DeviceSetup();  // auto baud off: no detection
    const SetupBlocks before = doc.Current;
    EXPECT_FALSE(link.SendSetup(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral("Unable to send the paramter data to Keyloom.")});
    const Commands heard = Commands{"<$:E0", "<SR", "<$:PR+128", "<SR", "<$:RR0+112", "<SR", "<$:RR1+112", "<SF", "<W"};
    EXPECT_EQ(Heard(device, heard), heard);
    EXPECT_EQ(doc.DeviceCopy, SetupBlocks{});
    EXPECT_EQ(doc.DeviceCompareState, 0);
    EXPECT_EQ(doc.Current, before);
    EXPECT_FALSE(link.Engine.IsOpen());
    ExpectBalancedCursor();
}

// Turning auto baud on makes the write start with "<$:C" and adds "<$:B" and "<$:S" after the last
// parsing group. The detected record is stored into Current before the write, so the device ends
// up holding the updated blocks. The UI then sees "input" and "modified".
TEST_F(LinkTest, WriteWithDetectedSettingsStoresEveryBlock)
{
    // 'M' is skipped, baud code 11 ends the reading: the 9-E-7-2 record wins.
    KeyloomSimulator& device = AddDevice(2, With([](sim::Options& o) { o.detected = {{5, 'N', 8, 1}, {4, 'M', 7, 1}, {9, 'E', 7, 2}, {11, 'N', 8, 1}, {3, 'O', 8, 1}}; }));
    CSerial_Com link(ui);
    link.DevicePort = 2;
    doc.Current = DeviceSetup();
    doc.Parameters().SetInputAutoBaud(1);
    ASSERT_TRUE(link.SendSetup(doc));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(doc.Parameters().InputBaudCode(), 9);
    EXPECT_EQ(doc.Parameters().InputParity(), 'E');
    EXPECT_EQ(doc.Parameters().InputDataBits(), 7);
    EXPECT_EQ(doc.Parameters().InputStopBits(), 2);
    EXPECT_EQ(device.Blocks(), doc.Current);
    EXPECT_EQ(doc.DeviceCopy, doc.Current);
    EXPECT_EQ(doc.DeviceCompareState, -1);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"input", "modified"}));
    const Commands heard = Commands{"<$:C", "<$:E0", "<SR", "<$:PR+128", "<SR", "<$:RR0+112", "<SR", "<$:RR1+112", "<SR",
                                    "<$:RR2+112", "<$:B", "<$:S", "<SF", "<A", "<W"};
    EXPECT_EQ(Heard(device, heard), heard);
    // The block on the wire is the document's, byte for byte.
    const std::string raw = device.RawInput();
    // The 128 bytes that follow the five characters "<$:PR" in the raw input must equal the
    // document's parameter bytes.
    const size_t at = raw.find("<$:PR") + 5;
    EXPECT_EQ(raw.substr(at, 128), std::string(reinterpret_cast<const char*>(doc.Current.Parameters.bytes.data()), 128));
    EXPECT_FALSE(link.Engine.IsOpen());
}

// ReadDetectedInputSettings is called directly on an engine opened at 9600-N-8-1. When no record
// is accepted, the block keeps its FactoryDefaults values, which the cases spell as {6, 'N', 8,
// 1}. Records are taken in order: parity 'M' is skipped, while baud code 1 or 11, 6 data bits or 3
// stop bits end the reading. The last record accepted before the end wins.
TEST_F(LinkTest, DetectedSettingsRecordTable)
{
    struct Case {
        const char* what;
        std::vector<sim::DetectedRecord> records;
        std::array<int, 4> expected;  // baud code, parity, data bits, stop bits
    };
    const Case cases[] = {
        {"no reply", {}, {6, 'N', 8, 1}},
        {"parity M skipped", {{4, 'M', 7, 1}}, {6, 'N', 8, 1}},
        {"last acceptable wins", {{3, 'O', 7, 1}, {10, 'E', 8, 2}}, {10, 'E', 8, 2}},
        {"code 1 ends", {{1, 'N', 8, 1}, {5, 'O', 8, 1}}, {6, 'N', 8, 1}},
        {"code 11 ends", {{5, 'O', 8, 1}, {11, 'N', 8, 1}, {7, 'E', 7, 1}}, {5, 'O', 8, 1}},
        {"data bits 6 end", {{5, 'O', 6, 1}, {7, 'E', 7, 1}}, {6, 'N', 8, 1}},
        {"stop bits 3 end", {{7, 'E', 7, 3}}, {6, 'N', 8, 1}},
    };
    // Earlier cases' devices stay in the fixture's map, so each case takes the next unused COM
    // number, starting at 10.
    int com = 10;
    for (const auto& c : cases) {
        KeyloomSimulator& device = AddDevice(com, With([&](sim::Options& o) { o.detected = c.records; }));
        (void)device;
        CSerial_Com link(ui);
        ASSERT_TRUE(link.Engine.OpenPort(com, 9600, 'N', 8, 1)) << c.what;
        ParameterBlock block = ParameterBlock::FactoryDefaults();
        link.ReadDetectedInputSettings(block);
        link.Engine.Close();
        EXPECT_EQ((std::array<int, 4>{block.InputBaudCode(), block.InputParity(), block.InputDataBits(), block.InputStopBits()}), c.expected)
            << c.what;
        ++com;
    }
}

// The reset sends "<Z" and then polls with "<A" until the device acknowledges, here on the 100th
// poll. It then searches and reads the blocks back; LastPort 4 makes COM4 the first port tried.
// The read-back replaces even DeviceSetup with the factory defaults the device now holds.
TEST_F(LinkTest, ResetAcknowledgedOnTheHundredthPollIsReadBack)
{
    KeyloomSimulator& device = AddDevice(4, With([](sim::Options& o) { o.resetBusyMs = 0; o.ackOnPoll = 100; }));
    device.SetBlocks(DeviceSetup());
    Profile().setValue(QStringLiteral("Settings/LastPort"), 4);
    CSerial_Com link(ui);
    link.DevicePort = 4;
    doc.Current = DeviceSetup();
    ASSERT_TRUE(link.ResetToDefaults(doc));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(link.Connected, 1);
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(doc.DeviceCopy, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(ui.events, (std::vector<std::string>{"show", "find", "read"}));
    Commands expected{"<Z"};
    expected.insert(expected.end(), 100, "<A");
    expected = Join({expected, IdentifyCommands, ReadCommands});
    EXPECT_EQ(Heard(device, expected), expected);
    ExpectBalancedCursor();
}

// The acknowledgement would come on poll 101, one after the last poll the link makes. So the test
// expects "<Z" plus 100 polls, at least ResetPauseMs plus 100 poll intervals of waiting, the
// message and Connected 0. Commands(101) only provides the count for Heard.
TEST_F(LinkTest, ResetWithoutAcknowledgeReportsIt)
{
    KeyloomSimulator& device = AddDevice(4, With([](sim::Options& o) { o.resetBusyMs = 0; o.ackOnPoll = 101; }));
    CSerial_Com link(ui);
    link.DevicePort = 4;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.ResetToDefaults(doc));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Timing.ResetPauseMs + 100 * Timing.ResetPollMs));
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral(
                               "Unable to communicate with Keyloom.\n\nPress the \"Find the Keyloom\" button tp reconnect to Keyloom.")});
    EXPECT_EQ(link.Connected, 0);
    EXPECT_EQ(Heard(device, Commands(101)).size(), 101u);
    EXPECT_FALSE(link.Engine.IsOpen());
}

// The five identity queries go out in this order. The firmware version comes back trimmed while
// the serial number keeps its trailing space. With productDescription off, the product reads as
// the fixed text shown.
TEST_F(LinkTest, IdentityWithoutProductDescription)
{
    KeyloomSimulator& device = AddDevice(8, With([](sim::Options& o) { o.productDescription = false; }));
    CSerial_Com link(ui);
    link.DevicePort = 8;
    ASSERT_TRUE(link.OpenForIdentity());
    DeviceIdentity identity;
    ASSERT_TRUE(link.ReadIdentity(identity));
    EXPECT_EQ(identity.Product, QStringLiteral("Serial keyboard wedge"));
    EXPECT_EQ(identity.Model, QStringLiteral("KLOM-AT"));
    EXPECT_EQ(identity.FirmwareVersion, QStringLiteral("1.04"));     // trimmed
    EXPECT_EQ(identity.FirmwareDate, QStringLiteral("Mar 18 2024"));
    EXPECT_EQ(identity.SerialNumber, QStringLiteral("KA00123 "));    // not trimmed
    const Commands heard = Commands{"<#P", "<#M", "<#V", "<#D", "<#S"};
    EXPECT_EQ(Heard(device, heard), heard);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(link.Engine.IsOpen());
}

// COM12 is not in the map, so every sequence fails at the open. Each one adds its own middle
// paragraph, in the order the calls were made, and the wait cursor still ends balanced.
TEST_F(LinkTest, PortThatCannotBeOpenedReportsPerSequence)
{
    CSerial_Com link(ui);
    link.DevicePort = 12;  // not in the map
    EXPECT_FALSE(link.SendSetup(doc));
    EXPECT_FALSE(link.OpenForIdentity());
    EXPECT_FALSE(link.ResetToDefaults(doc));
    const QString advice = QStringLiteral("Be sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.");
    EXPECT_EQ(ui.messages, (std::vector<QString>{
                               QStringLiteral("Unable to open the Keyloom AT serial port (COM12).\n\nNo setup information was sent to Keyloom AT.\n\n") + advice,
                               QStringLiteral("Unable to open the Keyloom AT serial port (COM12).\n\nThe Keyloom AT information cannot be displayed.\n\n") + advice,
                               QStringLiteral("Unable to open the Keyloom AT serial port (COM12).\n\nThe Keyloom AT parameters were not reset.\n\n") + advice,
                           }));
    ExpectBalancedCursor();
}

// With VELMORA_SERIAL_MAP naming a file that does not exist, a single Find shows the same message
// twice.
TEST_F(LinkTest, NoPortMapShowsTheMessageTwice)
{
    velmora::testing::ScopedEnv noMap("VELMORA_SERIAL_MAP", config_.File("no-such-map"));
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    const QString message = QStringLiteral("There are no serial ports installed on this computer.");
    EXPECT_EQ(ui.messages, (std::vector<QString>{message, message}));
}

// The rules the cases set out are these. With no UsePorts, one that is all zeros, or one whose
// length is not exactly 200, every installed port is searched. Otherwise the selected ports that
// are installed are searched, plus any port that was not listed in InstalledPorts before. A port
// beyond the end of a short InstalledPorts, such as COM7 against "1010", counts as known rather
// than new. Afterwards both strings are rewritten as 200-character flags: InstalledPorts as what
// is installed now, UsePorts as what was searched.
TEST_F(LinkTest, SearchPortRule)
{
    struct Case {
        const char* what;
        std::vector<int> installed;
        QVariant use;        // "UsePorts" before, or invalid for none
        QVariant previous;   // "InstalledPorts" before
        std::vector<int> searched;
    };
    auto flags = [](std::initializer_list<int> on, int length = 200) {
        QString s(length, u'0');
        for (int p : on)
            s[p - 1] = u'1';
        return QVariant(s);
    };
    const Case cases[] = {
        {"no profile yet", {1, 3}, {}, {}, {1, 3}},
        {"UsePorts all 0", {1, 3, 7}, flags({}), flags({1, 3, 7}), {1, 3, 7}},
        {"deselected port stays out", {1, 3, 7}, flags({3}), flags({1, 3, 7}), {3}},
        {"newly installed port is searched", {1, 3, 7}, flags({3}), flags({1, 3}), {3, 7}},
        {"selected but not installed", {2}, flags({2, 5}), flags({2, 5}), {2}},
        {"UsePorts 199 characters", {4, 5}, flags({4}, 199), flags({4, 5}), {4, 5}},
        {"UsePorts 201 characters", {4, 5}, QVariant(flags({4}).toString() + u'0'), flags({4, 5}), {4, 5}},
        {"UsePorts empty", {4, 5}, QVariant(QString()), flags({4, 5}), {4, 5}},
        {"beyond a short InstalledPorts is not new", {1, 7}, flags({1}), QVariant(QStringLiteral("1010")), {1}},
        {"nothing installed", {}, flags({3}), flags({3}), {}},
    };
    for (const auto& c : cases) {
        Profile().clear();
        if (c.use.isValid())
            Profile().setValue(QStringLiteral("Settings/UsePorts"), c.use);
        if (c.previous.isValid())
            Profile().setValue(QStringLiteral("Settings/InstalledPorts"), c.previous);
        CSerial_Com link(ui);
        // Installed is cleared first, so ports really present on the machine do not enter the
        // case.
        link.Installed.fill(0);
        for (int p : c.installed)
            link.Installed[static_cast<size_t>(p - 1)] = 1;
        link.UpdateSearchPorts();
        std::vector<int> searched;
        for (int n = 1; n <= 200; ++n)
            if (link.SearchPorts[static_cast<size_t>(n - 1)] == 1)
                searched.push_back(n);
        EXPECT_EQ(searched, c.searched) << c.what;
        QString expectedInstalled(200, u'0');
        for (int p : c.installed)
            expectedInstalled[p - 1] = u'1';
        QString expectedUse(200, u'0');
        for (int p : c.searched)
            expectedUse[p - 1] = u'1';
        EXPECT_EQ(Profile().value(QStringLiteral("Settings/InstalledPorts")).toString(), expectedInstalled) << c.what;
        EXPECT_EQ(Profile().value(QStringLiteral("Settings/UsePorts")).toString(), expectedUse) << c.what;
    }
}

// Four windows are registered on the session bus. Only the first and third, both visible and with
// matching titles, get request 1003 at release and 1004 at take-back, each with lParam 0. The
// first window's all-lowercase title still matches, while the hidden window and the setup window
// get nothing.
TEST_F(LinkTest, TerminalWindowsAreAskedToReleaseAndTakeBackThePort)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    struct Window {
        QString title;
        bool visible;
        std::vector<int> received;
        bool marked = false;
        std::unique_ptr<velmora::ipc::WindowDirectory> entry;
    };
    std::vector<std::unique_ptr<Window>> windows;
    for (auto [title, visible] : {std::pair{"velmora lorvex (COM3 @ 9600-N-8-1)", true}, std::pair{"Velmora Lorvex (COM4 @ 9600-N-8-1)", false},
                                  std::pair{"VELMORA SERIAL TEST PROGRAM", true}, std::pair{"Keyloom AT Setup", true}}) {
        auto w = std::make_unique<Window>();
        w->title = QString::fromLatin1(title);
        w->visible = visible;
        // Each Window lives on the heap through its unique_ptr, so the captured pointer stays
        // valid when the vector grows.
        Window* self = w.get();
        w->entry = std::make_unique<velmora::ipc::WindowDirectory>(velmora::ipc::WindowDirectory::Callbacks{
            [self] { return self->title; }, [self] { return self->visible; },
            [self](unsigned message, int wParam, int lParam) {
                if (message == velmora::ipc::WM_PORT_REQUEST && lParam == 0)
                    self->received.push_back(wParam);
                if (message == MarkerMessage)
                    self->marked = true;
            },
            {}});
        ASSERT_TRUE(w->entry->IsRegistered());
        windows.push_back(std::move(w));
    }
    CSerial_Com link(ui);
    const auto start = std::chrono::steady_clock::now();
    // Having found a terminal, ReleaseTerminalPort waits at least ReleaseWaitMs and sets
    // TerminalReleased. The first Disconnect(1) takes the port back and clears the flag; the
    // second finds nothing to give back.
    link.ReleaseTerminalPort();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(link.Timing.ReleaseWaitMs));
    EXPECT_EQ(link.TerminalReleased, 1);
    link.Disconnect(1);
    EXPECT_EQ(link.TerminalReleased, 0);
    link.Disconnect(1);  // already taken back: nothing more is posted
    for (const auto& w : windows)
        ASSERT_TRUE(velmora::ipc::WindowDirectory::PostMessage(w->entry->ServiceName(), MarkerMessage, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w->marked; }); }))
        << "the marker messages never arrived";
    EXPECT_EQ(windows[0]->received, (std::vector<int>{1003, 1004}));
    EXPECT_TRUE(windows[1]->received.empty());
    EXPECT_EQ(windows[2]->received, (std::vector<int>{1003, 1004}));
    EXPECT_TRUE(windows[3]->received.empty());
}

TEST_F(LinkTest, ResetGivesTheTerminalItsPortBackOnlyAfterTheReadBack)
{
    // A terminal holds the device's port and lets go of it on request.
    // Handing it back between the reset and the read-back's search would let
    // the terminal reopen it under the search: the port must come back once,
    // after the whole sequence.
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    AddDevice(4, With([](sim::Options& o) { o.resetBusyMs = 0; }));
    Profile().setValue(QStringLiteral("Settings/LastPort"), 4);
    velmora::serial::CRS232 held;
    // held plays the terminal's open port on COM4. The callback closes it on release and reopens
    // it on take-back.
    ASSERT_TRUE(held.OpenPort(4, 9600, 'N', 8, 1));
    std::vector<int> received;
    bool marked = false;
    velmora::ipc::WindowDirectory terminal(velmora::ipc::WindowDirectory::Callbacks{
        [] { return QStringLiteral("Velmora Lorvex (COM4 @ 9600-N-8-1)"); }, [] { return true; },
        [&](unsigned message, int wParam, int) {
            if (message == MarkerMessage)
                marked = true;
            if (message != velmora::ipc::WM_PORT_REQUEST)
                return;
            received.push_back(wParam);
            if (wParam == velmora::ipc::PortRequestRelease)
                held.Close();
            else if (wParam == velmora::ipc::PortRequestTakeBack)
                held.OpenPort(4, 9600, 'N', 8, 1);
        },
        {}});
    ASSERT_TRUE(terminal.IsRegistered());

    // The link blocks while it works; the terminal answers on this thread.
    CSerial_Com link(ui);
    link.DevicePort = 4;
    std::atomic<int> result{-1};
    // Bus callbacks run only while this thread processes events, so the reset runs on a second
    // thread while this one pumps for up to 60 s. The value -1 means the reset is still running.
    std::thread sequence([&] { result = link.ResetToDefaults(doc) ? 1 : 0; });
    const bool ended = PumpUntil([&] { return result != -1; }, 60000);
    sequence.join();
    ASSERT_TRUE(ended) << "the reset sequence never ended";
    ASSERT_TRUE(velmora::ipc::WindowDirectory::PostMessage(terminal.ServiceName(), MarkerMessage, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return marked; })) << "the marker message never arrived";
    EXPECT_EQ(result, 1);
    // Exactly one take-back must arrive, and it must be the last request.
    EXPECT_EQ(std::count(received.begin(), received.end(), velmora::ipc::PortRequestTakeBack), 1)
        << "the port was given back before the read-back";
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), velmora::ipc::PortRequestTakeBack);
    EXPECT_TRUE(held.IsOpen()) << "the terminal has its port again";
}

// With no terminal window registered, ReleaseTerminalPort returns at once even with a wait of an
// hour, and TerminalReleased stays 0.
TEST_F(LinkTest, NoTerminalWindowNoWait)
{
    CSerial_Com link(ui);
    // Waiting for a terminal that is not there would outlast the test's
    // time-out by far.
    link.Timing.ReleaseWaitMs = 3600 * 1000;
    link.ReleaseTerminalPort();
    EXPECT_EQ(link.TerminalReleased, 0);
}

TEST_F(LinkTest, SimulatorProgramEntersItselfInThePortMap)
{
    QProcess sim;
    // KEYLOOM_SIM is the simulator program's path, supplied at build time. Its first line of
    // output is the line's path and "COM7", and it places a com7 symlink in the map folder that
    // points to that path.
    sim.start(QStringLiteral(KEYLOOM_SIM), {QStringLiteral("--com"), QStringLiteral("7")});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(sim.waitForReadyRead(20000)) << "the simulator never announced its line";
    const QString line = QString::fromLatin1(sim.readLine()).trimmed();
    const QStringList parts = line.split(u' ');
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("COM7"));
    const std::filesystem::path entry = std::filesystem::path(map_.MapFolder()) / "com7";
    ASSERT_TRUE(std::filesystem::is_symlink(entry));
    EXPECT_EQ(std::filesystem::read_symlink(entry).string(), parts[0].toStdString());

    CSerial_Com link(ui);
    ASSERT_TRUE(link.Find(doc));
    EXPECT_EQ(link.DevicePort, 7);
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(20000));
    EXPECT_EQ(sim.exitCode(), 0);
    // symlink_status checks the link itself, so even a dangling com7 entry would fail this check.
    // The program must remove the entry when it ends.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(entry)));
}

TEST_F(LinkTest, SimulatorKeepsItsBlocksInASetupFile)
{
    // The device added here stays in the fixture until the test ends. The inner block only bounds
    // the link and the write.
    const std::string file = config_.File("device.KLom_AT");
    {
        KeyloomSimulator& device = AddDevice(5, With([&](sim::Options& o) { o.setupFile = file; }));
        (void)device;
        CSerial_Com link(ui);
        link.DevicePort = 5;
        doc.Current = DeviceSetup();
        ASSERT_TRUE(link.SendSetup(doc));
    }
    // A new run of the device starts from what was stored.
    sim::KeyloomSimulator again(With([&](sim::Options& o) { o.setupFile = file; }));
    EXPECT_EQ(again.Blocks(), DeviceSetup());
}

TEST_F(LinkTest, SimulatorAnswersTheTerminalButtons)
{
    PtyPair line;
    KeyloomSimulator device;
    device.Start(line.Master());
    velmora::serial::CRS232 terminal;
    map_.Link(9, line.SlavePath());
    ASSERT_TRUE(terminal.OpenPort(9, 9600, 'N', 8, 1));
    // The terminal's "Commands Help" button, sent with a line feed.
    terminal.WriteString("<H\n");
    char reply[200] = {};
    // ReadUntil stops at the first '\n', after 199 characters or after 10 s, and returns the count
    // read.
    const int n = terminal.ReadUntil(reply, 199, 10000, '\n');
    EXPECT_GT(n, 10);
    EXPECT_EQ(std::string(reply, static_cast<size_t>(n)).substr(0, 9), "Commands:");
    terminal.WriteString("<*");
    const int m = terminal.ReadUntil(reply, 199, 10000, '\n');
    EXPECT_EQ(std::string(reply, static_cast<size_t>(m)).back(), '\n');
    EXPECT_NE(std::string(reply, static_cast<size_t>(m)).find("Keyloom AT"), std::string::npos);
    terminal.Close();
    const Commands transcript = device.Transcript();
    EXPECT_EQ(transcript, (Commands{"<H", "?0a", "<*"}));
    device.Stop();
}
