/*
 * Talks to the device over a serial port through Engine. It searches the candidate ports, reads
 * and writes the parameter and parsing blocks, runs the factory reset and reads the identity
 * lines. Find lists the ports, chooses which to search, finds the device (the saved last port
 * first) and then reads the blocks; most other operations open DevicePort again and end with
 * Disconnect. Terminal windows that hold the port are asked to release it, and TerminalReleased
 * and KeepTerminalReleased decide when they get it back. lastSend_ lets Disconnect wait until the
 * last command has gone out, and the saved settings keep the last port and the port flags between
 * runs.
 */
#include "wedge_setup/core/CSerial_Com.h"

#include "common/serial/CSP_Support.h"
#include "wedge_setup/core/KeyloomCommands.h"
#include "common/ipc/PortRequest.h"
#include "common/ipc/WindowDirectory.h"

#include <QSettings>

#include <chrono>
#include <cstring>
#include <thread>

namespace velmora::keyloom {

using velmora::serial::MaxPorts;
using velmora::ipc::WindowDirectory;

namespace {

// After a factory reset the code waits for an acknowledge up to this many times, at most
// ResetPolls × ResetPollMs in all.
constexpr int ResetPolls = 100;

long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
// Byte limits for ReadLine: the product line may be longer than the other identity lines.
constexpr int ProductLineMax = 70;
constexpr int InfoLineMax = 25;

const char* const SettingsOrganization = "Velmora Systems";
const char* const SettingsApplication = "Keyloom AT Setup";
const char* const LastPortKey = "Settings/LastPort";
const char* const InstalledPortsKey = "Settings/InstalledPorts";
const char* const UsePortsKey = "Settings/UsePorts";

// Each call opens the same stored profile, so values written by one call are read by the next and
// kept between runs.
QSettings Profile()
{
    return QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication));
}

// One character per port, '1' only where the flag is exactly 1; flags 1, 0, 1 for the first ports
// give "101" followed by '0' up to MaxPorts characters.
QString FlagsText(const std::array<int, MaxPorts>& flags)
{
    QString text(MaxPorts, u'0');
    for (int i = 0; i < MaxPorts; ++i) {
        if (flags[static_cast<size_t>(i)] == 1)
            text[i] = u'1';
    }
    return text;
}

void PostToTerminals(int wParam)
{
    for (const auto& window : WindowDirectory::FindVisibleWindows(velmora::ipc::TerminalTitlePrefixes()))
        WindowDirectory::PostMessage(window.service, velmora::ipc::WM_PORT_REQUEST, wParam, 0);
}

} // namespace

