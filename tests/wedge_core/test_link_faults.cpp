// The device link when the device goes away (the line hangs up) or falls
// silent in the middle of a sequence: the sequence ends with its message,
// the blocks keep what they held, it waits without spinning on the line
// (a hang is left to the test's time-out), and the next Find on the same
// link works once the device is back.
#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/KeyloomCommands.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "tests/support/TestSupport.h"
#include "tests/wedge_core/CountingPlatform.h"
#include "tests/wedge_core/LinkTestSupport.h"

#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace velmora::keyloom;
using velmora::keyloom::sim::KeyloomSimulator;
using velmora::keyloom::testing::CountingPlatform;
using velmora::keyloom::testing::Profile;
using velmora::keyloom::testing::RecordingUi;
using velmora::testing::PtyPair;
using velmora::testing::TempDir;
using velmora::testing::TestPortMap;
using namespace std::chrono_literals;

namespace {

constexpr int Com = 3;
// What a sequence that sleeps in its waits may look at the line: three
// looks per byte received (is something there, how much, read it), and two
// per wait that runs out, of which a sequence has little more than a hundred
// (the reset's hundred acknowledge polls). A spinning wait takes thousands
// of looks within one 20 ms quiet wait.
constexpr long LooksPerByte = 4;
constexpr long LooksForTheWaits = 2000;

enum class Sequence { Find, Send, SendDetecting, Reset, Identity };
enum class Fault { Vanish, Silent };

const char* Name(Sequence s)
{
    switch (s) {
    case Sequence::Find: return "find";
    case Sequence::Send: return "send";
    case Sequence::SendDetecting: return "send with detection";
    case Sequence::Reset: return "reset";
    case Sequence::Identity: return "identity";
    }
    return "?";
}

// What the pages hold before a write, reset or identity sequence; differs
// from the factory defaults in both kinds of block.
SetupBlocks PageSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(777);
    b.Parameters.SetInputAutoBaud(0);
    b.Parsing[0].MatchString()[0] = 'Q';
    b.Parsing[2].SetGroupEnabled(1);
    return b;
}

// What the device holds at the start.
SetupBlocks DeviceSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(4321);
    b.Parsing[1].MatchString()[0] = 'D';
    return b;
}

// Installs a serial layer for the engines created while it lives.
class PlatformScope {
public:
    explicit PlatformScope(std::shared_ptr<velmora::serial::SerialPlatform> platform) : old_(velmora::serial::DefaultPlatform())
    {
        velmora::serial::SetDefaultPlatform(std::move(platform));
    }
    ~PlatformScope() { velmora::serial::SetDefaultPlatform(old_); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    std::shared_ptr<velmora::serial::SerialPlatform> old_;
};

class LinkFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.Path()));
        Profile().clear();
    }

    // The device on a fresh line entered as COM3; when the device vanishes
    // its line closes.
    KeyloomSimulator& Plug(sim::Options options, const SetupBlocks& blocks)
    {
        device_.reset();
        line_ = std::make_unique<PtyPair>();
        map_.Link(Com, line_->SlavePath());
        device_ = std::make_unique<KeyloomSimulator>(std::move(options));
        device_->SetBlocks(blocks);
        PtyPair* line = line_.get();
        device_->Start(line->Master(), [line] { line->CloseMaster(); });
        return *device_;
    }
    // The same device back with the blocks it holds, answering normally: on
    // a new line under the same number after it vanished (an adapter
    // plugged in again), on its old line after it fell silent (powered up
    // again).
    KeyloomSimulator& PlugBack()
    {
        device_->Stop();
        const bool vanished = device_->Vanished();
        const SetupBlocks blocks = device_->Blocks();
        if (vanished)
            return Plug({}, blocks);
        device_ = std::make_unique<KeyloomSimulator>();
        device_->SetBlocks(blocks);
        device_->Start(line_->Master());
        return *device_;
    }

    TempDir config_;
    TestPortMap map_;
    std::unique_ptr<PtyPair> line_;
    std::unique_ptr<KeyloomSimulator> device_;
};

const QString M1 = QStringLiteral("Unable to read the Keyloom parameter data.");
const QString M2 = QStringLiteral("Unable to read the Keyloom parsing data.");
const QString M3 = QStringLiteral("Unable to send the paramter data to Keyloom.");
const QString ResetNoAck =
    QStringLiteral("Unable to communicate with Keyloom.\n\nPress the \"Find the Keyloom\" button tp reconnect to Keyloom.");
