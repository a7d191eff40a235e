/*
 * Turns keyloom-at's arguments into an Invocation and supplies its help texts. ParseCommandLine
 * walks the arguments once, in order. The first non-option must be a command from Commands().
 * Later non-options become setup sources for show and diff, or plain operands for every other
 * command. Each option is checked against the command seen so far, so --port and --all are refused
 * before the command. After the walk, the operand and source counts are checked for each command.
 * ParsePort reads both --port values and COMn operands.
 */
#include "tools/keyloom_at/CommandLine.h"

#include "common/serial/PortMap.h"

#include <QRegularExpression>

namespace velmora::keyloom::cli {

namespace {

// This text is appended to every port error message.
const QString PortAccepted = QStringLiteral("a COM port number from 1 to 200, as 3 or COM3");

// Every command other than ports accepts --port; ParseCommandLine also requires that a command was
// already given.
bool TakesPort(const QString& command)
{
    return command != QStringLiteral("ports");
}

// An operand that names a device rather than a file: COMn in any letter case.
bool LooksLikePort(const QString& text)
{
    // This checks only the shape of the text: "COM0" or "com999" match and are then refused by
    // ParsePort as bad ports instead of being read as file names, while "./COM3" does not match
    // and stays a file.
    static const QRegularExpression pattern(QStringLiteral("^COM[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

} // namespace

QStringList Commands()
{
    // This order is the one listed in the "Invalid command" message.
    return {QStringLiteral("ports"), QStringLiteral("find"), QStringLiteral("read"), QStringLiteral("write"),
            QStringLiteral("reset"), QStringLiteral("show"), QStringLiteral("diff")};
}

int ParsePort(const QString& text)
{
    QString digits = text;
    // The prefix is matched in any letter case: "com12" leaves "12".
    if (digits.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        digits = digits.mid(3);
    // At most three digits, so toInt cannot overflow: "003" is accepted as 3, but "0003" is
    // refused.
    if (digits.isEmpty() || digits.size() > 3)
        return 0;
    for (QChar c : digits) {
        // isDigit also accepts decimal digits from other scripts; the check against '9' keeps only
        // ASCII 0 to 9, whose codes are the lowest of all decimal digits.
        if (!c.isDigit() || c.unicode() > '9')
            return 0;
    }
    const int n = digits.toInt();
    // 0 is the failure value, and every caller tests for it.
    return n >= 1 && n <= velmora::serial::MaxPorts ? n : 0;
}

bool ParseCommandLine(const QStringList& args, Invocation& inv, QString& error)
{
    QStringList operands;
    bool portGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        // A lone "-" is an operand, and after "--" every argument is one, even when it starts with
        // '-'.
        const bool isOption = !optionsEnded && arg.startsWith(u'-') && arg != QStringLiteral("-");
        if (!isOption) {
            if (inv.command.isEmpty()) {
                // Until a command is set, any non-option must name one, so a file given before the
                // command is reported as an invalid command.
                if (!Commands().contains(arg)) {
                    error = QStringLiteral("Invalid command '%1' (one of %2)").arg(arg, Commands().join(QStringLiteral(", ")));
                    return false;
                }
                inv.command = arg;
            } else if (inv.command == QStringLiteral("show") || inv.command == QStringLiteral("diff")) {
                // Setups are taken in the order given, --port ones included.
                if (!LooksLikePort(arg)) {
                    // For example, "diff a.KLom_AT COM3" gives a file source followed by a port
                    // source, and "diff" compares them in that order.
                    inv.sources.push_back({0, arg});
                } else if (const int port = ParsePort(arg)) {
                    inv.sources.push_back({port, {}});
                } else {
                    error = QStringLiteral("Invalid port '%1' (%2)").arg(arg, PortAccepted);
                    return false;
                }
            } else {
                // Only read and write consume an operand; for any other command the operands
                // collected here are reported as unexpected after the walk.
                operands << arg;
            }
            continue;
        }
        if (arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (arg == QStringLiteral("--json")) {
            inv.json = true;
        } else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            inv.help = true;
        } else if (arg == QStringLiteral("--version") && inv.command.isEmpty()) {
            // --version counts only before a command; after one it falls through to the
            // invalid-option branch.
            inv.version = true;
        } else if ((arg == QStringLiteral("--port") || arg.startsWith(QStringLiteral("--port="))) && TakesPort(inv.command) &&
                   !inv.command.isEmpty()) {
            QString value;
            if (arg == QStringLiteral("--port")) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("--port needs a value (%1)").arg(PortAccepted);
                    return false;
                }
                value = args[++i];
            } else {
                // Seven characters are "--port=", so "--port=COM3" yields "COM3", and "--port="
                // yields an empty value that ParsePort refuses.
                value = arg.mid(7);
            }
            const int port = ParsePort(value);
            if (port == 0) {
                error = QStringLiteral("Invalid port '%1' (%2)").arg(value, PortAccepted);
                return false;
            }
            if (inv.command == QStringLiteral("show") || inv.command == QStringLiteral("diff")) {
                // For show and diff, each --port adds one more source in argument order, and the
                // same port may appear twice.
                inv.sources.push_back({port, {}});
            } else {
                // Every other command takes a single port.
                if (portGiven) {
                    error = QStringLiteral("--port given twice");
                    return false;
                }
                portGiven = true;
                inv.port = port;
            }
        } else if (arg == QStringLiteral("--all") && inv.command == QStringLiteral("write")) {
            inv.all = true;
        } else {
            // The " for <command>" part is added only once a command is known, so an option given
            // before the command gets the bare message.
            error = QStringLiteral("Invalid option '%1'%2").arg(arg, inv.command.isEmpty() ? QString() : QStringLiteral(" for %1").arg(inv.command));
            return false;
        }
    }
    // Help, version or an empty argument list return success before any count is checked; the
    // caller decides what to do with them, and command stays empty in the last case.
    if (inv.help || inv.version || inv.command.isEmpty())
        return true;

    // This is checked after the walk, so the two options conflict in either order.
    if (inv.all && portGiven) {
        error = QStringLiteral("--port and --all exclude each other");
        return false;
    }
    const QString& c = inv.command;
    if (c == QStringLiteral("read") || c == QStringLiteral("write")) {
        if (operands.isEmpty()) {
            error = QStringLiteral("%1 needs a setup file").arg(c);
            return false;
        }
        // Only the first operand is the file; any second one is refused below.
        inv.file = operands.takeFirst();
    } else if (c == QStringLiteral("show") || c == QStringLiteral("diff")) {
        const size_t wanted = c == QStringLiteral("show") ? 1 : 2;
        // Fewer sources than needed get the bare message; more get the count appended, for example
        // " (got 3)" for show.
        if (inv.sources.size() != wanted) {
            error = c == QStringLiteral("show") ? QStringLiteral("show needs one setup: a file, COMn or --port N")
                                                : QStringLiteral("diff needs two setups, each a file, COMn or --port N");
            if (inv.sources.size() > wanted)
                error += QStringLiteral(" (got %1)").arg(inv.sources.size());
            return false;
        }
    }
    if (!operands.isEmpty()) {
        // For example, "read a b" reports 'b', and "find x" reports 'x'.
        error = QStringLiteral("Unexpected argument '%1'").arg(operands.first());
        return false;
    }
    return true;
}

QString HelpText(const QString& command)
{
    const QString common = QStringLiteral(
        "\n"
        "  --json      write the result as one JSON object on standard output\n"
        "  -h, --help  show this help\n");
    const QString portHelp = QStringLiteral(
        "  --port N    only the device on COMn (N as 3 or COM3); without it the\n"
        "              ports are searched as the setup utility searches them\n");
    if (command == QStringLiteral("ports"))
        return QStringLiteral("Usage: keyloom-at ports [--json]\n\n"
                              "Lists the installed COM ports and the device behind each, as the\n"
                              "setup utility's dialogs list them.\n") +
               common;
    if (command == QStringLiteral("find"))
        return QStringLiteral("Usage: keyloom-at find [--port N] [--json]\n\n"
                              "Finds the Keyloom AT as the setup utility's Find does (the port it was\n"
                              "last found on first, then every searched port; a running Lorvex is asked\n"
                              "to let go of its port meanwhile), reads its blocks and shows its port\n"
                              "and identity.\n\n") +
               portHelp + common;
    if (command == QStringLiteral("read"))
        return QStringLiteral("Usage: keyloom-at read FILE [--port N] [--json]\n\n"
                              "Reads the device's blocks (each twice, compared) and saves them as a\n"
                              "setup file (.KLom_AT, 496 bytes). The file is written whole or not at\n"
                              "all: a failed read leaves an existing file as it was.\n\n") +
               portHelp + common;
    if (command == QStringLiteral("write"))
        return QStringLiteral("Usage: keyloom-at write FILE [--port N | --all] [--json]\n\n"
                              "Sends a setup file to the device as Send Setup does, every block checked\n"
                              "by its echo. A failed check names the block; the file is never changed.\n\n") +
               portHelp +
               QStringLiteral("  --all       every Keyloom AT on every installed port, one after the\n"
                              "              other, each reported\n") +
               common;
    if (command == QStringLiteral("reset"))
        return QStringLiteral("Usage: keyloom-at reset [--port N] [--json]\n\n"
                              "Resets the device to its factory defaults, waits until it is ready and\n"
                              "reads its blocks back. There is no question first.\n\n") +
               portHelp + common;
    if (command == QStringLiteral("show"))
        return QStringLiteral("Usage: keyloom-at show FILE|COMn|--port N [--json]\n\n"
                              "Shows every setting by the words of the setup utility's pages, with its\n"
                              "value as the pages show it (characters in brace notation, e.g. {CR}).\n"
                              "COMn (any letter case) names the device on that port; write ./COMn for\n"
                              "a file of that name.\n") +
               common;
    if (command == QStringLiteral("diff"))
        return QStringLiteral("Usage: keyloom-at diff A B [--json]\n\n"
                              "Shows the settings in which setup B differs from setup A, one line each:\n"
                              "  Page: Label: value in A -> value in B\n"
                              "A and B are each a setup file, COMn or --port N (the device on that\n"
                              "port). Exit status 0 when they are the same, 1 when they differ.\n") +
               common;
    return QStringLiteral(
               "Usage: keyloom-at COMMAND [options]\n\n"
               "Sets up Keyloom AT keyboard wedges from scripts, with the setup utility's\n"
               "device sequences and messages.\n\n"
               "Commands:\n"
               "  ports                          installed COM ports and their devices\n"
               "  find [--port N]                find the device, show its port and identity\n"
               "  read FILE [--port N]           save the device's setup as a setup file\n"
               "  write FILE [--port N | --all]  send a setup file, verified by echo\n"
               "  reset [--port N]               factory defaults, read back\n"
               "  show FILE|COMn|--port N        the settings by name\n"
               "  diff A B                       the settings that differ\n\n"
               "Every command takes --json and --help.\n\n"
               "Exit status: 0 done, 1 diff found differences, 2 usage error, 3 no device\n"
               "found, 4 device answered wrongly, 5 file unreadable, 6 port in use,\n"
               "7 file not written. The manual: keyloom-at(1).\n");
}

} // namespace velmora::keyloom::cli
