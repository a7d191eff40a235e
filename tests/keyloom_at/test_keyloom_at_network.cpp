// keyloom-at on a network port: a simulated Keyloom AT on a pseudo-terminal
// served by a real ser2net, entered in the port map by its rfc2217://
// address, beside an identical device on a local port. The files and the
// device's blocks must come out byte for byte as on the local port.
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/core/DeviceBlocks.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

ToolRun Tool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(KEYLOOM_AT), args);
    ToolRun r;
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        r.err = QStringLiteral("keyloom-at did not finish");
        return r;
    }
    r.code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromUtf8(tool.readAllStandardOutput());
    r.err = QString::fromUtf8(tool.readAllStandardError());
    return r;
}

QByteArray Contents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// One simulated device on its own pseudo-terminal.
struct Device {
    PtyPair line;
    sim::KeyloomSimulator sim;
    Device()
    {
        // keyloom-at, started meanwhile, must not inherit the line.
        fcntl(line.Master(), F_SETFD, FD_CLOEXEC);
        fcntl(line.Slave(), F_SETFD, FD_CLOEXEC);
        sim.Start(line.Master(), [this] { line.CloseMaster(); });
    }
};

SetupBlocks SiteSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(1234);
    b.Parameters.SetEopOnGapTime(1);
    b.Parameters.Reserved()[3] = 0xFF;  // a 0xFF byte on the wire, doubled by Telnet
    b.Parsing[1].SetGroupEnabled(1);
    b.Parsing[1].MatchString()[0] = 'K';
    return b;
}

constexpr int LocalPort = 3;
constexpr int NetPort = 7;

TEST(KeyloomAtNetwork, FindReadAndWriteThroughSer2netAsOnALocalPort)
{
    PrivateHome at;
    Device local;
    Device remote;
    Ser2netServer server(remote.line.SlavePath());
    at.map.Link(LocalPort, local.line.SlavePath());
    at.map.Link(NetPort, server.Url());
    local.sim.SetBlocks(SiteSetup());
    remote.sim.SetBlocks(SiteSetup());

    const ToolRun found = Tool({ "find", "--port", QString::number(NetPort) });
    ASSERT_EQ(found.code, 0) << found.err.toStdString() << server.Log();
    EXPECT_TRUE(found.out.startsWith(QStringLiteral("Keyloom AT found on COM7 @ 9600-N-8-1\n"))) << found.out.toStdString();

    const std::string localFile = at.home.File("local.KLom_AT");
    const std::string remoteFile = at.home.File("remote.KLom_AT");
    const ToolRun readLocal = Tool({ "read", QString::fromStdString(localFile), "--port", QString::number(LocalPort) });
    ASSERT_EQ(readLocal.code, 0) << readLocal.err.toStdString();
    const ToolRun readRemote = Tool({ "read", QString::fromStdString(remoteFile), "--port", QString::number(NetPort) });
    ASSERT_EQ(readRemote.code, 0) << readRemote.err.toStdString();
    EXPECT_EQ(readRemote.out, QStringLiteral("COM7: setup read and saved to %1\n").arg(QString::fromStdString(remoteFile)));
    EXPECT_EQ(Contents(remoteFile), Contents(localFile));

    // The network device back to factory defaults, then written from the
    // file: it holds the site's blocks again.
    remote.sim.SetBlocks(SetupBlocks::FactoryDefaults());
    const ToolRun written = Tool({ "write", QString::fromStdString(localFile), "--port", QString::number(NetPort) });
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.startsWith(QStringLiteral("COM7: setup sent and verified"))) << written.out.toStdString();
    EXPECT_EQ(remote.sim.Blocks(), SiteSetup());
}

TEST(KeyloomAtNetwork, SearchFindsTheDeviceBehindTheServerAfterTheLocalPorts)
{
    PrivateHome at;
    PtyPair silent;  // a local port with nothing on it, searched first
    fcntl(silent.Master(), F_SETFD, FD_CLOEXEC);
    fcntl(silent.Slave(), F_SETFD, FD_CLOEXEC);
    at.map.Link(1, silent.SlavePath());
    Device remote;
    Ser2netServer server(remote.line.SlavePath());
    at.map.Link(NetPort, server.Url());

    const ToolRun found = Tool({ "find" });
    ASSERT_EQ(found.code, 0) << found.err.toStdString() << server.Log();
    EXPECT_TRUE(found.out.startsWith(QStringLiteral("Keyloom AT found on COM7 @ 9600-N-8-1\n"))) << found.out.toStdString();
}

} // namespace