QString link::NotFoundMessage(const std::vector<int>& checked)
{
    QString ports;
    // The first port gets only a leading space and the others a comma too, giving "Serial port(s)
    // checked: COM1, COM3".
    for (int n : checked)
        ports += (ports.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral(" COM%1").arg(n);
    return QStringLiteral("Could not find a Keyloom AT connected to a serial port.\n") + QStringLiteral("\n") +
           QStringLiteral("Serial port(s) checked:") + ports + QStringLiteral("\n") + QStringLiteral("\n") +
           QString::fromLatin1(link::CableAdvice);
}

// PortNames starts with one entry per possible port, before ListInstalledPorts replaces it.
CSerial_Com::CSerial_Com(DeviceLinkUi& ui) : PortNames(MaxPorts), ui_(ui) {}

CSerial_Com::~CSerial_Com()
{
    Engine.Close();
}

void CSerial_Com::ListInstalledPorts()
{
    // Messages from the port lister go to the user through the UI; its installed flags and names
    // are then copied into this object.
    velmora::serial::CSP_Support ports([this](const std::string& text) { ui_.ShowMessage(QString::fromStdString(text)); },
                                       link::NoPortsMessage);
    ports.ListInstalledPorts();
    Installed = ports.Installed;
    PortNames = ports.PortNames;
}

void CSerial_Com::UpdateSearchPorts()
{
    QSettings profile = Profile();
    // The installed flags from the previous run, read before they are replaced, show which ports
    // are new now.
    const QString previous = profile.value(QString::fromLatin1(InstalledPortsKey), QString()).toString();
    profile.setValue(QString::fromLatin1(InstalledPortsKey), FlagsText(Installed));
    const QString use = profile.value(QString::fromLatin1(UsePortsKey), QString()).toString();

    if (use.size() == MaxPorts) {
        bool any = false;
        for (int i = 0; i < MaxPorts; ++i) {
            // A port installed since the last search is always searched.
            const bool isNew = i < previous.size() && previous[i] == u'0';
            const int on = Installed[static_cast<size_t>(i)] == 1 && (use[i] == u'1' || isNew) ? 1 : 0;
            SearchPorts[static_cast<size_t>(i)] = on;
            any = any || on;
        }
        // A stored choice that leaves no port to search, or one of the wrong length such as on the
        // first run, falls back to every installed port.
        if (!any)
            SearchPorts = Installed;
    } else {
        SearchPorts = Installed;
    }
    // The result becomes the stored choice, so the next run starts from it.
    profile.setValue(QString::fromLatin1(UsePortsKey), FlagsText(SearchPorts));
}

bool CSerial_Com::OpenAt(int port)
{
    // Always no parity, 8 data bits and 1 stop bit at DeviceBaud.
    return Engine.OpenPort(port, DeviceBaud, 'N', 8, 1);
}

void CSerial_Com::Send(const char* command)
{
    Engine.WriteString(command);
    // The send time lets Disconnect wait until this command has reached the driver.
    lastSend_ = std::chrono::steady_clock::now();
}

void CSerial_Com::SendBytes(const uint8_t* data, int length)
{
    Engine.Write(data, length);
    lastSend_ = std::chrono::steady_clock::now();
}

void CSerial_Com::Pause(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CSerial_Com::Identify()
{
    // Connected is 1 only while the last identify succeeded; a failure leaves it 0.
    Connected = 0;
    Send(cmd::EchoOff);
    // Echo off and draining the input make sure the only bytes read next are the version reply.
    Engine.DiscardInput(Timing.QuietMs, Timing.QuietLimitMs);
    Send(cmd::Version);
    char reply[link::IdentifyReplyLength];
    const int n = Engine.ReadBytes(reply, link::IdentifyReplyLength, Timing.IdentifyMs);
    // Only a reply of exactly the expected length that begins with the known prefix counts as the
    // device.
    if (n == link::IdentifyReplyLength && std::memcmp(reply, link::IdentifyPrefix, std::strlen(link::IdentifyPrefix)) == 0)
        Connected = 1;
    return Connected == 1;
}

bool CSerial_Com::WaitForAck(unsigned ms)
{
    if (!Engine.IsOpen())
        return false;
    Send(cmd::Acknowledge);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long long elapsed = MsSince(start);
        // A device that went away answers no more: reads would return at
        // once and the loop would spin until the time is up.
        if (elapsed >= static_cast<long long>(ms) || Engine.DeviceLost())
            return false;
        char byte = 0;
        // Waits for the next byte, but never beyond the total time.
        if (Engine.ReadBytes(&byte, 1, static_cast<unsigned>(ms - elapsed)) == 1 && byte == '~')
            return true;
    }
}

bool CSerial_Com::OpenDevicePort()
{
    if (OpenAt(DevicePort))
        return true;
    // If the first open fails, a terminal may hold the port; it is asked to release it and the
    // open is tried once more.
    ReleaseTerminalPort();
    return OpenAt(DevicePort);
}

void CSerial_Com::ReleaseTerminalPort()
{
    // Set to 1 only when at least one terminal window was asked, so only those are later told to
    // take the port back.
    TerminalReleased = 0;
    for (const auto& window : WindowDirectory::FindVisibleWindows(velmora::ipc::TerminalTitlePrefixes())) {
        WindowDirectory::PostMessage(window.service, velmora::ipc::WM_PORT_REQUEST, velmora::ipc::PortRequestRelease, 0);
        TerminalReleased = 1;
    }
    if (TerminalReleased == 1)
        Pause(Timing.ReleaseWaitMs);  // time for the terminal to close its port
}

void CSerial_Com::Disconnect(int notify)
{
    if (Engine.IsOpen()) {
        // Close drops whatever the transmit worker has not handed to the
        // driver yet; the last command of a sequence must still go out.
        const long long since = MsSince(lastSend_);
        if (since < static_cast<long long>(Timing.TransmitSettleMs) && !Engine.DeviceLost())
            Pause(static_cast<unsigned>(static_cast<long long>(Timing.TransmitSettleMs) - since));
        Engine.Close();
    }
    // With notify 0, or while KeepTerminalReleased is set, the terminals keep their released state
    // so a later step can still open the port.
    if (notify == 1 && !KeepTerminalReleased) {
        if (TerminalReleased == 1)
            PostToTerminals(velmora::ipc::PortRequestTakeBack);
        TerminalReleased = 0;
    }
}

void CSerial_Com::SaveLastPort()
{
    Profile().setValue(QString::fromLatin1(LastPortKey), DevicePort);
}

bool CSerial_Com::TryLastPort()
{
    Connected = 0;
    UnopenedPorts.clear();
    // Without a saved port the value is -1, which fails the range test and sends FindDevice
    // straight to the full search.
    DevicePort = Profile().value(QString::fromLatin1(LastPortKey), -1).toInt();

    // The saved port is tried only while it is still among the ports to search.
    if (DevicePort >= 1 && DevicePort <= MaxPorts && SearchPorts[static_cast<size_t>(DevicePort - 1)] == 1) {
        bool opened = OpenAt(DevicePort);
        if (!opened) {
            WaitCursor wait(ui_);
            ReleaseTerminalPort();
            opened = OpenAt(DevicePort);
        }
        if (opened && Identify())
            return true;
    }
    return false;
}

bool CSerial_Com::ProbePort(int port)
{
    if (!OpenAt(port)) {
        // Each port that would not open is recorded with Engine's error text.
        UnopenedPorts.emplace_back(port, Engine.LastOpenError());
        return false;
    }
    if (Identify()) {
        DevicePort = port;
        return true;
    }
    // A port that opened but did not identify is closed so the next probe starts clean.
    Engine.Close();
    return false;
}

void CSerial_Com::EndProbe()
{
    if (Engine.IsOpen())
        Send(cmd::EchoOn);
    // Echo is switched back on and the port closed, but terminals are not given their port back.
    Disconnect(0);
}

bool CSerial_Com::PrepareSearch()
{
    // Closes any port left open by TryLastPort before the search opens ports one by one.
    Engine.Close();
    if (TerminalReleased == 0)
        ReleaseTerminalPort();

    bool any = false;
    for (int flag : SearchPorts)
        any = any || flag == 1;
    if (!any)
        ui_.ShowMessage(QString::fromLatin1(link::NoPortsMessage));
    return any;
}

bool CSerial_Com::FindDevice()
{
    if (TryLastPort())
        return true;

    WaitCursor wait(ui_);
    if (!PrepareSearch())
        return false;

    std::vector<int> checked;
    // Ports are probed in ascending order and the search stops at the first device found; that
    // port is saved and stays open for ReadBlocks.
    for (int n = 1; n <= MaxPorts; ++n) {
        if (SearchPorts[static_cast<size_t>(n - 1)] != 1)
            continue;
        checked.push_back(n);
        if (ProbePort(n)) {
            SaveLastPort();
            return true;
        }
    }
    ui_.ShowMessage(link::NotFoundMessage(checked));
    return false;
}

bool CSerial_Com::ReadBlocks(CKeyloom_AT_SetupDocData& doc)
{
    WaitCursor wait(ui_);
    // FailedBlock is -1 on success, 0 for the parameter block and n + 1 for parsing group n.
    FailedBlock = -1;
    ParameterBlock a;
    ParameterBlock b;
    std::array<ParsingBlock, ParsingGroupCount> p;
    bool ok = true;

    auto readParameters = [&](ParameterBlock& into) {
        Send(cmd::SetupRead);
        Send(cmd::SendParameters);
        return Engine.ReadBytes(into.bytes.data(), ParameterBlock::Size, Timing.BlockMs) == ParameterBlock::Size;
    };
    // Each block is read twice and the copies must match, so a short or garbled transfer counts as
    // a failure.
    if (!readParameters(a) || !readParameters(b) || a != b) {
        Send(cmd::SetupFinish);
        ui_.ShowMessage(QString::fromLatin1(link::ReadParameterFailed));
        FailedBlock = 0;
        ok = false;
    }
    for (int n = 0; ok && n < ParsingGroupCount; ++n) {
        const std::string command = cmd::SendParsing(n);
        ParsingBlock q;
        Send(cmd::SetupRead);
        Send(command.c_str());
        const bool first = Engine.ReadBytes(p[static_cast<size_t>(n)].bytes.data(), ParsingBlock::Size, Timing.BlockMs) == ParsingBlock::Size;
        // The second read repeats only the block command, without SetupRead.
        Send(command.c_str());
        const bool second = Engine.ReadBytes(q.bytes.data(), ParsingBlock::Size, Timing.BlockMs) == ParsingBlock::Size;
        if (!first || !second || p[static_cast<size_t>(n)] != q) {
            Send(cmd::SetupFinish);
            ui_.ShowMessage(QString::fromLatin1(link::ReadParsingFailed));
            FailedBlock = n + 1;
            ok = false;
        }
    }

    // Sent on success and failure alike, so the device always leaves setup mode and echo is back
    // on before the port closes.
    Send(cmd::SetupFinish);
    Send(cmd::EchoOn);
    Pause(Timing.QuietMs);

    // The document changes only when every block was read and checked; a failed read leaves it as
    // it was before the read.
    if (ok) {
        doc.Current.Parameters = a;
        doc.Current.Parsing = p;
        doc.MarkDeviceCopy();
        ui_.DeviceBlocksRead();
    }
    Disconnect(1);
    return ok;
}

bool CSerial_Com::Find(CKeyloom_AT_SetupDocData& doc)
{
    Connected = 0;
    // The document starts from factory defaults, so a failed search leaves defaults and not stale
    // values.
    doc.SetFactoryDefaults();
    doc.OpenedFromFile = 0;
    ui_.FindStarting();
    ListInstalledPorts();
    UpdateSearchPorts();
    const bool ok = FindDevice() && ReadBlocks(doc);
    // Cleared once more once the read has finished, whatever it did.
    doc.OpenedFromFile = 0;
    return ok;
}

void CSerial_Com::ReadDetectedInputSettings(ParameterBlock& block)
{
    Send(cmd::DetectedSettings);
    // The records end when one fails to come; a device that sends valid
    // ones without end is cut off after a while, keeping the last.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (MsSince(start) >= static_cast<long long>(Timing.RecordsLimitMs))
            return;
        // Each record is four bytes: baud code, parity, data bits and stop bits.
        uint8_t record[4];
        if (Engine.ReadBytes(record, 4, Timing.RecordMs) != 4)
            return;
        const int baud = record[0];
        const int parity = record[1];
        const int dataBits = record[2];
        const int stopBits = record[3];
        // A baud code outside 2 to 10 or an impossible bit count ends the records and keeps what
        // was stored so far.
        if (baud < 2 || baud > 10 || (dataBits != 7 && dataBits != 8) || (stopBits != 1 && stopBits != 2))
            return;
        // A record with an unknown parity is skipped without ending the loop.
        if (parity != 'E' && parity != 'N' && parity != 'O')
            continue;
        // Each valid record overwrites the one before it, so the last one wins; for example 5,
        // 'N', 8, 1 stores baud code 5 with no parity.
        block.SetInputBaudCode(record[0]);
        block.SetInputParity(record[1]);
        block.SetInputDataBits(record[2]);
        block.SetInputStopBits(record[3]);
    }
}

