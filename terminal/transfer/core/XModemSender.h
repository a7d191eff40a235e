// Sends files with XMODEM (128-byte blocks, checksum or CRC as the receiver
// asks), XMODEM-1K (1024-byte blocks, CRC) or YMODEM (a batch: block 0 with
// name and size before each file, an empty block 0 after the last).
#pragma once

#include "terminal/transfer/core/ProtocolTiming.h"
#include "terminal/transfer/core/TransferChannel.h"

#include <string>
#include <vector>

namespace velmora::lorvex::transfer {

enum class SendProtocol { XModem, XModem1K, YModem };

struct SendFile {
    std::string path;  // where it is read from
    std::string name;  // what the receiver is told (YMODEM)
};

// Runs on the caller's thread until done, failed or cancelled. XMODEM sends
// only the first file.
TransferResult SendXModem(TransferChannel& channel, SendProtocol protocol, const std::vector<SendFile>& files,
                          TransferControl& control, const ProtocolTiming& timing = {});

} // namespace velmora::lorvex::transfer
