// Time-outs and limits of the XMODEM family. The defaults are the usual
// ones; tests shorten them.
#pragma once

namespace velmora::lorvex::transfer {

struct ProtocolTiming {
    // Sender: how long it waits for the receiver's first C or NAK. Receiver:
    // how long it keeps asking for the first block (a person may still be
    // starting the sender).
    int firstWaitMs = 60000;
    // Receiver: repeats its C or NAK this often until the first block comes.
    int startIntervalMs = 3000;
    // Sender: wait for a block's answer. Receiver: wait for the next block.
    int replyWaitMs = 10000;
    // Sender: wait for the answer to EOT.
    int endWaitMs = 3000;
    // Receiver: the longest gap between two bytes inside a block.
    int byteWaitMs = 1000;
    // The line counts as quiet (after a bad block, after EOT) after this long.
    int quietMs = 200;
    // Sender: the quiet it waits for after the receiver's C or NAK.
    int settleMs = 100;
    // A block (or EOT) that fails this many times in a row ends the transfer.
    int maxRetries = 10;
};

} // namespace velmora::lorvex::transfer
