/*
 * Implements the sending side in one Sender class driven by Run. XMODEM waits once for the
 * receiver's C or NAK, then sends the first file's blocks and EOT. YMODEM does this for each file:
 * it waits for a start request, sends block 0, waits again, then sends the data and EOT. After the
 * last file it sends the empty block 0. crc_ is set by each WaitStart and chooses both the trailer
 * and whether 1K blocks may be used. A failure records status and message through Fail and returns
 * false, which stops Run.
 */
#include "terminal/transfer/core/XModemSender.h"

#include "terminal/transfer/core/ProtocolLine.h"
#include "terminal/transfer/core/XModemBlock.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace velmora::lorvex::transfer {

namespace {

class Sender {
public:
    Sender(TransferChannel& channel, TransferControl& control, const ProtocolTiming& timing)
        : line_(channel, control), control_(control), timing_(timing)
    {
    }

    // Waits for the receiver's C (CRC) or NAK (checksum).
    bool WaitStart()
    {
        // The deadline is fixed up front, so noise or a single CAN does not stretch the wait; each
        // read waits only for the time left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.firstWaitMs);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return Fail(TransferStatus::TimedOut, "the receiver did not start");
            const int c = line_.ReadByte(left);
            if (c == code::CRC || c == code::NAK) {
                // Set again on every WaitStart, so each YMODEM file follows the receiver's latest
                // request.
                crc_ = c == code::CRC;
                // A receiver throws away what it finds right after asking
                // (and may have asked more than once): let it settle first.
                line_.Purge(timing_.settleMs);
                return true;
            }
            if (c == code::CAN && line_.SecondCan(timing_.byteWaitMs))
                return Fail(TransferStatus::PeerCancelled, "the receiver cancelled");
            // A time-out just loops; the deadline check above ends the wait.
            if (c < 0 && c != ProtocolLine::TimedOut)
                return Ended(c);
        }
    }

    // Sends one block until the receiver acknowledges it.
    bool SendBlock(const std::vector<uint8_t>& block, bool startBlock)
    {
        for (int attempt = 0;; ++attempt) {
            // Attempt 0 is the first send. With maxRetries 10 there are eleven sends before giving
            // up.
            if (attempt > timing_.maxRetries)
                return Fail(TransferStatus::TooManyRetries, "too many retries");
            // Only resends count as retries.
            if (attempt > 0)
                ++progress_.retries;
            // Answers to an earlier copy (a repeated C, the ACK of a
            // duplicate) must not count for this one.
            line_.Purge(0);
            if (line_.CancelRequested())
                return Ended(ProtocolLine::Cancelled);
            if (!line_.Write(block.data(), static_cast<int>(block.size())))
                return Ended(ProtocolLine::Lost);
            // For a start block, a C in reply counts as a NAK.
            const int reply = WaitReply(startBlock);
            if (reply == code::ACK)
                return true;
            if (reply == code::CAN)
                return Fail(TransferStatus::PeerCancelled, "the receiver cancelled");
            // A NAK or a time-out falls through to send again.
            if (reply < 0 && reply != ProtocolLine::TimedOut)
                return Ended(reply);
        }
    }

    bool SendEot()
    {
        // Time-outs are counted across attempts, and a NAK between them does not reset the count.
        int silent = 0;
        for (int attempt = 0;; ++attempt) {
            if (attempt > timing_.maxRetries)
                return Fail(TransferStatus::TooManyRetries, "the receiver did not take the end of the file");
            const uint8_t eot = code::EOT;
            if (!line_.Write(&eot, 1))
                return Ended(ProtocolLine::Lost);
            const int reply = WaitReply(false, timing_.endWaitMs);
            if (reply == code::ACK)
                return true;
            if (reply == code::CAN)
                return Fail(TransferStatus::PeerCancelled, "the receiver cancelled");
            // Every block was acknowledged; a receiver that leaves at once
            // may take its last ACK with it (it flushes its line on the way
            // out). Two silent waits count as taken.
            if (reply == ProtocolLine::TimedOut && ++silent >= 2)
                return true;
            if (reply < 0 && reply != ProtocolLine::TimedOut)
                return Ended(reply);
        }
    }

    bool SendFileData(const SendFile& file, SendProtocol protocol)
    {
        std::ifstream in(file.path, std::ios::binary);
        if (!in)
            return Fail(TransferStatus::FileError, "cannot read " + file.path);
        std::error_code ec;
        // A size error leaves the total unknown; the data is still sent.
        const auto size = static_cast<int64_t>(std::filesystem::file_size(file.path, ec));
        progress_.fileName = file.name;
        progress_.done = 0;
        progress_.total = ec ? -1 : size;
        control_.Report(progress_);
        // 1K blocks need a CRC: a receiver that asked for checksums gets
        // 128-byte blocks.
        const bool large = protocol != SendProtocol::XModem && crc_;
        uint8_t number = 1;
        bool first = true;
        std::vector<uint8_t> data;
        for (;;) {
            // With an unknown total, left is treated as 1024, so 1K blocks are used throughout.
            const int64_t left = progress_.total >= 0 ? progress_.total - progress_.done : LargeBlock;
            // A 1K block is used when at least 896 bytes remain. Example: 1000 bytes go in one
            // 1024-byte block with 24 SUBs; 500 bytes go as four 128-byte blocks, the last holding
            // 116 bytes.
            const int size = large && left >= LargeBlock - SmallBlock ? LargeBlock : SmallBlock;
            // Pre-filled with SUB, so a short read leaves SUB padding.
            data.assign(static_cast<size_t>(size), code::SUB);
            in.read(reinterpret_cast<char*>(data.data()), size);
            const auto got = in.gcount();
            // Nothing is left when the file is empty or its size is a multiple of the block; EOT
            // follows directly.
            if (got <= 0)
                break;
            if (!SendBlock(BuildBlock(number, data, crc_), first))
                return false;
            // uint8_t wraps from 255 to 0.
            ++number;
            first = false;
            progress_.done += got;
            control_.Report(progress_);
            // A short read means the end of the file was reached.
            if (got < size)
                break;
        }
        if (!SendEot())
            return false;
        result_.bytes += progress_.done;
        ++result_.files;
        result_.fileName = file.name;
        return true;
    }

