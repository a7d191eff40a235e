/*
 * Builds the serial test terminal's command line from the device port, starts the terminal
 * detached from the given folder, or activates the first window already found for it, and supplies
 * the text shown when starting fails.
 */
#include "wedge_setup/ui/TerminalLauncher.h"

#include "common/ipc/WindowDirectory.h"

#include <QProcess>

namespace velmora::keyloom::terminal_launch {

QStringList Arguments(int devicePort)
{
    // The port is written in decimal straight after its flag, so port 3 gives "-C3"; the other
    // values are fixed.
    return {QStringLiteral("-H"),     QStringLiteral("-ACUST_KLOM_AT"), QStringLiteral("-C%1").arg(devicePort),
            QStringLiteral("-B9600"), QStringLiteral("-P%1").arg(QLatin1Char('N')), QStringLiteral("-D%1").arg(8),
            QStringLiteral("-S%1").arg(1)};
}

bool ActivateFirst(const QList<velmora::ipc::WindowEntry>& windows)
{
    if (windows.isEmpty())
        return false;
    // Only the first entry is activated; any further terminal windows are left as they are.
    velmora::ipc::WindowDirectory::Activate(windows.first().service);
    return true;
}

bool StartTerminal(const QString& programFolder, int devicePort)
{
    // No separator is inserted, so programFolder must already end with one for the path to name a
    // file inside that folder.
    return QProcess::startDetached(programFolder + QString::fromLatin1(ProgramName), Arguments(devicePort));
}

QString StartFailedMessage()
{
    return QStringLiteral("Unable to load the communications test program Lorvex.  \n") + QStringLiteral("\n") +
           QStringLiteral("A copy of %1 must be located in the same folder as the Remote Unit Setup program.     ")
               .arg(QString::fromLatin1(ProgramName));
}

} // namespace velmora::keyloom::terminal_launch
