// The terminal's command line: switches -A (command set or customer code),
// -B, -C, -D, -P, -S (line settings), -K (RTS/DTR level at open), -H (no
// splash), and a configuration file argument (any argument whose lower-case
// copy contains ".lvx"). Malformed or out-of-range switches are ignored
// silently; when a switch is repeated the last valid value wins.
#pragma once

#include "terminal/core/StartupOptions.h"

#include <QString>
#include <QStringList>

namespace velmora::lorvex {

class CCommandLine {
public:
    explicit CCommandLine(StartupOptions& options) : options_(options) {}
    virtual ~CCommandLine() = default;

    // One argument. For a switch, `param` is the argument without its
    // leading "-" or "/" and `isFlag` is true; otherwise `param` is the whole
    // argument. `isLast` is not used.
    void ParseParam(const QString& param, bool isFlag, bool isLast);

    // Every argument in order (without the program name, i.e.
    // QCoreApplication::arguments().mid(1)). An argument starting with "-"
    // or "/" is a switch, except that one starting with "/" and naming a
    // .lvx file is a file argument: on this platform absolute paths start
    // with "/".
    void ParseArguments(const QStringList& arguments);

private:
    StartupOptions& options_;
};

// The start-up options of an argument list (without the program name).
StartupOptions ParseCommandLine(const QStringList& arguments);

// The decimal reading of switch values: optional leading white space and
// sign, then digits; what follows is ignored; no digits read as 0. Values
// beyond the int range saturate.
int ReadDecimal(const QString& text);

} // namespace velmora::lorvex
