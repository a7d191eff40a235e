// Feeds arbitrary sender bytes to the XMODEM/YMODEM receiver. The first byte
// picks the protocol and how reads cut the rest. Whatever comes, the receive
// ends; a file exists only after a finished transfer, never outside the
// chosen folder, and never longer than the data that came in.
#include "terminal/transfer/core/XModemReceiver.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace velmora::lorvex::transfer;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The input as the line: reads take at most `cut` bytes; an empty line is a
// time-out at once.
class FuzzChannel : public TransferChannel {
public:
    FuzzChannel(const uint8_t* data, size_t size, int cut) : data_(data), size_(size), cut_(cut) {}
    int Read(uint8_t* buffer, int max, int) override
    {
        const auto n = static_cast<int>(std::min<size_t>({size_ - pos_, static_cast<size_t>(max), static_cast<size_t>(cut_)}));
        std::copy(data_ + pos_, data_ + pos_ + n, buffer);
        pos_ += static_cast<size_t>(n);
        return n;
    }
    bool Write(const uint8_t*, int) override { return true; }
    void Drain() override {}
    void Pause(int) override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int cut_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir root;
    QDir folder(root.path());
    folder.removeRecursively();
    QDir().mkpath(root.path() + QStringLiteral("/in"));
    const QString in = root.path() + QStringLiteral("/in");
    const auto protocol = static_cast<ReceiveProtocol>(data[0] % 3);
    const int cut = 1 + (data[0] >> 2) * 37;
    FuzzChannel channel(data + 1, size - 1, cut);
    TransferControl control;
    ProtocolTiming timing;
    timing.firstWaitMs = 300;
    const std::string target = protocol == ReceiveProtocol::YModem ? in.toStdString() : (in + QStringLiteral("/x.bin")).toStdString();
    const TransferResult result = ReceiveXModem(channel, protocol, target, control, timing);
    const QFileInfoList stored = QDir(in).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
    // Nothing but files, and only after a finished transfer.
    for (const QFileInfo& file : stored) {
        Check(file.isFile());
        Check(result.status == TransferStatus::Done);
        Check(file.size() <= static_cast<qint64>(size));
    }
    Check(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("in")});
    return 0;
}
