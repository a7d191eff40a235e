/*
 * Streams a source to the channel in 4096-byte reads. With no pacing set, each read is written
 * whole. With pacing, each byte is written, drained and paused after on its own, and progress is
 * reported after every read. SendRawFile opens the file, takes its size as the progress total and
 * hands the stream to SendRaw. lastWasCr lives across reads, so a CR that ends one read and an LF
 * that starts the next still count as one line end.
 */
#include "terminal/transfer/core/RawSender.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace velmora::lorvex::transfer {

TransferResult SendRaw(TransferChannel& channel, std::istream& source, int64_t total, const std::string& name,
                       const RawPacing& pacing, TransferControl& control)
{
    TransferResult result;
    result.fileName = name;
    TransferProgress progress;
    progress.fileName = name;
    progress.total = total;
    control.Report(progress);
    std::vector<char> chunk(4096);
    bool lastWasCr = false;
    for (;;) {
        source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<int>(source.gcount());
        // gcount is 0 at the end of input or on a read error. A short final read still sends its
        // bytes, and the following pass stops here.
        if (got <= 0)
            break;
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
        // Unpaced, the cancel request is checked once per read, so up to 4096 bytes go before it
        // is seen.
        if (!pacing.Paced()) {
            if (control.cancel.load()) {
                result.status = TransferStatus::Cancelled;
                result.message = "cancelled";
                return result;
            }
            if (!channel.Write(bytes, got)) {
                result.status = TransferStatus::LineLost;
                result.message = "the line went away";
                return result;
            }
        } else {
            for (int i = 0; i < got; ++i) {
                if (control.cancel.load()) {
                    result.status = TransferStatus::Cancelled;
                    result.message = "cancelled";
                    return result;
                }
                // A CR whose LF follows: the pause comes after the LF.
                if (lastWasCr && bytes[i] != '\n')
                    channel.Pause(pacing.lineDelayMs);
                if (!channel.Write(&bytes[i], 1)) {
                    result.status = TransferStatus::LineLost;
                    result.message = "the line went away";
                    return result;
                }
                // Draining before the pause makes the delay count from when the byte left, not
                // from when it was queued. Example with charDelayMs 10 and lineDelayMs 200,
                // sending "a\r\nb": each byte is followed by 10 ms; the CR gets no line pause
                // because an LF follows; the LF adds 200 ms.
                channel.Drain();
                channel.Pause(pacing.charDelayMs);
                if (bytes[i] == '\n')
                    channel.Pause(pacing.lineDelayMs);
                lastWasCr = bytes[i] == '\r';
                ++progress.done;
                result.bytes = progress.done;
            }
        }
        // The paced loop counted each byte as it went; here the whole read is counted at once.
        if (!pacing.Paced()) {
            progress.done += got;
            result.bytes = progress.done;
        }
        control.Report(progress);
    }
    // A CR as the very last byte has no next byte to trigger its line pause, so it gets the pause
    // here.
    if (lastWasCr)
        channel.Pause(pacing.lineDelayMs);
    channel.Drain();
    // Reached only when nothing failed, so the status keeps its default Done.
    result.files = 1;
    return result;
}

TransferResult SendRawFile(TransferChannel& channel, const std::string& path, const std::string& name,
                           const RawPacing& pacing, TransferControl& control)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TransferResult result;
        result.status = TransferStatus::FileError;
        result.fileName = name;
        result.message = "cannot read " + path;
        return result;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be read, the total goes as -1 (unknown) and the send still proceeds.
    return SendRaw(channel, in, ec ? -1 : static_cast<int64_t>(size), name, pacing, control);
}

} // namespace velmora::lorvex::transfer
