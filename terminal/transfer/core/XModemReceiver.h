// Receives with XMODEM (asking for checksums or CRCs; 128- and 1024-byte
// blocks both taken) or YMODEM (a batch into a folder, each file cut to the
// size its block 0 gives). Every file is written under a temporary name and
// renamed into place only when complete: a cancelled or failed receive
// leaves nothing under the real name.
#pragma once

#include "terminal/transfer/core/ProtocolTiming.h"
#include "terminal/transfer/core/TransferChannel.h"

#include <string>

namespace velmora::lorvex::transfer {

enum class ReceiveProtocol { XModemChecksum, XModemCrc, YModem };

// XMODEM: `target` is the file to write (replaced when the transfer
// completes). YMODEM: `target` is the folder; a received name keeps only its
// last part, and a name taken already gets ".1", ".2"... appended.
TransferResult ReceiveXModem(TransferChannel& channel, ReceiveProtocol protocol, const std::string& target,
                             TransferControl& control, const ProtocolTiming& timing = {});

} // namespace velmora::lorvex::transfer
