// The port request: the setup utility asks a running terminal to let go of
// its serial port while it talks to the device, and to take it back after.
// Sender (the device link) and receiver (the terminal's frame) share these
// values; the message travels through the window directory.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::ipc {

// The message number, as the terminal's main window receives it.
inline constexpr unsigned WM_PORT_REQUEST = 0x8065;

// wParam codes. lParam carries the port number where one is named (its low
// 8 bits count) and 0 otherwise.
enum PortRequestCode : int {
    PortRequestReleasePort = 1001,  // close the port if it is the one lParam names
    PortRequestTakeBackPort = 1002, // reopen the port if it is the one lParam names
    PortRequestRelease = 1003,      // close the port, whatever its number
    PortRequestTakeBack = 1004,     // reopen it silently
};

// Titles by which running terminals are recognised (compared without regard
// to case): the current one and the one older versions used.
inline QStringList TerminalTitlePrefixes()
{
    return {QStringLiteral("Velmora Lorvex"), QStringLiteral("Velmora Serial Test Program")};
}

} // namespace velmora::ipc
