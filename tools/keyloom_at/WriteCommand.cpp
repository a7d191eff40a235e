// write: one setup file to one device, or to every device on every
// installed port at once (--all), each reported.
#include "tools/keyloom_at/Commands.h"

#include "tools/keyloom_at/DeviceAccess.h"
#include "tools/keyloom_at/ExitCodes.h"

#include "wedge_setup/core/SetupFile.h"

#include <QJsonObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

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

// What one port came to: its lines and messages in the order they are said,
// and its entry of the JSON list.
struct PortOutcome {
    enum class Kind { Written, Failed, NoDevice, Held };
    Kind kind = Kind::NoDevice;
    int code = ExitOk;
    int port = 0;                // the port reported (the device's, once found)
    QStringList lines;           // standard output
    Failure failure;             // standard error, when failed
    QString heldLine;            // why a held port was not searched
    QJsonObject entry;
};

// `several`: every installed port, each on a thread and a device link of
// its own; a port without a device, or held by another program, is then
// only reported, and failures are said under the port's name.
class Provisioning {
public:
    Provisioning(const SetupBlocks& setup, Report& report, bool several) : setup_(setup), report_(report), several_(several) {}

    // One device: found (on `port`, or by the search for 0), read as Find
    // reads it, then sent and verified. The terminal that let go of the
    // port gets it back when the device link ends.
    int One(int port)
    {
        DeviceAccess device;
        const PortOutcome outcome = Provision(device, setup_, port, several_);
        device.HandBack();
        return Say(outcome);
    }

    int All()
    {
        std::vector<std::pair<int, QString>> ports;
        {
            DeviceAccess lister;
            ports = lister.InstalledPorts();
            if (ports.empty()) {
                QStringList said = lister.TakeMessages();
                if (said.isEmpty())
                    said << QString::fromLatin1(link::NoPortsMessage);
                return Finish(Failure{ExitNoDevice, said});
            }
        }
        // The ports at once: a search that waits out its time-outs on an
        // empty port no longer holds up the devices after it. Each port's
        // lines are said as soon as it and the ports before it are done,
        // so the output reads as it always did, port after port.
        std::vector<PortOutcome> outcomes(ports.size());
        std::vector<bool> done(ports.size(), false);
        std::mutex mutex;
        std::condition_variable finished;
        std::vector<QThread*> workers;
        for (size_t i = 0; i < ports.size(); ++i) {
            const int port = ports[i].first;
            workers.push_back(QThread::create([&, i, port] {
                PortOutcome outcome;
                {
                    DeviceAccess device;
                    outcome = Provision(device, setup_, port, true);
                    device.HandBack();
                }
                std::lock_guard lock(mutex);
                outcomes[i] = std::move(outcome);
                done[i] = true;
                finished.notify_all();
            }));
            workers.back()->start();
        }
        std::vector<int> checked;
        int firstFailure = ExitOk;
        bool allHeld = true;
        for (size_t i = 0; i < ports.size(); ++i) {
            {
                std::unique_lock lock(mutex);
                finished.wait(lock, [&] { return done[i]; });
            }
            checked.push_back(ports[i].first);
            const int code = Say(outcomes[i]);
            allHeld = allHeld && code == ExitPortInUse;
            if (code != ExitOk && code != ExitNoDevice && code != ExitPortInUse && firstFailure == ExitOk)
                firstFailure = code;
        }
        for (QThread* worker : workers) {
            worker->wait();
            delete worker;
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

    static QJsonObject Entry(int port, const QString& status)
    {
        return QJsonObject{{QStringLiteral("port"), port}, {QStringLiteral("name"), PortName(port)}, {QStringLiteral("status"), status}};
    }

    // The work on one port, said nowhere yet: it may run on any thread.
    static PortOutcome Provision(DeviceAccess& device, const SetupBlocks& setup, int port, bool several)
    {
        PortOutcome out;
        out.port = port;
        if (!device.Find(port)) {
            const Failure& f = device.LastFailure();
            if (several && (f.code == ExitNoDevice || f.code == ExitPortInUse)) {
                const bool held = f.code == ExitPortInUse;
                out.kind = held ? PortOutcome::Kind::Held : PortOutcome::Kind::NoDevice;
                out.code = f.code;
                out.lines << (held ? QStringLiteral("%1: not searched: %2").arg(PortName(port), f.messages.last())
                                   : QStringLiteral("%1: no Keyloom AT").arg(PortName(port)));
                out.entry = Entry(port, held ? QStringLiteral("in-use") : QStringLiteral("no-device"));
                if (held) {
                    out.heldLine = f.messages.last();
                    out.entry.insert(QStringLiteral("message"), f.messages.last());
                }
                return out;
            }
            return Failed(port, f, several);
        }
        const int found = device.Port();
        SetupBlocks before;
        SetupBlocks sent;
        if (!device.Read(before) || !device.Write(setup, sent))
            return Failed(found, device.LastFailure(), several);

        const auto changed = CompareSettings(before, sent);
        const auto detected = CompareSettings(setup, sent);
        out.kind = PortOutcome::Kind::Written;
        out.port = found;
        out.lines << QStringLiteral("%1: setup sent and verified (%2)")
                         .arg(PortName(found),
                              changed.empty() ? QStringLiteral("no setting changed")
                              : changed.size() == 1 ? QStringLiteral("1 setting changed")
                                                    : QStringLiteral("%1 settings changed").arg(changed.size()));
        for (const auto& d : detected)
            out.lines << QStringLiteral("%1: sent as the device detected it: %2").arg(PortName(found), DifferenceLine(d));
        out.entry = Entry(found, QStringLiteral("written"));
        out.entry.insert(QStringLiteral("changed"), Keys(changed));
        out.entry.insert(QStringLiteral("detected"), DifferencesJson(detected));
        return out;
    }

    static PortOutcome Failed(int port, const Failure& failure, bool several)
    {
        PortOutcome out;
        out.kind = PortOutcome::Kind::Failed;
        out.code = failure.code;
        out.port = port;
        out.failure = failure;
        if (several)
            out.lines << QStringLiteral("%1: not set up (%2, see the message on standard error)").arg(PortName(port), ExitKind(failure.code));
        out.entry = Entry(port, QStringLiteral("failed"));
        out.entry.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), ExitKind(failure.code)},
                                                              {QStringLiteral("message"), failure.messages.join(u'\n')}});
        return out;
    }

    // Says one port's outcome and counts it in the summary; its exit code.
    int Say(const PortOutcome& out)
    {
        if (out.kind == PortOutcome::Kind::Failed) {
            report_.Error(out.failure, several_ ? PortName(out.port) + u':' : QString());
            failed_ << PortName(out.port);
        }
        for (const QString& line : out.lines)
            report_.Line(line);
        if (out.kind == PortOutcome::Kind::Written)
            written_ << PortName(out.port);
        if (out.kind == PortOutcome::Kind::Held)
            heldLines_ << out.heldLine;
        entries_.push_back(out.entry);
        return out.code;
    }

    const SetupBlocks& setup_;
    Report& report_;
    const bool several_;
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
