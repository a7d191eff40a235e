#include "tools/keyloom_at/DeviceAccess.h"

#include "tools/keyloom_at/ExitCodes.h"

#include "common/serial/OpenFailure.h"
#include "wedge_setup/core/SettingsText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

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
    if (port == 0) {
        link_.UpdateSearchPorts();
    } else {
        // Only the named port, whatever the profile selects; the profile's
        // port choice is left as it is.
        link_.SearchPorts.fill(0);
        link_.SearchPorts[static_cast<size_t>(port - 1)] = 1;
    }
    if (!link_.FindDevice())
        return FailSearch();
    ui_.Take();
    return true;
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
