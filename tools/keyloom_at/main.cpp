// keyloom-at: sets up Keyloom AT keyboard wedges from the command line, on
// the setup utility's core (device link, blocks, setup files) without a
// window. See keyloom-at(1).
#include "tools/keyloom_at/Commands.h"
#include "tools/keyloom_at/ExitCodes.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace velmora::keyloom::cli;

namespace {

// Maps the parsed command name to its runner; any name not matched above falls through to RunDiff,
// so a new command needs its own branch before it.
int Dispatch(const Invocation& invocation, Report& report)
{
    const QString& c = invocation.command;
    if (c == QStringLiteral("ports"))
        return RunPorts(invocation, report);
    if (c == QStringLiteral("find"))
        return RunFind(invocation, report);
    if (c == QStringLiteral("read"))
        return RunRead(invocation, report);
    if (c == QStringLiteral("write"))
        return RunWrite(invocation, report);
    if (c == QStringLiteral("reset"))
        return RunReset(invocation, report);
    if (c == QStringLiteral("show"))
        return RunShow(invocation, report);
    return RunDiff(invocation, report);
}

void Print(const QString& text)
{
    // Writes the UTF-8 bytes as they are and adds no newline, so callers end their own text.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keyloom-at"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    Invocation invocation;
    QString error;
    // The program name is dropped with mid(1); on failure the hint names the command when one was
    // parsed, e.g. "write" gives "Try 'keyloom-at write --help'."
    if (!ParseCommandLine(QCoreApplication::arguments().mid(1), invocation, error)) {
        const QString helpCommand = invocation.command.isEmpty() ? QString() : invocation.command + u' ';
        PrintError(QStringLiteral("keyloom-at: %1\nTry 'keyloom-at %2--help'.").arg(error, helpCommand));
        // The raw arguments are searched too, because parsing may stop before it sets
        // invocation.json; a JSON caller then still gets a report carrying the usage error.
        if (invocation.json || QCoreApplication::arguments().contains(QStringLiteral("--json"))) {
            Report report(true);
            report.Error({ExitUsage, {error}});
            return report.Finish(ExitUsage);
        }
        return ExitUsage;
    }
    // Version and help are answered before any Report exists, so they print plain text even when
    // --json is given.
    if (invocation.version) {
        Print(QStringLiteral("keyloom-at %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitOk;
    }
    if (invocation.help || invocation.command.isEmpty()) {
        const QString text = HelpText(invocation.command);
        if (!invocation.help) {
            // No command at all is a usage error: the overview goes to stderr.
            PrintError(text);
            return ExitUsage;
        }
        Print(text);
        return ExitOk;
    }
    // Only a fully parsed command without --version or --help gets here, with the report in JSON
    // mode when --json was given.
    Report report(invocation.json);
    return Dispatch(invocation, report);
}
