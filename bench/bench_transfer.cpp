// File transfer throughput: the same file sent over one pseudo-terminal
// pair (socat joins two ptys) by lrzsz's own `sb` and by Lorvex's XMODEM-1K
// and YMODEM senders (the port session's engine lent to a transfer job, as
// the program does), each received by lrzsz (`rx`, `rb`). Wall time from the
// start until the receiver has exited with the whole file, and the ratio of
// Lorvex's rate to lrzsz's. Also the CPU this process (Lorvex's side) used.
//
//   build/bin/bench_transfer [BYTES=1048576]
// With --shown (under xvfb-run, QT_QPA_PLATFORM=xcb) Lorvex's side is the
// whole terminal shown on the display, the transfer run on its own port
// session, so the CPU figure is that of the shown window during the
// transfer.
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/CPortSession.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/transfer/core/TransferJob.h"
#include "terminal/transfer/core/XModemSender.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sys/resource.h>

using namespace velmora;
using namespace velmora::lorvex;
using namespace velmora::lorvex::transfer;

namespace {

// Sums user and system time of the whole process, all threads included, with whole seconds and
// microseconds added separately. For example, 1 s 600000 µs of user time plus 0 s 500000 µs of
// system time gives 1 + 1.1 = 2.1 s. Callers subtract two readings.
double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two pseudo-terminals joined by socat: A for the sender, B for the receiver.
class PtyLink {
public:
    // socat creates both ptys and symlinks them at folder/A and folder/B. The constructor polls up
    // to 10 s for both links to exist before callers open them by these paths.
    explicit PtyLink(const std::string& folder) : a_(folder + "/A"), b_(folder + "/B")
    {
        socat_.start(QStringLiteral("socat"), {QString::fromStdString("pty,raw,echo=0,link=" + a_),
                                               QString::fromStdString("pty,raw,echo=0,link=" + b_)});
        testing::WaitFor([&] { return std::filesystem::exists(a_) && std::filesystem::exists(b_); }, 10000);
    }
    ~PtyLink()
    {
        // Stopping socat removes both links, so the next PtyLink in the same folder can create
        // them again.
        socat_.terminate();
        socat_.waitForFinished(5000);
    }
    const std::string& A() const { return a_; }
    const std::string& B() const { return b_; }

private:
    std::string a_, b_;
    QProcess socat_;
};

// An lrzsz program with the device as its standard input and output.
QProcess* StartOn(const std::string& device, const std::string& folder, const QString& command)
{
    // The caller owns the process and wraps it in a unique_ptr. The shell redirection makes the
    // device the program's standard input and output. stderr is discarded to keep lrzsz's progress
    // out of the benchmark's output. The working directory is where rb and rx write what they
    // receive.
    auto* p = new QProcess;
    p->setWorkingDirectory(QString::fromStdString(folder));
    p->start(QStringLiteral("/bin/sh"), {"-c", command + " < " + QString::fromStdString(device) + " > " +
                                                   QString::fromStdString(device) + " 2>/dev/null"});
    p->waitForStarted(10000);
    return p;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    // Both files are read whole into memory. A missing file reads as empty.
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

double LrzszReference(const std::string& folder, const std::string& file)
{
    const std::string out = folder + "/ref";
    std::filesystem::create_directories(out);
    // The link's A and B symlinks sit in the same folder the receiver writes into.
    PtyLink link(folder + "/ref");
    QElapsedTimer wall;
    wall.start();
    // The timer starts before either program. It stops when the receiver exits, and the sender is
    // then given up to 60 s more outside the timing.
    std::unique_ptr<QProcess> receiver(StartOn(link.B(), out, QStringLiteral("rb -q")));
    // sb runs in the parent folder, so it sends the file under its bare name, and rb stores it
    // under that name in out.
    std::unique_ptr<QProcess> sender(StartOn(link.A(), folder, QStringLiteral("sb -q ") + QString::fromStdString(file)));
    receiver->waitForFinished(600000);
    const double seconds = wall.elapsed() / 1000.0;
    sender->waitForFinished(60000);
    if (!SameFile(folder + "/" + file, out + "/" + file))
        std::fprintf(stderr, "bench_transfer: lrzsz's file differs\n");
    return seconds;
}

double Lorvex(const std::string& folder, const std::string& file, SendProtocol protocol, const QString& receiverCommand,
              bool shown, double& cpu)
{
    // Each protocol gets its own folder, named by the enumerator's integer value, so the two runs
    // do not overwrite each other.
    const std::string out = folder + "/out" + std::to_string(static_cast<int>(protocol));
    std::filesystem::create_directories(out);
    PtyLink link(out);
    testing::TestPortMap map;
    // Port 3 is mapped to pty A, so COM3 in the terminal's arguments, or settings.port = 3, opens
    // the sender's side of the link.
    map.Link(3, link.A());
    // Exactly one of these is engaged, depending on shown. session points into whichever one it
    // is.
    std::optional<CPortSession> alone;
    std::optional<CLorvexApp> terminal;
    CPortSession* session = nullptr;
    if (shown) {
        terminal.emplace();
        if (!terminal->InitInstance({QStringLiteral("-H"), QStringLiteral("-C3"), QStringLiteral("-B115200")}) || !terminal->View) {
            std::fprintf(stderr, "bench_transfer: the terminal did not start\n");
            return 0;
        }
        session = &terminal->View->Session();
    } else {
        alone.emplace();
        session = &*alone;
        LineSettings settings;
        settings.port = 3;
        settings.baud = 115200;
        session->Open(settings);
        session->StartPolling();
    }
    if (!session->IsOpen()) {
        std::fprintf(stderr, "bench_transfer: COM3 did not open\n");
        return 0;
    }
    TransferJob job(*session);
    std::optional<TransferResult> result;
    QObject::connect(&job, &TransferJob::Finished, [&](const TransferResult& r) { result = r; });
    const std::vector<SendFile> files{{folder + "/" + file, file}};
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The sender starts before the receiver exists. In XMODEM and YMODEM the receiver begins the
    // exchange, so the sender only waits until rx or rb starts.
    job.Start([&](TransferChannel& channel, TransferControl& control) { return SendXModem(channel, protocol, files, control); });
    std::unique_ptr<QProcess> receiver(StartOn(link.B(), out, receiverCommand));
    // Wall time ends when the receiver exits, waiting up to 600 s. The job's Finished result is
    // awaited afterwards and is left out of the time, but it is counted in cpu.
    testing::WaitFor([&] { return receiver->state() == QProcess::NotRunning; }, 600000);
    const double seconds = wall.elapsed() / 1000.0;
    testing::WaitFor([&] { return result.has_value(); }, 60000);
    cpu = CpuSeconds() - cpu0;
    // rx writes to the name on its command line. rb takes the name from the YMODEM header block,
    // which is the original file name.
    const std::string got = out + "/" + (receiverCommand.startsWith(QStringLiteral("rx")) ? std::string("rx.bin") : file);
    std::error_code ec;
    // Only sizes are compared, and a longer file passes. XMODEM pads the last block, but 1048576
    // bytes is exactly 1024 blocks of 1 KiB, so no padding occurs at the default size.
    if (std::filesystem::file_size(got, ec) < std::filesystem::file_size(folder + "/" + file))
        std::fprintf(stderr, "bench_transfer: %s arrived short\n", got.c_str());
    session->Close(CloseReason::User);
    if (terminal && terminal->Document)
        terminal->Document->SavedCopy = terminal->Document->Record;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Test mode, HOME and XDG_CONFIG_HOME keep the terminal's settings inside the temporary
    // folder.
    QStandardPaths::setTestModeEnabled(true);
    testing::TempDir folder;
    testing::ScopedEnv homeEnv{"HOME", folder.Path()};
    testing::ScopedEnv configEnv{"XDG_CONFIG_HOME", folder.File(".config")};
    QApplication app(argc, argv);
    bool shown = false;
    long bytes = 1048576;
    // Any argument other than --shown is taken as the byte count. atol yields 0 for text that is
    // not a number.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shown")
            shown = true;
        else
            bytes = std::atol(argv[i]);
    }
    const std::string file = "payload.bin";
    {
        // Seed 1 makes every run send the same bytes. Each char keeps only the low 8 bits of a
        // 32-bit draw.
        std::mt19937 random(1);
        std::string data(static_cast<size_t>(bytes), '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        std::ofstream(folder.File(file), std::ios::binary) << data;
    }
    // In shown mode the lrzsz run is skipped, so reference is 0 and the printed ratios read 0.00x.
    const double reference = shown ? 0 : LrzszReference(folder.Path(), file);
    if (!shown)
        std::printf("lrzsz sb -> rb        %8.2f s  %8.0f B/s\n", reference, bytes / reference);
    double cpu = 0;
    // cpu is overwritten by each call, so each line prints its own run's figure.
    const double k = Lorvex(folder.Path(), file, SendProtocol::XModem1K, QStringLiteral("rx -q rx.bin"), shown, cpu);
    // Both runs move the same bytes, so the ratio of times is the ratio of rates. For example,
    // lrzsz at 10 s and Lorvex at 8 s gives 1.25x. A cpu of 0.4 s over 8 s prints 5.0 %.
    std::printf("Lorvex XMODEM-1K -> rx %7.2f s  %8.0f B/s  (%.2fx lrzsz's rate; CPU %.2f s, %.1f %% of a core)\n", k,
                bytes / k, reference / k, cpu, 100 * cpu / k);
    const double y = Lorvex(folder.Path(), file, SendProtocol::YModem, QStringLiteral("rb -q"), shown, cpu);
    std::printf("Lorvex YMODEM -> rb    %7.2f s  %8.0f B/s  (%.2fx lrzsz's rate; CPU %.2f s, %.1f %% of a core)\n", y,
                bytes / y, reference / y, cpu, 100 * cpu / y);
    return 0;
}
