// The command line of keyloom-at: a subcommand, its operands and options,
// checked before anything touches a port or a file, and the help texts.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::keyloom::cli {

// One setup to show or compare: a setup file, or the Keyloom AT on a port.
struct Source {
    int port = 0;  // > 0: the device on COMport
    QString file;
    QString Name() const { return port > 0 ? QStringLiteral("COM%1").arg(port) : file; }
};

struct Invocation {
    QString command;  // one of Commands(); empty for the overview
    bool json = false;
    bool help = false;
    bool version = false;
    int port = 0;      // --port N; 0: search as the setup utility does
    bool all = false;  // write --all
    QString file;      // read, write
    std::vector<Source> sources;  // show (one), diff (two)
};

QStringList Commands();

// Parses the arguments after the program name. False on a usage error, with
// `error` naming the bad value ("Invalid port 'x' ...").
bool ParseCommandLine(const QStringList& args, Invocation& invocation, QString& error);

// "7" or "COM7" (any letter case), 1 to 200; 0 for anything else.
int ParsePort(const QString& text);

// The help of one command, or the overview for an empty name.
QString HelpText(const QString& command);

} // namespace velmora::keyloom::cli
