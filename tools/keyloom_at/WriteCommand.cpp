// write: one setup file to one device, or to every device on every
// installed port one after the other (--all), each reported.
#include "tools/keyloom_at/Commands.h"

#include "tools/keyloom_at/DeviceAccess.h"
#include "tools/keyloom_at/ExitCodes.h"

#include "wedge_setup/core/SetupFile.h"

#include <QJsonObject>

namespace velmora::keyloom::cli {

namespace {

QString PortName(int port)
{
    return QStringLiteral("COM%1").arg(port);
}

QJsonArray Keys(const std::vector<SettingDifference>& differences)
{
    QJsonArray keys;
    for (const auto& d : differences)
        keys.append(d.key);
    return keys;
}

class Provisioning {
public:
    // `several`: every installed port in turn; a port without a device, or
    // held by another program, is then only reported, and failures are said
    // under the port's name.
    Provisioning(const SetupBlocks& setup, Report& report, bool several) : setup_(setup), report_(report), several_(several) {}

    // One device: found (on `port`, or by the search for 0), read as Find
    // reads it, then sent and verified.
    int One(int port)
    {
        if (!device_.Find(port)) {
            const Failure& f = device_.LastFailure();
            if (several_ && (f.code == ExitNoDevice || f.code == ExitPortInUse)) {
                const bool held = f.code == ExitPortInUse;
                report_.Line(held ? QStringLiteral("%1: not searched: %2").arg(PortName(port), f.messages.last())
                                  : QStringLiteral("%1: no Keyloom AT").arg(PortName(port)));
                if (held)
                    heldLines_ << f.messages.last();
                QJsonObject& entry = Add(port, held ? QStringLiteral("in-use") : QStringLiteral("no-device"));
                if (held)
                    entry.insert(QStringLiteral("message"), f.messages.last());
                return f.code;
            }
            return Failed(port, f);
        }
        const int found = device_.Port();
        SetupBlocks before;
        SetupBlocks sent;
        if (!device_.Read(before) || !device_.Write(setup_, sent))
            return Failed(found, device_.LastFailure());

        const auto changed = CompareSettings(before, sent);
        const auto detected = CompareSettings(setup_, sent);
        report_.Line(QStringLiteral("%1: setup sent and verified (%2)")
                         .arg(PortName(found),
                              changed.empty() ? QStringLiteral("no setting changed")
                              : changed.size() == 1 ? QStringLiteral("1 setting changed")
                                                    : QStringLiteral("%1 settings changed").arg(changed.size())));
        for (const auto& d : detected)
            report_.Line(QStringLiteral("%1: sent as the device detected it: %2").arg(PortName(found), DifferenceLine(d)));
        QJsonObject& last = Add(found, QStringLiteral("written"));
        last.insert(QStringLiteral("changed"), Keys(changed));
        last.insert(QStringLiteral("detected"), DifferencesJson(detected));
        written_ << PortName(found);
        return ExitOk;
    }

    int All()
    {
        const auto ports = device_.InstalledPorts();
        if (ports.empty()) {
            QStringList said = device_.TakeMessages();
            if (said.isEmpty())
                said << QString::fromLatin1(link::NoPortsMessage);
            return Finish(Failure{ExitNoDevice, said});
        }
        std::vector<int> checked;
        int firstFailure = ExitOk;
        bool allHeld = true;
        for (const auto& entry : ports) {
            const int port = entry.first;
            checked.push_back(port);
            const int code = One(port);
            allHeld = allHeld && code == ExitPortInUse;
            if (code != ExitOk && code != ExitNoDevice && code != ExitPortInUse && firstFailure == ExitOk)
                firstFailure = code;
        }
        if (written_.isEmpty() && failed_.isEmpty())
            return Finish({allHeld ? ExitPortInUse : ExitNoDevice, QStringList{link::NotFoundMessage(checked)} + heldLines_});
        if (!written_.isEmpty())
            report_.Line(QStringLiteral("Keyloom AT set up on %1: %2").arg(Ports(written_.size()), written_.join(QStringLiteral(", "))));
        if (!failed_.isEmpty())
            report_.Line(QStringLiteral("Keyloom AT not set up on %1: %2").arg(Ports(failed_.size()), failed_.join(QStringLiteral(", "))));
        return Finish({firstFailure, {}});
    }

    // Ends the report; a failure still unsaid is said now.
    int Finish(const Failure& failure)
    {
        if (failure.Failed() && !failure.messages.isEmpty())
            report_.Error(failure);
        QJsonArray devices;
        for (const auto& e : entries_)
            devices.append(e);
        report_.Data().insert(QStringLiteral("devices"), devices);
        return report_.Finish(failure.code);
    }

private:
    static QString Ports(qsizetype count)
    {
        return count == 1 ? QStringLiteral("1 port") : QStringLiteral("%1 ports").arg(count);
    }

    int Failed(int port, const Failure& failure)
    {
        report_.Error(failure, several_ ? PortName(port) + u':' : QString());
        if (several_)
            report_.Line(QStringLiteral("%1: not set up (%2, see the message on standard error)").arg(PortName(port), ExitKind(failure.code)));
        failed_ << PortName(port);
        QJsonObject& entry = Add(port, QStringLiteral("failed"));
        entry.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), ExitKind(failure.code)},
                                                          {QStringLiteral("message"), failure.messages.join(u'\n')}});
        return failure.code;
    }

    QJsonObject& Add(int port, const QString& status)
    {
        entries_.push_back(QJsonObject{{QStringLiteral("port"), port}, {QStringLiteral("name"), PortName(port)},
                                       {QStringLiteral("status"), status}});
        return entries_.back();
    }

    const SetupBlocks& setup_;
    Report& report_;
    const bool several_;
    DeviceAccess device_;
    std::vector<QJsonObject> entries_;
    QStringList written_;
    QStringList failed_;
    QStringList heldLines_;
};

} // namespace

int RunWrite(const Invocation& invocation, Report& report)
{
    // The file first: nothing is sent from a file that cannot be read whole.
    CKeyloom_AT_SetupDocData file;
    QString error;
    if (!ReadSetupFile(invocation.file, file, error)) {
        report.Error({ExitFileUnreadable, {error}});
        return report.Finish(ExitFileUnreadable);
    }
    report.Data().insert(QStringLiteral("file"), invocation.file);
    Provisioning provisioning(file.Current, report, invocation.all);
    if (invocation.all)
        return provisioning.All();
    const int code = provisioning.One(invocation.port);
    return provisioning.Finish({code, {}});
}

} // namespace velmora::keyloom::cli
