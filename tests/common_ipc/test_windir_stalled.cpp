// Listing the windows with stopped programs on the bus: every name is asked
// at once under one short deadline, so ten stopped windows cost that
// deadline once instead of a wait each, and the live windows are listed.
#include "common/ipc/WindowDirectory.h"
#include "common/ipc/PortRequest.h"

#include <QElapsedTimer>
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

} // namespace