QString CSerial_Com::OpenFailedMessage(const char* line) const
{
    return QStringLiteral("Unable to open the Keyloom AT serial port (COM%1).\n").arg(DevicePort) + QStringLiteral("\n") +
           QString::fromLatin1(line) + QStringLiteral("\n") + QString::fromLatin1(link::CableAdvice);
}

bool CSerial_Com::SendSetup(CKeyloom_AT_SetupDocData& doc)
{
    WaitCursor wait(ui_);
    FailedBlock = -1;
    if (!OpenDevicePort()) {
        ui_.ShowMessage(OpenFailedMessage(link::NotSentLine));
        return false;
    }
    ParameterBlock& parameters = doc.Parameters();
    const bool autoBaud = parameters.InputAutoBaud() == 1;
    // The detected input settings go into the document's parameters before that block is written,
    // so the device receives them.
    if (autoBaud)
        ReadDetectedInputSettings(parameters);
    Send(cmd::EchoOff);
    Engine.DiscardInput(Timing.QuietMs, Timing.QuietLimitMs);

    auto writeBlock = [&](const char* command, const uint8_t* data, int size) {
        Send(cmd::SetupRead);
        Send(command);
        SendBytes(data, size);
        std::vector<uint8_t> echo(static_cast<size_t>(size));
        // The device echoes each block; the write counts only if the echo comes back whole and
        // byte for byte the same.
        return Engine.ReadBytes(echo.data(), size, Timing.BlockMs) == size && std::memcmp(echo.data(), data, static_cast<size_t>(size)) == 0;
    };
    bool ok = writeBlock(cmd::ReceiveParameters, parameters.bytes.data(), ParameterBlock::Size);
    if (!ok)
        FailedBlock = 0;
    for (int n = 0; ok && n < ParsingGroupCount; ++n) {
        const std::string command = cmd::ReceiveParsing(n);
        ok = writeBlock(command.c_str(), doc.Parsing(n).bytes.data(), ParsingBlock::Size);
        if (!ok)
            FailedBlock = n + 1;
    }

    if (!ok) {
        // On failure the device leaves setup and gets the write command, but not Store.
        Send(cmd::SetupFinish);
        Send(cmd::Write);
    } else {
        if (autoBaud)
            Send(cmd::ApplyBaud);
        Send(cmd::Store);
        Send(cmd::SetupFinish);
        WaitForAck(Timing.WriteAckMs);  // a late or missing answer is no failure...
        Send(cmd::Write);
        // ...but a device that went away before the acknowledge request, or
        // with it, never got the write command: it has not kept the blocks.
        ok = !Engine.DeviceLost();
        if (ok) {
            ui_.ShowInputSettings();
            doc.MarkDeviceCopy();
            ui_.UpdateModifiedIndication();
            Pause(Timing.AfterWriteMs);
        }
    }
    if (!ok)
        ui_.ShowMessage(QString::fromLatin1(link::SendFailed));
    Disconnect(1);
    return ok;
}

