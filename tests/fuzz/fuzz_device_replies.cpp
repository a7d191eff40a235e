// Feeds the device link arbitrary replies from a fake Keyloom AT: the
// identification text, blocks and their echoes, detected input settings,
// acknowledges and identity lines, with the line hanging up anywhere. The
// first byte picks the sequence and the ports; the rest is the reply script
// (tests/fuzz/ScriptedSerial.h). Checks what every sequence promises
// whatever the device says: the port is closed at the end, the wait cursor
// balanced, at most one message, the blocks taken only from a consistent
// reading, the document's copies kept on failure, detected settings only
// within their ranges, identity texts within their line lengths.
#include "tests/fuzz/ScriptedSerial.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "common/serial/PortMap.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace velmora::keyloom;
using velmora::fuzzing::ReplyScript;
using velmora::fuzzing::ScriptedPlatform;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CountingUi : public DeviceLinkUi {
public:
    void ShowMessage(const QString&) override { ++messages; }
    void BeginWaitCursor() override { ++depth; }
    void EndWaitCursor() override { --depth; }
    int messages = 0;
    int depth = 0;
};

std::shared_ptr<ScriptedPlatform> platform;

// Short waits, so that one run takes milliseconds; long enough for the
// transmit worker to hand a command over before a read gives up.
LinkTiming FuzzTiming()
{
    LinkTiming t;
    t.QuietMs = 1;
    t.QuietLimitMs = 5;
    t.IdentifyMs = 5;
    t.BlockMs = 5;
    t.RecordMs = 5;
    t.RecordsLimitMs = 20;
    t.LineMs = 5;
    t.WriteAckMs = 5;
    t.ResetPauseMs = 0;
    t.ResetPollMs = 1;
    t.AfterWriteMs = 0;
    t.ReleaseWaitMs = 0;
    t.TransmitSettleMs = 1;
    return t;
}

QSettings Profile()
{
    return QSettings(QStringLiteral("Velmora Systems"), QStringLiteral("Keyloom AT Setup"));
}

bool InputSettingsInRange(const ParameterBlock& b)
{
    const int parity = b.InputParity();
    return b.InputBaudCode() >= 2 && b.InputBaudCode() <= 10 && (parity == 'E' || parity == 'N' || parity == 'O') &&
           (b.InputDataBits() == 7 || b.InputDataBits() == 8) && (b.InputStopBits() == 1 || b.InputStopBits() == 2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A private profile and port map (COM1 names a present device, the
    // reset's search finds it; the scripted platform answers on it); no
    // session bus, so no terminal is ever asked for its port.
    static QTemporaryDir config;
    static QTemporaryDir map;
    static QTemporaryDir sysfs;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    setenv("VELMORA_SERIAL_MAP", map.path().toLocal8Bit().constData(), 1);
    setenv("VELMORA_SERIAL_SYSFS", sysfs.path().toLocal8Bit().constData(), 1);
    velmora::serial::PortMap().Link(1, "/dev/null");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    platform = std::make_shared<ScriptedPlatform>();
    velmora::serial::SetDefaultPlatform(platform);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    platform->SetScript(ReplyScript(data + 1, size - 1));

    CountingUi ui;
    CSerial_Com link(ui);
    link.Timing = FuzzTiming();
    CKeyloom_AT_SetupDocData doc;
    doc.Current.Parameters.SetGapTimeMs(555);  // the pages' values before the sequence
    const SetupBlocks before = doc.Current;
    const SetupBlocks deviceCopyBefore = doc.DeviceCopy;

    switch (choice & 7) {
    case 0:
    case 1: {
        // Find and read over up to three ports, the last port first or not.
        link.SearchPorts.fill(0);
        for (int port = 1; port <= 3; ++port)
            link.SearchPorts[static_cast<size_t>(port - 1)] = (choice >> (2 + port)) & 1;
        Profile().setValue(QStringLiteral("Settings/LastPort"), (choice & 1) ? 2 : -1);
        doc.SetFactoryDefaults();
        const bool found = link.FindDevice();
        bool read = false;
        if (found) {
            Check(link.Engine.IsOpen() && link.Connected == 1);
            read = link.ReadBlocks(doc);
        }
        Check(doc.Current == (read ? doc.DeviceCopy : SetupBlocks::FactoryDefaults()));
        Check(read || doc.DeviceCopy == deviceCopyBefore);
        Check(ui.messages == (read ? 0 : 1));
        break;
    }
    case 2:
    case 3: {
        // Send Setup, with the detected input settings asked for or not.
        link.DevicePort = 1;
        doc.Parameters().SetInputAutoBaud((choice & 1) ? 1 : 0);
        const ParameterBlock parametersBefore = doc.Current.Parameters;
        const bool sent = link.SendSetup(doc);
        if ((choice & 1) && doc.Current.Parameters != parametersBefore)
            Check(InputSettingsInRange(doc.Current.Parameters));
        Check(sent ? doc.DeviceCopy == doc.Current : doc.DeviceCopy == deviceCopyBefore);
        Check(ui.messages == (sent ? 0 : 1));
        break;
    }
    case 4: {
        // Set to Defaults: reset, acknowledge polls, then find and read.
        link.DevicePort = 1;
        link.SearchPorts.fill(0);
        const bool reset = link.ResetToDefaults(doc);
        Check(reset ? doc.Current == doc.DeviceCopy : doc.Current == SetupBlocks::FactoryDefaults());
        Check(ui.messages == (reset ? 0 : 1));
        break;
    }
    case 5: {
        // Information.
        link.DevicePort = 1;
        DeviceIdentity identity;
        const bool shown = link.OpenForIdentity() && link.ReadIdentity(identity);
        if (shown) {
            Check(identity.Product.size() < 70);
            Check(identity.Model.size() < 25 && identity.FirmwareVersion.size() < 25);
            Check(identity.FirmwareDate.size() < 25 && identity.SerialNumber.size() < 25);
        }
        Check(ui.messages == (shown ? 0 : 1));
        break;
    }
    default: {
        // The detected input settings alone, on an open port.
        Check(link.Engine.OpenPort(1, 9600, 'N', 8, 1));
        ParameterBlock block = ParameterBlock::FactoryDefaults();
        const ParameterBlock defaults = block;
        link.ReadDetectedInputSettings(block);
        Check(block == defaults || InputSettingsInRange(block));
        link.Disconnect(1);
        Check(doc.Current == before);
        break;
    }
    }
    Check(!link.Engine.IsOpen());
    Check(ui.depth == 0);
    return 0;
}