    bool SendHeader(const SendFile* file)
    {
        std::vector<uint8_t> header;
        if (file) {
            std::error_code ec;
            const auto size = static_cast<int64_t>(std::filesystem::file_size(file->path, ec));
            if (ec)
                return Fail(TransferStatus::FileError, "cannot read " + file->path);
            const auto written = std::filesystem::last_write_time(file->path, ec);
            // The file time in seconds since the epoch, converted through file_clock::to_sys; on
            // error it is 0.
            const auto mtime = ec ? 0
                                  : std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::file_clock::to_sys(written).time_since_epoch())
                                        .count();
            header = BuildHeader(file->name, size, mtime);
        } else {
            header = BuildHeader({}, 0, 0);
        }
        // Block 0 is a start block: a C in reply has it sent again.
        return SendBlock(BuildBlock(0, header, crc_), true);
    }

    // The empty block 0. Every file was acknowledged already, and some
    // receivers leave without answering it: silence counts as taken, a NAK
    // has it sent again.
    void SendBatchEnd()
    {
        const std::vector<uint8_t> block = BuildBlock(0, BuildHeader({}, 0, 0), crc_);
        // Sent at most maxRetries + 1 times; only a NAK, or a C that WaitReply turns into one,
        // repeats it. A failed write ends quietly and leaves result_ as it was.
        for (int attempt = 0; attempt <= timing_.maxRetries; ++attempt) {
            line_.Purge(0);
            if (!line_.Write(block.data(), static_cast<int>(block.size())))
                return;
            const int reply = WaitReply(true, timing_.endWaitMs);
            if (reply != code::NAK)
                return;
        }
    }

    TransferResult Run(SendProtocol protocol, const std::vector<SendFile>& files)
    {
        if (files.empty()) {
            Fail(TransferStatus::FileError, "no file");
            return result_;
        }
        // XMODEM sends only the first file; any others are ignored.
        if (protocol != SendProtocol::YModem) {
            if (WaitStart())
                SendFileData(files.front(), protocol);
            return result_;
        }
        for (const SendFile& file : files) {
            // The receiver asks with C before block 0 and again before the data.
            if (!WaitStart() || !SendHeader(&file) || !WaitStart() || !SendFileData(file, protocol))
                return result_;
        }
        // The receiver asks once more before the closing block 0.
        if (WaitStart())
            SendBatchEnd();
        return result_;
    }

private:
    // The receiver's answer to a block: ACK, NAK, CAN (two in a row), or a
    // C while it still waits for the first block, or an Outcome.
    int WaitReply(bool startBlock, int waitMs = -1)
    {
        for (;;) {
            const int c = line_.ReadByte(waitMs < 0 ? timing_.replyWaitMs : waitMs);
            // Outcomes, ACK and NAK return. Any other byte is skipped, and the next read waits the
            // full time again.
            if (c < 0 || c == code::ACK || c == code::NAK)
                return c;
            if (c == code::CRC && startBlock)
                return code::NAK;
            // A single CAN is dropped as noise.
            if (c == code::CAN && line_.SecondCan(timing_.byteWaitMs))
                return code::CAN;
        }
    }

    bool Ended(int outcome)
    {
        if (outcome == ProtocolLine::Cancelled) {
            line_.SendCancel();
            return Fail(TransferStatus::Cancelled, "cancelled");
        }
        if (outcome == ProtocolLine::Lost)
            return Fail(TransferStatus::LineLost, "the line went away");
        // Any other Outcome here is a time-out.
        return Fail(TransferStatus::TimedOut, "the receiver stopped answering");
    }

    bool Fail(TransferStatus status, const std::string& message)
    {
        result_.status = status;
        result_.message = message;
        // The file in progress, if any, is named in the result.
        if (!progress_.fileName.empty())
            result_.fileName = progress_.fileName;
        return false;
    }

    ProtocolLine line_;
    TransferControl& control_;
    const ProtocolTiming& timing_;
    TransferProgress progress_;
    TransferResult result_;
    bool crc_ = true;
};

} // namespace

TransferResult SendXModem(TransferChannel& channel, SendProtocol protocol, const std::vector<SendFile>& files,
                          TransferControl& control, const ProtocolTiming& timing)
{
    return Sender(channel, control, timing).Run(protocol, files);
}

} // namespace velmora::lorvex::transfer