const QString NoInformation = QStringLiteral("Unable to read the Information Data from the Keyloom AT.");
const QString NotFound = QStringLiteral(
    "Could not find a Keyloom AT connected to a serial port.\n\nSerial port(s) checked: COM3\n\n"
    "Be sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.");

struct Case {
    Sequence sequence;
    Fault fault;
    const char* at;   // the command at which the fault strikes
    QString message;  // empty: the sequence succeeds
};

const Case FaultCases[] = {
    // Find and read: the search, both parameter readings, the parsing
    // blocks; once every block is in, a device leaving costs nothing.
    {Sequence::Find, Fault::Vanish, "<V", NotFound},
    {Sequence::Find, Fault::Vanish, "<$:PS", M1},
    {Sequence::Find, Fault::Vanish, "<$:PS@2", M1},
    {Sequence::Find, Fault::Vanish, "<$:RS0", M2},
    {Sequence::Find, Fault::Vanish, "<$:RS2@2", M2},
    {Sequence::Find, Fault::Vanish, "<$:E1", {}},
    {Sequence::Find, Fault::Silent, "<V", NotFound},
    {Sequence::Find, Fault::Silent, "<$:PS@2", M1},
    {Sequence::Find, Fault::Silent, "<$:RS1", M2},
    // Send Setup: the quiet wait, each block's echo, the store and its
    // acknowledge. A device gone before the write command reached it
    // has not kept the blocks; a silent one cannot be told from a slow
    // one, whose missing acknowledge does not count.
    {Sequence::Send, Fault::Vanish, "<$:E0", M3},
    {Sequence::Send, Fault::Vanish, "<$:PR", M3},
    {Sequence::Send, Fault::Vanish, "<$:RR1", M3},
    {Sequence::Send, Fault::Vanish, "<$:S", M3},
    {Sequence::Send, Fault::Vanish, "<A", M3},
    {Sequence::Send, Fault::Vanish, "<W", {}},
    {Sequence::Send, Fault::Silent, "<$:PR", M3},
    {Sequence::Send, Fault::Silent, "<$:RR2", M3},
    {Sequence::Send, Fault::Silent, "<A", {}},
    {Sequence::SendDetecting, Fault::Vanish, "<$:C", M3},
    {Sequence::SendDetecting, Fault::Silent, "<$:C", M3},
    // Set to Defaults: the reset itself, the acknowledge polls, the
    // search and read that follow.
    {Sequence::Reset, Fault::Vanish, "<Z", ResetNoAck},
    {Sequence::Reset, Fault::Vanish, "<A@3", ResetNoAck},
    {Sequence::Reset, Fault::Vanish, "<V", NotFound},
    {Sequence::Reset, Fault::Vanish, "<$:RS1", M2},
    {Sequence::Reset, Fault::Silent, "<Z", ResetNoAck},
    // Information: without a model number there is nothing to show;
    // the other lines are shown empty.
    {Sequence::Identity, Fault::Vanish, "<#P", NoInformation},
    {Sequence::Identity, Fault::Vanish, "<#M", NoInformation},
    {Sequence::Identity, Fault::Vanish, "<#D", {}},
    {Sequence::Identity, Fault::Silent, "<#M", NoInformation},
};

// "find_vanish_at_RS2_2": the test's name says which case failed.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = std::string(Name(info.param.sequence)) + (info.param.fault == Fault::Vanish ? "_vanish_at_" : "_silent_at_");
    for (const char* p = info.param.at; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (*p == '@')
            name += '_';
    }
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
}

class EverySequence : public LinkFaultTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EverySequence, EndsWithItsMessageAndTheNextFindWorks)
{
    const Case& c = GetParam();

