// Time of the device link's sequences against the simulated Keyloom AT on a
// pseudo-terminal, next to the waits the protocol itself prescribes; the
// argument 1 reaches the same pseudo-terminal through a real ser2net
// (RFC 2217) with its default options, 2 with the options the README
// recommends.
//   bench_wedge --benchmark_min_time=2
#include "wedge_setup/core/CSerial_Com.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSettings>

#include <memory>

#include <benchmark/benchmark.h>

using namespace velmora::keyloom;

namespace {

class QuietUi : public DeviceLinkUi {
public:
    void ShowMessage(const QString&) override { ++messages; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    int messages = 0;
};

struct Bench {
    velmora::testing::TempDir config;
    velmora::testing::TestPortMap map;
    velmora::testing::PtyPair line;
    sim::KeyloomSimulator device;
    std::unique_ptr<velmora::testing::Ser2netServer> server;
    // 0: the pseudo-terminal itself; 1, 2: behind ser2net, default or tuned.
    explicit Bench(int64_t network)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.Path()));
        if (network) {
            server = std::make_unique<velmora::testing::Ser2netServer>(
                line.SlavePath(), velmora::testing::Ser2netServer::Protocol::Rfc2217, network == 2);
            map.Link(1, server->Url());
        } else {
            map.Link(1, line.SlavePath());
        }
        device.Start(line.Master());
    }
};

// Find (search on one port, identification) and the two reads of every block.
void BM_FindAndRead(benchmark::State& state)
{
    Bench b(state.range(0));
    QuietUi ui;
    CKeyloom_AT_SetupDocData doc;
    for (auto _ : state) {
        CSerial_Com link(ui);
        if (!link.Find(doc))
            state.SkipWithError("device not found");
    }
    // "<$:E0" quiet wait before "<V" and the pause after "<$:E1".
    state.counters["mandatory_waits_ms"] = 20 + 20;
    state.counters["messages"] = ui.messages;
}
BENCHMARK(BM_FindAndRead)->ArgName("rfc2217")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Send Setup without auto baud: quiet wait, four blocks with echo, acknowledge.
void BM_SendSetup(benchmark::State& state)
{
    Bench b(state.range(0));
    QuietUi ui;
    CKeyloom_AT_SetupDocData doc;
    doc.Parameters().SetInputAutoBaud(0);
    for (auto _ : state) {
        CSerial_Com link(ui);
        link.DevicePort = 1;
        if (!link.SendSetup(doc))
            state.SkipWithError("write failed");
    }
    // Quiet wait before writing and the pause after success.
    state.counters["mandatory_waits_ms"] = 20 + 50;
}
BENCHMARK(BM_SendSetup)->ArgName("rfc2217")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