bool CSerial_Com::ResetToDefaults(CKeyloom_AT_SetupDocData& doc)
{
    // The read-back Find follows the reset at once. A terminal given its
    // port back in between could still be reopening it when the Find opens
    // it, and would then stay off-line; so it gets the port back once, after
    // the whole sequence.
    const bool keep = KeepTerminalReleased;
    KeepTerminalReleased = true;
    const bool ok = [&] {
        WaitCursor wait(ui_);
        Connected = 0;
        doc.SetFactoryDefaults();
        ui_.ShowBlocks();
        if (!OpenDevicePort()) {
            ui_.ShowMessage(OpenFailedMessage(link::NotResetLine));
            return false;
        }
        Send(cmd::FactoryReset);
        Pause(Timing.ResetPauseMs);
        bool acknowledged = false;
        // Stops at the first acknowledge; otherwise up to ResetPolls waits of ResetPollMs each.
        for (int i = 0; i < ResetPolls && !acknowledged; ++i)
            acknowledged = WaitForAck(Timing.ResetPollMs);
        // With KeepTerminalReleased set, this Disconnect closes the port but does not hand it back
        // to the terminals.
        Disconnect(1);
        if (!acknowledged) {
            ui_.ShowMessage(QString::fromLatin1(link::ResetNoAck));
            return false;
        }
        return Find(doc);
    }();
    KeepTerminalReleased = keep;
    // Now that the old value is restored, this call gives the terminals their port back if the
    // sequence released it and nothing else keeps it.
    Disconnect(1);
    return ok;
}

