// Listing the windows with stopped programs on the bus: every name is asked
// at once under one short deadline, so ten stopped windows cost that
// deadline once instead of a wait each, and the live windows are listed.
#include "common/ipc/WindowDirectory.h"
#include "common/ipc/PortRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <vector>

using velmora::ipc::WindowDirectory;

namespace {

// A window in another process (tests/common_ipc/windir_peer.cpp).
struct Peer {
    explicit Peer(const QString& title)
    {
        process.start(QStringLiteral(WINDIR_PEER), {QStringLiteral("register"), title, QStringLiteral("1")});
        if (process.waitForReadyRead(10000)) {
            const QString line = QString::fromLatin1(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("ready ")))
                service = line.mid(6);
        }
    }
    ~Peer()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(10000);
    }
    void Stop() { ::kill(static_cast<pid_t>(process.processId()), SIGSTOP); }

    QProcess process;
    QString service;
};

TEST(WindowDirectoryStalled, StoppedWindowsCostOneDeadlineAndLiveOnesAreListed)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    constexpr int StoppedCount = 10;
    std::vector<std::unique_ptr<Peer>> stopped;
    for (int i = 0; i < StoppedCount; ++i) {
        stopped.push_back(std::make_unique<Peer>(QStringLiteral("Velmora Lorvex (stopped %1)").arg(i)));
        ASSERT_FALSE(stopped.back()->service.isEmpty());
    }
    Peer first(QStringLiteral("Velmora Lorvex (live 1)"));
    Peer second(QStringLiteral("Velmora Lorvex (live 2)"));
    ASSERT_FALSE(first.service.isEmpty());
    ASSERT_FALSE(second.service.isEmpty());
    for (auto& peer : stopped)
        peer->Stop();

    QElapsedTimer elapsed;
    elapsed.start();
    const auto windows = WindowDirectory::FindVisibleWindows(velmora::ipc::TerminalTitlePrefixes());
    const qint64 tookMs = elapsed.elapsed();

    QStringList services;
    for (const auto& w : windows)
        services << w.service;
    EXPECT_TRUE(services.contains(first.service)) << services.join(u' ').toStdString();
    EXPECT_TRUE(services.contains(second.service)) << services.join(u' ').toStdString();
    for (const auto& peer : stopped)
        EXPECT_FALSE(services.contains(peer->service)) << "a stopped window cannot have answered";
    // Asked one after another with a wait each, ten stopped windows took ten
    // seconds and more; asked together they share one deadline. The bound
    // is far above that deadline, for a loaded machine.
    EXPECT_LT(tookMs, 5000) << "the stopped windows were waited for one by one";
}

// A window's own thread is never held up by the listing: it keeps running
// its events while the bus is asked, its own windows are read on it, and the
// answer comes back to it.
TEST(WindowDirectoryStalled, TheCallingThreadKeepsRunningWhileTheBusIsAsked)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    Peer stoppedPeer(QStringLiteral("Velmora Lorvex (stopped)"));
    Peer livePeer(QStringLiteral("Velmora Lorvex (live)"));
    ASSERT_FALSE(stoppedPeer.service.isEmpty());
    ASSERT_FALSE(livePeer.service.isEmpty());
    stoppedPeer.Stop();
    WindowDirectory::Callbacks callbacks;
    QThread* titleReadOn = nullptr;
    callbacks.title = [&] {
        titleReadOn = QThread::currentThread();
        return QStringLiteral("Velmora Lorvex (this process)");
    };
    callbacks.visible = [] { return true; };
    WindowDirectory own(callbacks);
    ASSERT_TRUE(own.IsRegistered());

    QObject context;
    int ticks = 0;
    int ticksWhenDone = -1;
    QThread* doneOn = nullptr;
    QStringList services;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QPointer<QThread> worker = WindowDirectory::FindVisibleWindowsLater(
        velmora::ipc::TerminalTitlePrefixes(), &context, [&](const QList<velmora::ipc::WindowEntry>& windows) {
            ticksWhenDone = ticks;
            doneOn = QThread::currentThread();
            for (const auto& w : windows)
                services << w.service;
        });
    ASSERT_FALSE(worker.isNull());
    EXPECT_EQ(ticksWhenDone, -1) << "the answer comes later, through the event loop";
    QElapsedTimer waited;
    waited.start();
    while (ticksWhenDone < 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(ticksWhenDone, 0) << "no answer";
    // The stopped window makes the listing wait out its deadline: the
    // calling thread went on meanwhile.
    EXPECT_GE(ticksWhenDone, 1);
    EXPECT_EQ(doneOn, QThread::currentThread());
    EXPECT_EQ(titleReadOn, QThread::currentThread()) << "this process's windows are read on their own thread";
    EXPECT_TRUE(services.contains(livePeer.service)) << services.join(u' ').toStdString();
    EXPECT_TRUE(services.contains(own.ServiceName())) << services.join(u' ').toStdString();
    EXPECT_FALSE(services.contains(stoppedPeer.service));
    if (worker)
        worker->wait();
}

} // namespace
