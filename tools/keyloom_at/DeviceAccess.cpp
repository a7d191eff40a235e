#include "tools/keyloom_at/DeviceAccess.h"

#include "tools/keyloom_at/ExitCodes.h"

#include "common/serial/OpenFailure.h"
#include "wedge_setup/core/SettingsText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <thread>

namespace velmora::keyloom::cli {

using velmora::serial::OpenError;

namespace {

// Posted messages leave in order over the session bus connection; one call
// that waits for its answer makes sure they left before the program ends.
void FlushBus()
{
    if (!QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface())
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

// Why a port could not be opened, in a line of our own after the
// setup utility's message.
QString OpenFailureLine(int port, OpenError why)
{
    switch (why) {
    case OpenError::InUse: return QStringLiteral("COM%1 is in use by another program.").arg(port);
    case OpenError::AccessDenied: return QString::fromStdString(velmora::serial::OpenFailureHint(why, port));
    case OpenError::NotInstalled: return QStringLiteral("COM%1 is not installed.").arg(port);
    default: return QStringLiteral("COM%1 could not be opened.").arg(port);
    }
}

bool HeldByOthers(OpenError why)
{
    return why == OpenError::InUse || why == OpenError::AccessDenied;
}

} // namespace

DeviceAccess::DeviceAccess() : link_(ui_)
{
    link_.KeepTerminalReleased = true;
}

DeviceAccess::~DeviceAccess()
{
    HandBack();
}

void DeviceAccess::HandBack()
{
    const bool released = link_.TerminalReleased == 1;
    link_.KeepTerminalReleased = false;
    link_.Disconnect(1);
    link_.KeepTerminalReleased = true;
    if (released)
        FlushBus();
}

std::vector<std::pair<int, QString>> DeviceAccess::InstalledPorts()
{
    link_.ListInstalledPorts();
    std::vector<std::pair<int, QString>> ports;
    for (int n = 1; n <= velmora::serial::MaxPorts; ++n) {
        if (link_.Installed[static_cast<size_t>(n - 1)] == 1)
            ports.emplace_back(n, QString::fromStdString(link_.PortNames[static_cast<size_t>(n - 1)]));
    }
    return ports;
}

bool DeviceAccess::Fail(int code, const QStringList& ownLines)
{
    failure_ = {code, ui_.Take() + ownLines};
    return false;
}

// A search that found nothing: "no device" when some port could be looked
// at, "port in use" when every searched port was held or barred.
bool DeviceAccess::FailSearch()
{
    int searched = 0;
    for (int flag : link_.SearchPorts)
        searched += flag == 1 ? 1 : 0;
    QStringList lines;
    bool allHeld = searched > 0 && static_cast<int>(link_.UnopenedPorts.size()) == searched;
    for (const auto& [port, why] : link_.UnopenedPorts) {
        lines << OpenFailureLine(port, why);
        allHeld = allHeld && HeldByOthers(why);
    }
    return Fail(allHeld ? ExitPortInUse : ExitNoDevice, lines);
}

// A sequence that could not open the device's port.
bool DeviceAccess::FailOpen()
{
    const OpenError why = link_.Engine.LastOpenError();
    return Fail(HeldByOthers(why) ? ExitPortInUse : ExitNoDevice, {OpenFailureLine(link_.DevicePort, why)});
}

void DeviceAccess::CloseForNextStep()
{
    // Closes only: the terminal stays released (KeepTerminalReleased).
    link_.Disconnect(1);
}

bool DeviceAccess::Find(int port)
{
    failure_ = {};
    ui_.Take();
    link_.ListInstalledPorts();
    bool found = false;
    if (port == 0) {
        link_.UpdateSearchPorts();
        found = Search();
    } else {
        // Only the named port, whatever the profile selects; the profile's
        // port choice is left as it is.
        link_.SearchPorts.fill(0);
        link_.SearchPorts[static_cast<size_t>(port - 1)] = 1;
        found = Search();
    }
    if (!found)
        return FailSearch();
    ui_.Take();
    return true;
}

// The setup utility's search with its ports asked at once: the port the
// device was last found on alone first, as there; then every searched port
// on a link and a thread of its own, so empty ports wait out their time-outs
// together instead of one after the other. The device chosen is the one the
// one-by-one search would find (the lowest port that answers); the ports
// after it have heard the question too, as they would have with no device
// before them, and a device among them has its echo turned back on.
bool DeviceAccess::Search()
{
    if (link_.TryLastPort())
        return true;
    if (!link_.PrepareSearch())
        return false;
    std::vector<int> ports;
    for (int n = 1; n <= velmora::serial::MaxPorts; ++n) {
        if (link_.SearchPorts[static_cast<size_t>(n - 1)] == 1)
            ports.push_back(n);
    }
    struct Probe {
        bool answered = false;
        std::vector<std::pair<int, OpenError>> unopened;
    };
    std::vector<Probe> probes(ports.size());
    {
        std::vector<std::thread> threads;
        threads.reserve(ports.size());
        for (size_t i = 0; i < ports.size(); ++i) {
            threads.emplace_back([this, &probes, &ports, i] {
                CliLinkUi quiet;
                CSerial_Com probe(quiet);
                probe.Timing = link_.Timing;
                probes[i].answered = probe.ProbePort(ports[i]);
                probes[i].unopened = probe.UnopenedPorts;
                // Identify turned the device's echo off; whichever device is
                // taken is asked again on this link below.
                if (probes[i].answered)
                    probe.EndProbe();
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
    // The port that answered is opened again on this link (the probe's link
    // has closed it); a device gone meanwhile leaves the next one.
    for (size_t i = 0; i < ports.size(); ++i) {
        link_.UnopenedPorts.insert(link_.UnopenedPorts.end(), probes[i].unopened.begin(), probes[i].unopened.end());
        if (probes[i].answered && link_.ProbePort(ports[i])) {
            link_.SaveLastPort();
            return true;
        }
    }
    ui_.ShowMessage(link::NotFoundMessage(ports));
    return false;
}

bool DeviceAccess::Read(SetupBlocks& blocks)
{
    CKeyloom_AT_SetupDocData doc;
    if (!link_.ReadBlocks(doc)) {
        const QString which = link_.FailedBlock >= 0 ? BlockName(link_.FailedBlock) : QStringLiteral("block");
        return Fail(ExitDeviceError,
                    {QStringLiteral("COM%1: the %2 came back short or differed between its two readings.").arg(Port()).arg(which)});
    }
    blocks = doc.Current;
    return true;
}

bool DeviceAccess::ReadIdentity(DeviceIdentity& identity)
{
    if (!link_.OpenForIdentity())
        return FailOpen();
    if (!link_.ReadIdentity(identity))
        return Fail(ExitDeviceError);
    return true;
}

bool DeviceAccess::Write(const SetupBlocks& setup, SetupBlocks& sent)
{
    CloseForNextStep();
    CKeyloom_AT_SetupDocData doc;
    doc.Current = setup;
    if (!link_.SendSetup(doc)) {
        // Every echo was right but the line went dead before the write
        // command: the device was there, so this is no open failure.
        if (link_.FailedBlock < 0 && link_.Engine.DeviceLost())
            return Fail(ExitDeviceError, {QStringLiteral("COM%1: the Keyloom AT went away before it was told to store the blocks; "
                                                         "it keeps the setup it had.")
                                              .arg(Port())});
        if (link_.FailedBlock < 0)
            return FailOpen();
        return Fail(ExitDeviceError, {QStringLiteral("COM%1: the echo of the %2 came back short or different; the blocks after it were not sent.")
                                          .arg(Port())
                                          .arg(BlockName(link_.FailedBlock))});
    }
    sent = doc.Current;
    return true;
}

bool DeviceAccess::Reset(SetupBlocks& readBack)
{
    CloseForNextStep();
    const int port = Port();
    link_.FailedBlock = -1;
    CKeyloom_AT_SetupDocData doc;
    if (!link_.ResetToDefaults(doc)) {
        const QStringList& said = ui_.Messages();
        if (said.contains(QString::fromLatin1(link::ResetNoAck)))
            return Fail(ExitDeviceError);
        if (link_.FailedBlock >= 0)
            return Fail(ExitDeviceError, {QStringLiteral("COM%1: reading back after the reset failed at the %2.")
                                              .arg(port)
                                              .arg(BlockName(link_.FailedBlock))});
        if (!said.isEmpty() && said.first().startsWith(QStringLiteral("Unable to open the Keyloom AT serial port")))
            return FailOpen();
        return FailSearch();  // not found again after the reset
    }
    if (Port() != port)
        return Fail(ExitDeviceError, {QStringLiteral("COM%1 did not answer after the reset; the Keyloom AT read back is the one on COM%2.")
                                          .arg(port)
                                          .arg(Port())});
    readBack = doc.Current;
    return true;
}

} // namespace velmora::keyloom::cli
