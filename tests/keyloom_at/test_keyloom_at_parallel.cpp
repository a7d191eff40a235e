// keyloom-at write --all works on the ports at once: a port whose server
// does not answer (its connect waits out its 3 s limit) does not hold up a
// device on the next port, yet the lines still come in port order and the
// summary is the one a port-by-port run gives.
#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupFile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

struct Device {
    PtyPair line;
    sim::KeyloomSimulator sim;
    Device()
    {
        fcntl(line.Master(), F_SETFD, FD_CLOEXEC);
        fcntl(line.Slave(), F_SETFD, FD_CLOEXEC);
        sim.Start(line.Master(), [this] { line.CloseMaster(); });
    }
    bool Heard(const std::string& command) const
    {
        const auto t = sim.Transcript();
        return std::find(t.begin(), t.end(), command) != t.end();
    }
};

TEST(KeyloomAtParallel, ASlowPortDoesNotHoldUpTheNextAndTheOutputKeepsPortOrder)
{
    TempDir home;
    ScopedEnv config("XDG_CONFIG_HOME", home.File("config"));
    ScopedEnv homeEnv("HOME", home.Path());
    TestPortMap map;
    SilentListener slow;
    Device device;
    map.Link(2, slow.Url());
    map.Link(4, device.line.SlavePath());
    SetupBlocks setup = SetupBlocks::FactoryDefaults();
    setup.Parameters.SetGapTimeMs(1234);
    CKeyloom_AT_SetupDocData doc;
    doc.Current = setup;
    const QString file = QString::fromStdString(home.File("site.KLom_AT"));
    QString error;
    ASSERT_TRUE(WriteSetupFile(file, doc, error)) << error.toStdString();

    QProcess tool;
    tool.start(QStringLiteral(KEYLOOM_AT), { QStringLiteral("write"), file, QStringLiteral("--all") });
    ASSERT_TRUE(tool.waitForStarted(10000));
    QString out;
    QString outWhenWritten;
    bool written = false;
    for (int i = 0; i < 1200 && tool.state() != QProcess::NotRunning; ++i) {
        tool.waitForReadyRead(50);
        out += QString::fromUtf8(tool.readAllStandardOutput());
        if (!written && device.Heard("<W")) {
            written = true;
            outWhenWritten = out;
        }
    }
    if (tool.state() != QProcess::NotRunning) {
        ASSERT_TRUE(tool.waitForFinished(60000));
    }
    out += QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());

    ASSERT_TRUE(written) << "COM4's device was never written: " << err.toStdString();
    // One port after the other, COM2's connect would have ended (and its
    // line been printed) before COM4 was touched.
    EXPECT_TRUE(outWhenWritten.isEmpty()) << "COM4 waited for COM2: " << outWhenWritten.toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("COM2: no Keyloom AT\n"
                                  "COM4: setup sent and verified (1 setting changed)\n"
                                  "Keyloom AT set up on 1 port: COM4\n"));
    EXPECT_EQ(device.sim.Blocks(), setup);
}

} // namespace
