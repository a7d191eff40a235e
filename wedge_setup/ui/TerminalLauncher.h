// Starting the serial test terminal on the device's port, or bringing a
// running one forward. A terminal is recognised by its window title, found
// through the window directory.
#pragma once

#include "common/ipc/WindowDirectory.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::keyloom::terminal_launch {

// The terminal's file name beside this program.
inline constexpr const char* ProgramName = "Lorvex";
// Window titles of a running terminal begin with this (any letter case).
inline constexpr const char* TitlePrefix = "Velmora Lorvex";

// -H -ACUST_KLOM_AT -C<port> -B9600 -PN -D8 -S1, each once, in this order.
QStringList Arguments(int devicePort);
// Restores and raises the first of the visible terminal windows found;
// false when there is none.
bool ActivateFirst(const QList<velmora::ipc::WindowEntry>& windows);
// Starts `programFolder` + "Lorvex" with the arguments; false when it cannot
// be started.
bool StartTerminal(const QString& programFolder, int devicePort);
// What the user is told when the terminal cannot be started.
QString StartFailedMessage();

} // namespace velmora::keyloom::terminal_launch
