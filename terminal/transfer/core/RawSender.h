// Sends bytes as they are, for devices without a protocol or flow control:
// optionally a pause after every character and a longer one after every line
// end (LF, or CR not followed by LF). Without pacing the bytes go as fast as
// the line takes them, however many there are.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <istream>
#include <string>

namespace velmora::lorvex::transfer {

struct RawPacing {
    int charDelayMs = 0;
    int lineDelayMs = 0;
    bool Paced() const { return charDelayMs > 0 || lineDelayMs > 0; }
};

// Sends everything `source` holds (`total` bytes when known, -1 otherwise);
// a cancel stops it at once.
TransferResult SendRaw(TransferChannel& channel, std::istream& source, int64_t total, const std::string& name,
                       const RawPacing& pacing, TransferControl& control);
// The same for a file.
TransferResult SendRawFile(TransferChannel& channel, const std::string& path, const std::string& name,
                           const RawPacing& pacing, TransferControl& control);

} // namespace velmora::lorvex::transfer
