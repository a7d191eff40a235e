/*
 * Builds a throwaway desktop session for running installed programs. It makes a private home with
 * the folders the programs use. Its environment points the config and runtime folders, the serial
 * port map and sysfs into that home, and puts the installed bin first on PATH. StartSimulator
 * starts keyloom_sim and waits for its announcement line. StartFromEntry launches an application
 * as a menu would, from its desktop file's Exec line, and the destructor stops both children.
 */
#include "tests/install/InstalledDesktop.h"

#include "tests/install/InstallTestSupport.h"
#include "tests/support/EventWait.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace velmora::installtest {

InstalledDesktop::InstalledDesktop(const QString& platform)
{
    // The home also serves as XDG_RUNTIME_DIR, and Qt expects that folder to be mode 0700.
    chmod(home_.Path().c_str(), 0700);
    for (const char* folder : {"map", "sysfs", ".config", "Documents"})
        QDir().mkpath(Home(QString::fromLatin1(folder)));
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("HOME"), Home(QString()));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), Home(QStringLiteral(".config")));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home(QString()));
    env_.insert(QStringLiteral("VELMORA_SERIAL_MAP"), Home(QStringLiteral("map")));
    // No machine ports: only what the test enters.
    env_.insert(QStringLiteral("VELMORA_SERIAL_SYSFS"), Home(QStringLiteral("sysfs")));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The installed bin comes first, so commands resolve to the installed copies.
    env_.insert(QStringLiteral("PATH"), Installed(QStringLiteral("bin")) + u':' + env_.value(QStringLiteral("PATH")));
}

InstalledDesktop::~InstalledDesktop()
{
    // Each child is asked to terminate first. If it has not ended within 5 s it is killed.
    for (QProcess* p : {&program_, &simulator_}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
}

QString InstalledDesktop::Home(const QString& relative) const
{
    return QString::fromStdString(home_.Path()) + (relative.isEmpty() ? QString() : u'/' + relative);
}

bool InstalledDesktop::StartSimulator(int com, int timeoutMs)
{
    simulator_.setProcessEnvironment(env_);
    simulator_.start(Installed(QStringLiteral("bin/keyloom_sim")), {QStringLiteral("--com"), QString::number(com)});
    if (!simulator_.waitForStarted(10000))
        return false;
    // The wait ends on a whole line or on the simulator's exit. Success requires the line to end
    // with " COM" and the number asked for.
    return velmora::testing::WaitFor([&] { return simulator_.canReadLine() || simulator_.state() == QProcess::NotRunning; },
                                     timeoutMs) &&
           QString::fromUtf8(simulator_.readLine()).trimmed().endsWith(QStringLiteral(" COM%1").arg(com));
}

bool InstalledDesktop::StartFromEntry(const QString& app, const QString& file)
{
    const QMap<QString, QString> entry = ReadDesktopEntry(Installed(QStringLiteral("share/applications/%1.desktop").arg(app)));
    QStringList command = ExpandExec(entry.value(QStringLiteral("Exec")), file);
    if (command.isEmpty())
        return false;
    // The program is looked up only in the installed bin, so a same-named program elsewhere on
    // PATH is never started.
    const QString program = QStandardPaths::findExecutable(command.takeFirst(), {Installed(QStringLiteral("bin"))});
    if (program.isEmpty())
        return false;
    program_.setProcessEnvironment(env_);
    program_.setWorkingDirectory(Home(QString()));
    program_.start(program, command);
    return program_.waitForStarted(10000);
}

} // namespace velmora::installtest
