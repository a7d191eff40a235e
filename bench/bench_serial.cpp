// Throughput of CRS232::Write to the far end of a pseudo-terminal, against a
// raw write() loop on the same kind of pty, and the cost of one Write call.
//   build/bin/bench_serial [megabytes]
#include "common/serial/CRS232.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora::serial;
using namespace velmora::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Drains the master side and counts what arrives.
class Drain {
public:
    // The thread is declared after stop_ and received_, so both are initialised before Run starts
    // on it.
    explicit Drain(int fd) : thread_([this, fd] { Run(fd); }) {}
    ~Drain()
    {
        // Run sees the flag after its next 20 ms poll at most, so join returns shortly after.
        stop_ = true;
        thread_.join();
    }
    uint64_t Received() const { return received_.load(); }
    // Spins in 100 µs steps until the reader has counted at least `total` bytes; it has no time
    // limit.
    void WaitFor(uint64_t total) const
    {
        while (received_.load() < total)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

private:
    void Run(int fd)
    {
        std::vector<unsigned char> buf(65536);
        while (!stop_) {
            pollfd p { fd, POLLIN, 0 };
            // The 20 ms timeout lets the loop recheck stop_ even when no data arrives.
            if (poll(&p, 1, 20) > 0) {
                ssize_t n = read(fd, buf.data(), buf.size());
                if (n > 0)
                    received_ += static_cast<uint64_t>(n);
            }
        }
    }
    std::atomic<bool> stop_ { false };
    std::atomic<uint64_t> received_ { 0 };
    std::thread thread_;
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double EngineThroughput(uint64_t total)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(1, pty.SlavePath());
    CRS232 engine;
    if (!engine.OpenPort(1, 115200, 'N', 8, 1)) {
        std::fprintf(stderr, "cannot open the pty\n");
        std::exit(1);
    }
    Drain drain(pty.Master());
    std::vector<unsigned char> block(4096, 'e');
    auto start = Clock::now();
    uint64_t sent = 0;
    while (sent < total) {
        // Stay inside the 65536-byte ring so nothing is dropped.
        if (sent - drain.Received() + block.size() > static_cast<uint64_t>(CRS232::RingSize)) {
            std::this_thread::yield();
            continue;
        }
        engine.Write(block.data(), static_cast<int>(block.size()));
        sent += block.size();
    }
    // The time runs until the drain has read everything, so the figure is end-to-end, not just the
    // time to queue.
    drain.WaitFor(total);
    double s = Seconds(start);
    // Dropped bytes only draw a warning; the throughput is still computed over `total`.
    if (engine.DroppedBytes())
        std::fprintf(stderr, "warning: %llu bytes dropped\n", static_cast<unsigned long long>(engine.DroppedBytes()));
    return static_cast<double>(total) / s;
}

double RawThroughput(uint64_t total)
{
    PtyPair pty;
    Drain drain(pty.Master());
    // Same chunk size as the engine's worker writes.
    std::vector<unsigned char> block(CRS232::ChunkSize, 'r');
    auto start = Clock::now();
    uint64_t sent = 0;
    while (sent < total) {
        // Writes straight to the slave side with no engine between, and retries when write returns
        // nothing.
        ssize_t n = write(pty.Slave(), block.data(), block.size());
        if (n > 0)
            sent += static_cast<uint64_t>(n);
    }
    drain.WaitFor(total);
    return static_cast<double>(total) / Seconds(start);
}

double NsPerWrite(int length)
{
    TestPortMap map;
    PtyPair pty;
    map.Link(1, pty.SlavePath());
    CRS232 engine;
    engine.OpenPort(1, 115200, 'N', 8, 1);
    Drain drain(pty.Master());
    std::vector<unsigned char> block(static_cast<size_t>(length), 'w');
    const int calls = 20000;
    std::chrono::nanoseconds spent {};
    for (int i = 0; i < calls; ++i) {
        // i * length is what earlier calls sent; the same in-flight bound as above keeps each
        // Write from overflowing the ring.
        while (static_cast<uint64_t>(i) * length - drain.Received() + length > CRS232::RingSize)
            std::this_thread::yield();
        // Only the Write call is timed, not the wait for the ring to drain.
        auto t = Clock::now();
        engine.Write(block.data(), length);
        spent += Clock::now() - t;
    }
    return static_cast<double>(spent.count()) / calls;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    // The default of 64 gives 67 108 864 bytes.
    uint64_t total = mb * 1024 * 1024;
    double engine = EngineThroughput(total);
    double raw = RawThroughput(total);
    std::printf("bytes through a pty: %llu MiB\n", static_cast<unsigned long long>(mb));
    // Rates are printed in decimal MB (10^6 bytes) while the total above is in MiB.
    std::printf("CRS232::Write   %8.1f MB/s\n", engine / 1e6);
    std::printf("raw write()     %8.1f MB/s\n", raw / 1e6);
    std::printf("ratio engine/raw %6.2f\n", engine / raw);
    for (int len : { 1, 64, 4096 })
        std::printf("one Write of %4d bytes: %8.0f ns\n", len, NsPerWrite(len));
    return 0;
}
