// ports, find, read and reset: the device sequences that need no setup file
// to start from.
#include "tools/keyloom_at/Commands.h"

#include "tools/keyloom_at/DeviceAccess.h"
#include "tools/keyloom_at/ExitCodes.h"

#include "wedge_setup/core/SetupFile.h"

#include <QJsonObject>

namespace velmora::keyloom::cli {

namespace {

// Gives the name a device source shows (Source::Name), so 7 gives "COM7".
QString PortName(int port)
{
    return QStringLiteral("COM%1").arg(port);
}

// The one failure path of every command here: the failure's messages go to standard error and into
// the JSON "error" member, then the output ends with the failure's own exit code.
int Failed(Report& report, const Failure& failure)
{
    report.Error(failure);
    return report.Finish(failure.code);
}

} // namespace

// Only lists ports: it neither searches for the device nor opens a port.
int RunPorts(const Invocation&, Report& report)
{
    DeviceAccess device;
    const auto ports = device.InstalledPorts();
    const QStringList said = device.TakeMessages();
    // The link's own messages, such as there being no ports, go straight to standard error. They
    // do not pass through report.Error, so they never become a JSON "error" and the exit code
    // stays ExitOk.
    if (!said.isEmpty())
        PrintError(said.join(u'\n'));
    QJsonArray list;
    if (!ports.empty())
        report.Line(QStringLiteral("Port    Registry Description"));
    for (const auto& [port, path] : ports) {
        // A field width of -8 pads to the left, so "COM3" takes eight columns and the paths line
        // up under the header. Even "COM200" stays within the width.
        report.Line(QStringLiteral("%1%2").arg(PortName(port), -8).arg(path));
        list.append(QJsonObject{{QStringLiteral("port"), port}, {QStringLiteral("name"), PortName(port)}, {QStringLiteral("device"), path}});
    }
    // Said only when the link said nothing itself, so an empty system is not reported twice.
    if (ports.empty() && said.isEmpty())
        report.Line(QStringLiteral("No COM port is installed."));
    // "ports" is always present in the JSON, as an empty array when nothing is installed.
    report.Data().insert(QStringLiteral("ports"), list);
    return report.Finish(ExitOk);
}

// Find, Read and ReadIdentity run in that order because ReadIdentity is meant to follow Read. The
// first failure ends the command with that step's code.
int RunFind(const Invocation& invocation, Report& report)
{
    DeviceAccess device;
    SetupBlocks blocks;
    DeviceIdentity identity;
    if (!device.Find(invocation.port))
        return Failed(report, device.LastFailure());
    // Recorded before the reads, so a JSON report of a failed read still names the port the device
    // was found on.
    report.Data().insert(QStringLiteral("port"), device.Port());
    if (!device.Read(blocks) || !device.ReadIdentity(identity))
        return Failed(report, device.LastFailure());

    // Label and value pairs in the order they are printed. The labels are Latin-1 literals.
    const std::pair<const char*, QString> lines[] = {
        {"Product description", identity.Product}, {"Model number", identity.Model}, {"Firmware version", identity.FirmwareVersion},
        {"Firmware date", identity.FirmwareDate},  {"Serial number", identity.SerialNumber},
    };
    // The line settings in this text are fixed here, not asked of the link.
    report.Line(QStringLiteral("Keyloom AT found on %1 @ 9600-N-8-1").arg(PortName(device.Port())));
    for (const auto& [label, value] : lines)
        report.Line(QStringLiteral("%1 = %2").arg(QString::fromLatin1(label), value));
    report.Data().insert(QStringLiteral("name"), PortName(device.Port()));
    report.Data().insert(QStringLiteral("identity"), QJsonObject{{QStringLiteral("product"), identity.Product},
                                                                 {QStringLiteral("model"), identity.Model},
                                                                 {QStringLiteral("firmwareVersion"), identity.FirmwareVersion},
                                                                 {QStringLiteral("firmwareDate"), identity.FirmwareDate},
                                                                 {QStringLiteral("serialNumber"), identity.SerialNumber}});
    return report.Finish(ExitOk);
}

// Needs the device found and both readings of every block to succeed before the file is touched,
// so a failed read leaves any existing file as it was.
int RunRead(const Invocation& invocation, Report& report)
{
    DeviceAccess device;
    SetupBlocks blocks;
    if (!device.Find(invocation.port))
        return Failed(report, device.LastFailure());
    report.Data().insert(QStringLiteral("port"), device.Port());
    if (!device.Read(blocks))
        return Failed(report, device.LastFailure());
    // Only a complete, twice-read setup reaches the file, and the file is
    // replaced whole or not at all.
    CKeyloom_AT_SetupDocData doc;
    doc.Current = blocks;
    QString error;
    // A failed save exits with ExitFileNotWritten and the writer's error as its only line. "port"
    // is already in the JSON, but "file" is not.
    if (!WriteSetupFile(invocation.file, doc, error))
        return Failed(report, {ExitFileNotWritten, {error}});
    report.Data().insert(QStringLiteral("file"), invocation.file);
    report.Line(QStringLiteral("%1: setup read and saved to %2").arg(PortName(device.Port()), invocation.file));
    return report.Finish(ExitOk);
}

int RunReset(const Invocation& invocation, Report& report)
{
    DeviceAccess device;
    if (!device.Find(invocation.port))
        return Failed(report, device.LastFailure());
    // The port of the first find. Reset fails when the device answers on another port afterwards,
    // so this equals device.Port() for every line printed below.
    const int port = device.Port();
    report.Data().insert(QStringLiteral("port"), port);
    SetupBlocks readBack;
    if (!device.Reset(readBack))
        return Failed(report, device.LastFailure());

    // A read-back unlike the defaults still exits ExitOk. It sets "factoryDefaults" to false and
    // lists each difference as "Page: Label: default -> device value".
    const auto unlike = CompareSettings(SetupBlocks::FactoryDefaults(), readBack);
    report.Line(QStringLiteral("%1: reset to factory defaults and read back").arg(PortName(port)));
    if (!unlike.empty()) {
        report.Line(QStringLiteral("%1: unlike the factory defaults, the device holds:").arg(PortName(port)));
        for (const auto& d : unlike)
            report.Line(QStringLiteral("  ") + DifferenceLine(d));
    }
    report.Data().insert(QStringLiteral("factoryDefaults"), unlike.empty());
    report.Data().insert(QStringLiteral("differences"), DifferencesJson(unlike));
    return report.Finish(ExitOk);
}

} // namespace velmora::keyloom::cli