bool CSerial_Com::OpenForIdentity()
{
    if (OpenDevicePort())
        return true;
    ui_.ShowMessage(OpenFailedMessage(link::NoInformationLine));
    return false;
}

int CSerial_Com::ReadLine(QString& text, int maxLength)
{
    // One byte more than the limit, so the buffer always has room for a terminator after what was
    // read.
    std::vector<char> buffer(static_cast<size_t>(maxLength) + 1, 0);
    const int n = Engine.ReadUntil(buffer.data(), maxLength, Timing.LineMs, '\r');
    // The last byte (normally the \r) is not part of the text.
    text = n > 0 ? QString::fromLatin1(buffer.data(), n - 1) : QString();
    // The count includes the last byte, so 0 means nothing came.
    return n;
}

bool CSerial_Com::ReadIdentity(DeviceIdentity& identity)
{
    Send(cmd::Product);
    // A missing product line is replaced by the default name and is not an error.
    if (ReadLine(identity.Product, ProductLineMax) == 0)
        identity.Product = QString::fromLatin1(link::DefaultProduct);
    Send(cmd::Model);
    // Only the model line is required; without it the identity read fails and the port is closed.
    if (ReadLine(identity.Model, InfoLineMax) == 0) {
        ui_.ShowMessage(QString::fromLatin1(link::InformationFailed));
        Disconnect(1);
        return false;
    }
    Send(cmd::FirmwareVersion);
    // Firmware version, date and serial number are optional and stay empty when they do not
    // arrive.
    ReadLine(identity.FirmwareVersion, InfoLineMax);
    Send(cmd::FirmwareDate);
    ReadLine(identity.FirmwareDate, InfoLineMax);
    Send(cmd::SerialNumber);
    ReadLine(identity.SerialNumber, InfoLineMax);
    identity.FirmwareVersion = identity.FirmwareVersion.trimmed();
    identity.FirmwareDate = identity.FirmwareDate.trimmed();
    Disconnect(1);
    return true;
}

} // namespace velmora::keyloom
