// The setup utility and the real Lorvex together on one session bus: Find
// takes the port from a running terminal and gives it back; the launch
// command starts Lorvex on the device's port with the exact switches, or
// brings a running terminal forward instead; a terminal that cannot be
// started gets its message.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/TerminalLauncher.h"

#include "common/ipc/WindowDirectory.h"
#include "common/serial/CRS232.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace velmora::keyloom;
using velmora::ipc::WindowDirectory;
using velmora::ipc::WindowEntry;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::SimulatedDevice;
using velmora::testing::WaitFor;

namespace {

QString LorvexPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Lorvex");
}

// A message none of our programs sends, posted after the launch's own.
constexpr unsigned MarkerMessage = 0x7F01;

QList<WindowEntry> Terminals()
{
    return WindowDirectory::FindVisibleWindows({QStringLiteral("Velmora Lorvex")});
}

// The process behind a directory entry ("...p1234" or "...p1234_2").
qint64 ProcessOf(const WindowEntry& entry)
{
    const QString tail = entry.service.mid(static_cast<int>(qstrlen(WindowDirectory::ServicePrefix)) + 1);
    return tail.section(u'_', 0, 0).toLongLong();
}

QStringList CommandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList parts = QString::fromLocal8Bit(file.readAll()).split(QChar(u'\0'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// The running Lorvex processes of this test: those on its own private
// session bus (a terminal inherits the bus address of the program that
// started it), so terminals of tests running beside it do not count. A start
// reports its success only once the program runs, so a terminal started on
// the GUI thread is already here when the call that started it returns.
QList<qint64> LorvexProcesses()
{
    const QString program = QFileInfo(LorvexPath()).canonicalFilePath();
    const QByteArray ourBus = "DBUS_SESSION_BUS_ADDRESS=" + qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QList<qint64> found;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.fileName().toLongLong(&number);
        if (!number || QFileInfo(entry.filePath() + QStringLiteral("/exe")).canonicalFilePath() != program)
            continue;
        QFile environ(entry.filePath() + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(ourBus))
            found << pid;
    }
    return found;
}

// True when this process could open the port, i.e. nobody holds it. Only
// for a moment when nobody is about to open it: a probe in the way of the
// terminal's reopening would keep it off-line.
bool PortFree(int com)
{
    velmora::serial::CRS232 probe;
    const bool opened = probe.OpenPort(com, 9600, 'N', 8, 1);
    probe.Close();
    return opened;
}

// True while process `pid` has the device open: its port is on-line. Looks
// without touching the port.
bool Holds(qint64 pid, const std::string& device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == QString::fromStdString(device))
            return true;
    }
    return false;
}

// Watches, on the GUI thread, whether the terminal lets go of its port while
// a sequence runs.
struct OfflineWatch {
    OfflineWatch(qint64 pid, const std::string& device)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, pid, device] {
            if (!Holds(pid, device))
                sawOffline = true;
        });
        timer.start(20);
    }
    QTimer timer;
    bool sawOffline = false;
};

// Ends the terminals this test started, whoever started them.
class TerminalReaper {
public:
    ~TerminalReaper()
    {
        for (qint64 pid : pids)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    void Add(qint64 pid) { pids << pid; }
    QList<qint64> pids;
};

} // namespace

TEST(TerminalHandOver, FindTakesThePortFromARunningLorvexAndGivesItBack)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    SetupEnvironment env;
    SimulatedDevice device(env, 7);
    device.Sim().SetBlocks(velmora::testing::DeviceSetup());

    QProcess lorvex;
    lorvex.start(LorvexPath(), {QStringLiteral("-H"), QStringLiteral("-C7")});
    ASSERT_TRUE(lorvex.waitForStarted());
    const qint64 pid = lorvex.processId();
    const std::string line = device.SlavePath();
    ASSERT_TRUE(WaitFor([] { return !Terminals().isEmpty(); }, 20000)) << "Lorvex did not show up in the window directory";
    EXPECT_EQ(Terminals().first().title, QStringLiteral("Velmora Lorvex (COM7 @ 9600-N-8-1)"));
    ASSERT_TRUE(WaitFor([&] { return Holds(pid, line); }, 20000)) << "the terminal did not open its port";
    EXPECT_FALSE(PortFree(7)) << "the terminal holds its port exclusively";

    RunningSetup run;
    ModalWatcher watcher;
    {
        // The port is held: only a terminal that lets go of it lets Find in.
        OfflineWatch watch(pid, line);
        ASSERT_TRUE(run.Find()) << watcher.texts.join(u'|').toStdString();
        EXPECT_TRUE(watch.sawOffline);
    }
    EXPECT_TRUE(watcher.texts.isEmpty());
    EXPECT_EQ(run.view->Link().DevicePort, 7);
    EXPECT_EQ(run.app.Document->Current, velmora::testing::DeviceSetup());
    EXPECT_EQ(run.view->Link().TerminalReleased, 0);
    // Back on-line: the terminal has its port again.
    EXPECT_TRUE(WaitFor([&] { return Holds(pid, line); }, 20000));
    EXPECT_EQ(lorvex.state(), QProcess::Running);

    // Send Setup goes the same way: off-line, written, on-line.
    run.Click(IDC_REMOTE_SWITCH);
    {
        OfflineWatch watch(pid, line);
        run.Click(IDC_SEND_SETUP);
        EXPECT_TRUE(watch.sawOffline);
    }
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
    EXPECT_EQ(device.Sim().Blocks().Parameters.RemoteSwitchEnabled(), 1);
    EXPECT_TRUE(WaitFor([&] { return Holds(pid, line); }, 20000));

    lorvex.terminate();
    lorvex.waitForFinished(20000);
}