    sim::Options options;
    ASSERT_TRUE(sim::ParseFaultTrigger(c.at, c.fault == Fault::Vanish ? options.vanishAt : options.silentAt));
    options.resetBusyMs = 0;
    options.ackOnPoll = 5;  // a few polls go unanswered after a reset
    if (c.sequence == Sequence::SendDetecting)
        options.detected = {{9, 'E', 7, 2}};
    KeyloomSimulator& device = Plug(options, DeviceSetup());

    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    doc.Current = PageSetup();
    if (c.sequence == Sequence::SendDetecting)
        doc.Parameters().SetInputAutoBaud(1);
    const SetupBlocks before = doc.Current;
    const auto counting = std::make_shared<CountingPlatform>(velmora::serial::DefaultPlatform());
    PlatformScope scope(counting);
    CSerial_Com link(ui);
    link.DevicePort = Com;
    DeviceIdentity identity;

    bool ok = false;
    switch (c.sequence) {
    case Sequence::Find: ok = link.Find(doc); break;
    case Sequence::Send:
    case Sequence::SendDetecting: ok = link.SendSetup(doc); break;
    case Sequence::Reset: ok = link.ResetToDefaults(doc); break;
    case Sequence::Identity: ok = link.OpenForIdentity() && link.ReadIdentity(identity); break;
    }
    const long looks = counting->Looks();
    const long bytes = counting->Bytes();

