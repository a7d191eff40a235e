// The command line of keyloom-at: what it accepts, and the bad value each
// rejected one names.
#include "tools/keyloom_at/CommandLine.h"

#include <gtest/gtest.h>

using namespace velmora::keyloom::cli;

// Every row must parse. Each field of the resulting Invocation is then compared, so a value
// landing in the wrong field fails even when parsing succeeds.
TEST(CommandLine, Accepted)
{
    // One row per command line. A port of 0 means none was set on the invocation itself.
    struct Case {
        QStringList args;
        QString command;
        int port;
        bool all;
        QString file;
        // Source::Name() is compared: COM sources come out upper case, as "com4" becoming "COM4".
        QStringList sources;  // Source::Name() of each, in order
        bool json;
    };
    // "7", "com12", "COM200" and "--port=com12" all give a port number. "--" ends the options, so
    // "-odd.KLom_AT" is a file. "./COM4" stays a file path, not a port. For show and diff, --port
    // becomes a source at the place it was given and inv.port stays 0: "--port 5 site" gives COM5
    // first, and "site --port 5" gives it second.
    const Case cases[] = {
        {{"ports"}, "ports", 0, false, {}, {}, false},
        {{"--json", "find"}, "find", 0, false, {}, {}, true},
        {{"find", "--port", "7"}, "find", 7, false, {}, {}, false},
        {{"find", "--port=com12", "--json"}, "find", 12, false, {}, {}, true},
        {{"read", "a.KLom_AT", "--port", "COM200"}, "read", 200, false, "a.KLom_AT", {}, false},
        {{"write", "--all", "site.KLom_AT"}, "write", 0, true, "site.KLom_AT", {}, false},
        {{"write", "--", "-odd.KLom_AT"}, "write", 0, false, "-odd.KLom_AT", {}, false},
        {{"reset", "--port", "3"}, "reset", 3, false, {}, {}, false},
        {{"show", "com4"}, "show", 0, false, {}, {"COM4"}, false},
        {{"show", "./COM4"}, "show", 0, false, {}, {"./COM4"}, false},
        {{"diff", "--port", "5", "site.KLom_AT"}, "diff", 0, false, {}, {"COM5", "site.KLom_AT"}, false},
        {{"diff", "site.KLom_AT", "--port", "5"}, "diff", 0, false, {}, {"site.KLom_AT", "COM5"}, false},
        {{"diff", "COM3", "COM5", "--json"}, "diff", 0, false, {}, {"COM3", "COM5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        Invocation inv;
        QString error;
        // ASSERT leaves the loop on a failed parse, since the fields compared after it would mean
        // nothing.
        ASSERT_TRUE(ParseCommandLine(c.args, inv, error)) << error.toStdString();
        EXPECT_EQ(inv.command, c.command);
        EXPECT_EQ(inv.port, c.port);
        EXPECT_EQ(inv.all, c.all);
        EXPECT_EQ(inv.file, c.file);
        QStringList names;
        for (const Source& s : inv.sources)
            names << s.Name();
        EXPECT_EQ(names, c.sources);
        EXPECT_EQ(inv.json, c.json);
    }
}

// The call must return false, and the error must match the text exactly, naming the offending
// value.
TEST(CommandLine, RejectedWithTheBadValueNamed)
{
    struct Case {
        QStringList args;
        QString error;
    };
    // Ports run from 1 to 200, so 0, 201 and COM0 are refused. A second --port, --port together
    // with --all, and options a command does not take are each refused with their own message.
    const Case cases[] = {
        {{"frob"}, "Invalid command 'frob' (one of ports, find, read, write, reset, show, diff)"},
        {{"find", "--port", "x"}, "Invalid port 'x' (a COM port number from 1 to 200, as 3 or COM3)"},
        {{"find", "--port", "0"}, "Invalid port '0' (a COM port number from 1 to 200, as 3 or COM3)"},
        {{"read", "f", "--port=201"}, "Invalid port '201' (a COM port number from 1 to 200, as 3 or COM3)"},
        {{"show", "COM0"}, "Invalid port 'COM0' (a COM port number from 1 to 200, as 3 or COM3)"},
        {{"find", "--port"}, "--port needs a value (a COM port number from 1 to 200, as 3 or COM3)"},
        {{"read"}, "read needs a setup file"},
        {{"write", "f", "--all", "--port", "3"}, "--port and --all exclude each other"},
        {{"read", "f", "--all"}, "Invalid option '--all' for read"},
        {{"ports", "--port", "3"}, "Invalid option '--port' for ports"},
        {{"find", "extra"}, "Unexpected argument 'extra'"},
        {{"show"}, "show needs one setup: a file, COMn or --port N"},
        {{"diff", "a", "b", "c"}, "diff needs two setups, each a file, COMn or --port N (got 3)"},
        {{"find", "--port", "3", "--port", "4"}, "--port given twice"},
    };
    for (const Case& c : cases) {
        Invocation inv;
        QString error;
        // EXPECT rather than ASSERT, so every row is tried even after one fails.
        EXPECT_FALSE(ParseCommandLine(c.args, inv, error)) << c.args.join(u' ').toStdString();
        EXPECT_EQ(error, c.error) << c.args.join(u' ').toStdString();
    }
}

// "--help" must be accepted for each command in Commands() even without operands it would
// otherwise require, such as read's setup file.
TEST(CommandLine, HelpNeedsNoOperands)
{
    for (const QString& command : Commands()) {
        Invocation inv;
        QString error;
        ASSERT_TRUE(ParseCommandLine({command, QStringLiteral("--help")}, inv, error)) << command.toStdString();
        EXPECT_TRUE(inv.help);
        // Each command's help text must open with its own usage line.
        EXPECT_TRUE(HelpText(command).startsWith(QStringLiteral("Usage: keyloom-at ") + command)) << command.toStdString();
    }
}
