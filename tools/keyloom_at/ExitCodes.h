// The exit status of keyloom-at, one code per kind of trouble, so a script
// can tell "try another port" from "the device is faulty" from "fix the
// file". 1 is kept for diff's "the setups differ", as diff(1) does.
#pragma once

#include <QString>

namespace velmora::keyloom::cli {

enum ExitCode : int {
    ExitOk = 0,
    ExitDifferent = 1,       // diff: the two setups differ
    ExitUsage = 2,           // bad command line
    ExitNoDevice = 3,        // no Keyloom AT answered on the searched ports
    ExitDeviceError = 4,     // a device answered, but wrongly (block read, echo, reset, identity) or went away mid-write
    ExitFileUnreadable = 5,  // the setup file cannot be read or is not a setup file
    ExitPortInUse = 6,       // the port is held by another program or may not be opened
    ExitFileNotWritten = 7,  // the setup file cannot be saved
};

// The name of a code in the JSON output ("no-device"...).
inline QString ExitKind(int code)
{
    switch (code) {
    case ExitOk: return QStringLiteral("ok");
    case ExitDifferent: return QStringLiteral("different");
    case ExitUsage: return QStringLiteral("usage");
    case ExitNoDevice: return QStringLiteral("no-device");
    case ExitDeviceError: return QStringLiteral("device-error");
    case ExitFileUnreadable: return QStringLiteral("file-unreadable");
    case ExitPortInUse: return QStringLiteral("port-in-use");
    case ExitFileNotWritten: return QStringLiteral("file-not-written");
    default: return QStringLiteral("error");
    }
}

} // namespace velmora::keyloom::cli