    ASSERT_EQ(device.Vanished(), c.fault == Fault::Vanish) << "the fault never struck";
    EXPECT_EQ(ok, c.message.isEmpty());
    EXPECT_EQ(ui.messages, c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
    EXPECT_FALSE(link.Engine.IsOpen());
    EXPECT_EQ(ui.depth, 0);
    // Every wait sleeps until a byte comes or its time runs out: a few
    // looks per byte and per wait. A wait that spins looks thousands of
    // times during a single time-out, however slow the machine.
    EXPECT_LE(looks, LooksPerByte * bytes + LooksForTheWaits) << "the link spins on the line instead of waiting";

    // The blocks keep what the sequence may leave in them.
    switch (c.sequence) {
    case Sequence::Find:
        EXPECT_EQ(doc.Current, ok ? DeviceSetup() : SetupBlocks::FactoryDefaults());
        EXPECT_EQ(doc.DeviceCopy, ok ? DeviceSetup() : SetupBlocks{});
        break;
    case Sequence::Send:
    case Sequence::SendDetecting:
        if (c.sequence == Sequence::Send) {
            EXPECT_EQ(doc.Current, before);
        }
        EXPECT_EQ(doc.DeviceCopy, ok ? before : SetupBlocks{});
        break;
    case Sequence::Reset:
        EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
        // Connected tells whether the reset's own search found the device.
        EXPECT_EQ(link.Connected, c.message == ResetNoAck || c.message == NotFound ? 0 : 1);
        break;
    case Sequence::Identity:
        if (ok) {
            EXPECT_EQ(identity.Model, QStringLiteral("KLOM-AT"));
            EXPECT_TRUE(identity.FirmwareDate.isEmpty());
            EXPECT_TRUE(identity.SerialNumber.isEmpty());
        }
        break;
    }

    // Once the device is back, the same link finds it and reads what it
    // holds.
    KeyloomSimulator& back = PlugBack();
    const std::vector<QString> shown = ui.messages;
    CKeyloom_AT_SetupDocData next;
    ASSERT_TRUE(link.Find(next)) << (ui.messages.size() > shown.size() ? ui.messages.back().toStdString() : std::string());
    EXPECT_EQ(ui.messages, shown);
    EXPECT_EQ(link.DevicePort, Com);
    EXPECT_EQ(next.Current, back.Blocks());
    EXPECT_FALSE(link.Engine.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(LinkFaults, EverySequence, ::testing::ValuesIn(FaultCases), CaseName);

TEST_F(LinkFaultTest, ADeviceGoneBeforeTheStoreKeepsThePagesChanged)
{
    // The blocks all came back right, but the device left before it was
    // told to keep them: the pages must not claim they are stored.
    sim::Options options;
    ASSERT_TRUE(sim::ParseFaultTrigger("<$:S", options.vanishAt));
    KeyloomSimulator& device = Plug(options, DeviceSetup());
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    doc.Current = PageSetup();
    doc.MarkDeviceCopy();
    doc.Parameters().SetGapTimeMs(900);
    CSerial_Com link(ui);
    link.DevicePort = Com;
    EXPECT_FALSE(link.SendSetup(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{M3});
    EXPECT_EQ(doc.DeviceCopy, PageSetup());
    EXPECT_EQ(doc.DiffersFromDevice(), 1);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(device.Vanished());
}

TEST_F(LinkFaultTest, ALineThatNeverGoesQuietDoesNotHoldUpTheSearch)
{
    // Another kind of device streaming data on COM2, searched before the
    // Keyloom AT on COM3. The stream goes on until the search is over:
    // should the search wait for a quiet line, it never ends, and the test's
    // time-out reports it.
    PtyPair other;
    map_.Link(2, other.SlavePath());
    // Once the search has left COM2 nobody reads it: what does not fit is
    // dropped rather than waited for.
    ::fcntl(other.Master(), F_SETFL, O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread streaming([&] {
        while (!stop) {
            [[maybe_unused]] const ssize_t n = ::write(other.Master(), "12.345 g\r\n", 10);
            std::this_thread::sleep_for(2ms);
        }
    });
    Plug({}, DeviceSetup());
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    CSerial_Com link(ui);
    // A longer quiet gap than the device's own, so that a stall of the
    // sending thread on a loaded machine cannot pass for the stream's end.
    link.Timing.QuietMs = 200;
    const bool found = link.Find(doc);
    stop = true;
    streaming.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(link.DevicePort, Com);
    EXPECT_EQ(doc.Current, DeviceSetup());
}

TEST_F(LinkFaultTest, EndlessDetectedSettingsDoNotHoldUpTheWrite)
{
    // A faulty device answers the detected-settings request with valid
    // records and never stops (until the write is over: a write that waited
    // for the end would never end, and the test's time-out reports it).
    PtyPair line;
    map_.Link(Com, line.SlavePath());
    ::fcntl(line.Master(), F_SETFL, O_NONBLOCK);  // never blocks on a line nobody reads
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::string heard;
        while (!stop) {
            pollfd p{line.Master(), POLLIN, 0};
            if (::poll(&p, 1, 2) > 0) {
                char buffer[256];
                const ssize_t n = ::read(line.Master(), buffer, sizeof buffer);
                if (n > 0)
                    heard.append(buffer, static_cast<size_t>(n));
            }
            if (heard.find(cmd::DetectedSettings) != std::string::npos) {
                [[maybe_unused]] const ssize_t n = ::write(line.Master(), "\x05N\x08\x01", 4);
            }
        }
    });
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    doc.Current = PageSetup();
    doc.Parameters().SetInputAutoBaud(1);
    doc.Parameters().SetInputBaudCode(9);
    CSerial_Com link(ui);
    link.DevicePort = Com;
    const bool sent = link.SendSetup(doc);
    stop = true;
    device.join();
    EXPECT_FALSE(sent);  // the stream goes on where the echoes belong
    EXPECT_EQ(ui.messages, std::vector<QString>{M3});
    EXPECT_EQ(doc.Parameters().InputBaudCode(), 5);  // the records read were used
    EXPECT_EQ(doc.Parameters().InputParity(), 'N');
    EXPECT_FALSE(link.Engine.IsOpen());
}

TEST(FaultTriggerText, ParsesCommandAndOccurrence)
{
    struct Case {
        const char* text;
        bool valid;
        const char* command;
        int occurrence;
    };
    const Case cases[] = {
        {"<$:PS", true, "<$:PS", 1},
        {"<$:RR1@2", true, "<$:RR1", 2},
        {"<#P@3", true, "<#P", 3},
        {"<$232Test", true, "<$232Test", 1},
        {"<$:XX", false, "", 0},
        {"<$:PS@0", false, "", 0},
        {"<$:PS@", false, "", 0},
        {"<$:PS@x", false, "", 0},
        {"<$:PS@-1", false, "", 0},
        {"<$:PS@9999999", false, "", 0},
        {"@2", false, "", 0},
        {"", false, "", 0},
        {"<$:RR3", false, "", 0},
    };
    for (const Case& c : cases) {
        sim::FaultTrigger trigger;
        EXPECT_EQ(sim::ParseFaultTrigger(c.text, trigger), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(trigger.command, c.command) << c.text;
            EXPECT_EQ(trigger.occurrence, c.occurrence) << c.text;
        }
    }
}

// The simulator program, as a person or another test runs it.
class SimulatorProgramTest : public LinkFaultTest {
protected:
    void TearDown() override
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.terminate();
            sim_.waitForFinished(20000);
        }
    }
    // Starts it as COM6 and returns the line it announced.
    QString Start(const QStringList& faults)
    {
        sim_.start(QStringLiteral(KEYLOOM_SIM), QStringList{QStringLiteral("--com"), QStringLiteral("6")} + faults);
        return NextLine();
    }
    QString NextLine()
    {
        while (!sim_.canReadLine() && sim_.waitForReadyRead(20000)) {}
        return QString::fromLatin1(sim_.readLine()).trimmed();
    }
    std::filesystem::path Entry() const { return std::filesystem::path(map_.MapFolder()) / "com6"; }

    QProcess sim_;
};

TEST_F(SimulatorProgramTest, VanishesAndComesBackUnderTheSameNumber)
{
    const QString first = Start({QStringLiteral("--vanish-at"), QStringLiteral("<$:PS@2"), QStringLiteral("--back-after"), QStringLiteral("200")});
    ASSERT_TRUE(first.endsWith(QStringLiteral(" COM6"))) << first.toStdString();
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{M1});