TEST(TerminalLaunch, StartsLorvexOnTheDevicePortWithTheExactSwitches)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    SetupEnvironment env;
    SimulatedDevice device(env, 4);
    TerminalReaper reaper;
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());
    ASSERT_TRUE(Terminals().isEmpty());

    run.frame->Action(ID_LAUNCH_TERMINAL)->trigger();
    ASSERT_TRUE(WaitFor([] { return !Terminals().isEmpty(); }, 20000)) << watcher.texts.join(u'|').toStdString();
    const WindowEntry terminal = Terminals().first();
    reaper.Add(ProcessOf(terminal));
    EXPECT_EQ(terminal.title, QStringLiteral("Velmora Lorvex (COM4 @ 9600-N-8-1)"));
    EXPECT_EQ(CommandLineOf(ProcessOf(terminal)),
              (QStringList{LorvexPath(), "-H", "-ACUST_KLOM_AT", "-C4", "-B9600", "-PN", "-D8", "-S1"}));

    // A second launch brings that one forward instead of starting another.
    ASSERT_EQ(LorvexProcesses(), QList<qint64>{ProcessOf(terminal)});
    run.frame->Action(ID_LAUNCH_TERMINAL)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !run.app.TerminalLookPending(); }, 20000)) << "the look for running terminals never answered";
    EXPECT_EQ(LorvexProcesses(), QList<qint64>{ProcessOf(terminal)});
    EXPECT_EQ(Terminals().size(), 1);
    EXPECT_TRUE(watcher.texts.isEmpty());
}

TEST(TerminalLaunch, BeforeAnySearchTheTerminalGetsPortOne)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    SetupEnvironment env;
    TerminalReaper reaper;
    RunningSetup run;
    ModalWatcher watcher;
    run.app.OnLaunchTerminal();
    ASSERT_TRUE(WaitFor([] { return !Terminals().isEmpty(); }, 20000));
    const qint64 pid = ProcessOf(Terminals().first());
    reaper.Add(pid);
    EXPECT_EQ(CommandLineOf(pid), (QStringList{LorvexPath(), "-H", "-ACUST_KLOM_AT", "-C1", "-B9600", "-PN", "-D8", "-S1"}));
}

TEST(TerminalLaunch, ARunningTerminalInAnyLetterCaseIsBroughtForward)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    SetupEnvironment env;
    RunningSetup run;
    ModalWatcher watcher;
    struct Window {
        QString title;
        bool visible;
        int activated = 0;
        bool marked = false;
        std::unique_ptr<WindowDirectory> entry;
    };
    std::vector<std::unique_ptr<Window>> windows;
    for (auto [title, visible] : {std::pair{"Velmora Lorvex (COM9 @ 9600-N-8-1)", false}, std::pair{"VELMORA LORVEX (COM3 @ 19.2K-E-7-1)", true}}) {
        auto w = std::make_unique<Window>();
        w->title = QString::fromLatin1(title);
        w->visible = visible;
        Window* self = w.get();
        WindowDirectory::Callbacks callbacks;
        callbacks.title = [self] { return self->title; };
        callbacks.visible = [self] { return self->visible; };
        callbacks.activate = [self] { ++self->activated; };
        callbacks.postMessage = [self](unsigned message, int, int) {
            if (message == MarkerMessage)
                self->marked = true;
        };
        w->entry = std::make_unique<WindowDirectory>(callbacks);
        ASSERT_TRUE(w->entry->IsRegistered());
        windows.push_back(std::move(w));
    }
    run.app.OnLaunchTerminal();
    ASSERT_TRUE(WaitFor([&] { return !run.app.TerminalLookPending(); }, 20000)) << "the look for running terminals never answered";
    // Posted after whatever the launch sent them, on the same connection:
    // once the markers are in, so is any activation.
    for (const auto& w : windows)
        ASSERT_TRUE(WindowDirectory::PostMessage(w->entry->ServiceName(), MarkerMessage, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return windows[0]->marked && windows[1]->marked; }, 20000)) << "the marker messages never arrived";
    EXPECT_TRUE(LorvexProcesses().isEmpty());
    EXPECT_EQ(windows[0]->activated, 0);
    EXPECT_EQ(windows[1]->activated, 1);
    // Nothing was started: the only terminal windows are these two.
    EXPECT_EQ(Terminals().size(), 1);
    EXPECT_TRUE(watcher.texts.isEmpty());
}

TEST(TerminalLaunch, ATerminalThatCannotBeStartedGetsItsMessage)
{
    SetupEnvironment env;
    RunningSetup run;
    ModalWatcher watcher;
    run.app.ProgramFolder = QString::fromStdString(env.Home()) + QLatin1Char('/');
    run.app.OnLaunchTerminal();
    // The look for running terminals asks the bus off the window's thread:
    // the command returns at once and the rest follows its answer.
    EXPECT_TRUE(run.app.TerminalLookPending());
    ASSERT_TRUE(WaitFor([&] { return !run.app.TerminalLookPending() && !watcher.texts.isEmpty(); }, 20000)) << "no message";
    EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Unable to load the communications test program Lorvex.  \n\n"
                                                        "A copy of Lorvex must be located in the same folder as the Remote Unit Setup program.     ")});
    EXPECT_EQ(terminal_launch::StartFailedMessage(), watcher.texts.value(0));
}
