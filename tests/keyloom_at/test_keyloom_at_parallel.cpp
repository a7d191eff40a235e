// keyloom-at works on the ports at once: for write --all, a port whose
// server does not answer (its connect waits out its 3 s limit) does not hold
// up a device on the next port, yet the lines still come in port order and
// the summary is the one a port-by-port run gives; a search (find, read)
// asks every port together and still takes the device the port-by-port
// search would take.
#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupFile.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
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
    explicit Device(sim::Options options = {}) : sim(std::move(options))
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
    PrivateHome at;
    SilentListener slow;
    Device device;
    at.map.Link(2, slow.Url());
    at.map.Link(4, device.line.SlavePath());
    SetupBlocks setup = SetupBlocks::FactoryDefaults();
    setup.Parameters.SetGapTimeMs(1234);
    CKeyloom_AT_SetupDocData doc;
    doc.Current = setup;
    const QString file = QString::fromStdString(at.home.File("site.KLom_AT"));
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

// A network port whose server takes the connection and never answers; it
// tells whether the client has let go of it yet.
class MuteServer {
public:
    MuteServer()
    {
        listener_ = ListenOnLoopback(4, port_);
        thread_ = std::thread([this] {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            connected_ = true;
            char buffer[256];
            while (read(client, buffer, sizeof buffer) > 0) {
            }
            close(client);
            closed_ = true;
        });
    }
    ~MuteServer()
    {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    bool Connected() const { return connected_; }
    bool Closed() const { return closed_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> closed_{false};
};

sim::Options Serial(const std::string& number)
{
    sim::Options options;
    options.serialNumber = number;
    return options;
}

struct FindRun {
    int code = -1;
    QString out;
    QString err;
    bool heardWhileMuteOpen = false;  // the watched device asked before the mute port was let go
};

FindRun Find(const Device& watched, const MuteServer& mute)
{
    FindRun run;
    QProcess tool;
    tool.start(QStringLiteral(KEYLOOM_AT), {QStringLiteral("find")});
    if (!tool.waitForStarted(10000))
        return run;
    for (int i = 0; i < 1200 && tool.state() != QProcess::NotRunning; ++i) {
        if (!run.heardWhileMuteOpen && watched.Heard("<V") && !mute.Closed())
            run.heardWhileMuteOpen = true;
        tool.waitForFinished(10);
    }
    tool.waitForFinished(60000);
    run.code = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

TEST(KeyloomAtParallel, FindAsksEveryPortAtOnceAndTakesTheDeviceTheSearchWouldTake)
{
    PrivateHome at;
    MuteServer mute;
    Device first(Serial("KA00004 "));
    Device second(Serial("KA00006 "));
    at.map.Link(2, mute.Url());
    at.map.Link(4, first.line.SlavePath());
    at.map.Link(6, second.line.SlavePath());

    // No port remembered: the lowest port that answers, found while COM2
    // still waited for its answer; COM6 was asked too.
    const FindRun run = Find(first, mute);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Keyloom AT found on COM4 @ 9600-N-8-1\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Serial number = KA00004"))) << run.out.toStdString();
    EXPECT_TRUE(mute.Connected());
    EXPECT_TRUE(run.heardWhileMuteOpen) << "COM4 was asked only after COM2 gave up";
    EXPECT_TRUE(second.Heard("<V"));
    // Only the device found is read; the other is left echoing, as the
    // identification found it.
    EXPECT_TRUE(first.Heard("<#V"));
    EXPECT_FALSE(second.Heard("<#V"));
    const auto heard = second.sim.Transcript();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "<$:E1");

    // The port remembered is asked alone first, as the setup utility does:
    // the other ports hear nothing.
    const QString profile = QString::fromStdString(at.home.File("config")) + QStringLiteral("/Velmora Systems/Keyloom AT Setup.conf");
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << profile.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_TRUE(text.contains(QStringLiteral("LastPort=4"))) << text.toStdString();
    text.replace(QStringLiteral("LastPort=4"), QStringLiteral("LastPort=6"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    first.sim.ClearTranscript();
    second.sim.ClearTranscript();
    const FindRun again = Find(second, mute);
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("Keyloom AT found on COM6 @ 9600-N-8-1\n"))) << again.out.toStdString();
    EXPECT_FALSE(first.Heard("<V"));
}

} // namespace
