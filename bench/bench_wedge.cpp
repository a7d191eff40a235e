// Time of the device link's sequences against the simulated Keyloom AT on a
// pseudo-terminal, next to the waits the protocol itself prescribes.
//   bench_wedge --benchmark_min_time=2
#include "wedge_setup/core/CSerial_Com.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSettings>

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
    Bench()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.Path()));
        map.Link(1, line.SlavePath());
        device.Start(line.Master());
    }
};

// Find (search on one port, identification) and the two reads of every block.
void BM_FindAndRead(benchmark::State& state)
{
    Bench b;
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
BENCHMARK(BM_FindAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Send Setup without auto baud: quiet wait, four blocks with echo, acknowledge.
void BM_SendSetup(benchmark::State& state)
{
    Bench b;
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
BENCHMARK(BM_SendSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