    EXPECT_EQ(NextLine(), QStringLiteral("vanished"));
    const QString back = NextLine();
    ASSERT_TRUE(back.endsWith(QStringLiteral(" COM6"))) << back.toStdString();
    ASSERT_TRUE(std::filesystem::is_symlink(Entry()));
    EXPECT_EQ(std::filesystem::read_symlink(Entry()).string(), back.section(u' ', 0, 0).toStdString());

    RecordingUi again;
    CSerial_Com next(again);
    ASSERT_TRUE(next.Find(doc));
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(next.DevicePort, 6);
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
}

TEST_F(SimulatorProgramTest, VanishingForGoodEndsTheProgramAndItsEntry)
{
    Start({QStringLiteral("--vanish-at"), QStringLiteral("<V")});
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    EXPECT_EQ(NextLine(), QStringLiteral("vanished"));
    ASSERT_TRUE(sim_.waitForFinished(20000));
    EXPECT_EQ(sim_.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Entry())));
}

TEST_F(SimulatorProgramTest, FallsSilentAndAnswersAgain)
{
    Start({QStringLiteral("--silent-at"), QStringLiteral("<$:RS1"), QStringLiteral("--back-after"), QStringLiteral("100")});
    RecordingUi ui;
    CKeyloom_AT_SetupDocData doc;
    CSerial_Com link(ui);
    EXPECT_FALSE(link.Find(doc));
    EXPECT_EQ(ui.messages, std::vector<QString>{M2});
    // The failed read outlasts the silence but for a scheduling hiccup; a
    // few tries allow for one.
    bool found = false;
    for (int attempt = 0; attempt < 5 && !found; ++attempt)
        found = link.Find(doc);
    EXPECT_TRUE(found);
}

TEST(SimulatorProgramOptions, BadFaultValuesAreNamed)
{
    struct Case {
        QStringList arguments;
        const char* expected;  // in the error output
    };
    const Case cases[] = {
        {{QStringLiteral("--vanish-at"), QStringLiteral("<$:XX")}, "Invalid vanish command '<$:XX'"},
        {{QStringLiteral("--silent-at"), QStringLiteral("<$:PS@0")}, "Invalid silent command '<$:PS@0'"},
        {{QStringLiteral("--back-after"), QStringLiteral("soon")}, "Invalid back-after time 'soon' (a whole number from 0 to 600000)"},
        {{QStringLiteral("--vanish-at")}, "--vanish-at needs a value"},
    };
    for (const Case& c : cases) {
        QProcess sim;
        sim.start(QStringLiteral(KEYLOOM_SIM), c.arguments);
        ASSERT_TRUE(sim.waitForFinished(20000));
        EXPECT_EQ(sim.exitCode(), 2) << c.expected;
        EXPECT_TRUE(QString::fromLatin1(sim.readAllStandardError()).contains(QLatin1String(c.expected))) << c.expected;
    }
    QProcess help;
    help.start(QStringLiteral(KEYLOOM_SIM), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000));
    const QString usage = QString::fromLatin1(help.readAllStandardOutput());
    for (const char* option : {"--vanish-at CMD[@N]", "--silent-at CMD[@N]", "--back-after MS"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
}

} // namespace
