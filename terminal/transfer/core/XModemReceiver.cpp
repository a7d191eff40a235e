/*
 * Implements the receiving side of XMODEM and YMODEM in one Receiver class. RunXModem opens the
 * target and receives blocks from 1 until EOT. RunYModem loops: it receives block 0, parses it,
 * opens a free path in the folder, acknowledges, then receives the data blocks, until an empty
 * block 0 ends the batch. Each file is a QSaveFile that Commit renames into place and Fail
 * discards. Every error records a status and message in result_ and yields Got::Failed, on which
 * every caller returns result_.
 */
#include "terminal/transfer/core/XModemReceiver.h"

#include "terminal/transfer/core/ProtocolLine.h"
#include "terminal/transfer/core/XModemBlock.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::lorvex::transfer {

namespace {

class Receiver {
public:
    Receiver(TransferChannel& channel, TransferControl& control, const ProtocolTiming& timing, bool crc)
        : line_(channel, control), control_(control), timing_(timing), crc_(crc)
    {
    }

    TransferResult RunXModem(const std::string& path)
    {
        // XMODEM gives no size, so every block is stored whole, padding included.
        if (!OpenFile(QString::fromStdString(path), QFileInfo(QString::fromStdString(path)).fileName().toStdString(), std::nullopt))
            return result_;
        // result_ is returned either way; on failure its status and message are already set.
        if (ReceiveBlocks(1, true) == Got::Eot && Commit())
            return result_;
        return result_;
    }

    TransferResult RunYModem(const std::string& folder)
    {
        const QDir dir(QString::fromStdString(folder));
        for (;;) {
            header_.clear();
            const Got got = ReceiveBlocks(0, true);
            if (got != Got::Header)
                return result_;
            const std::optional<FileHeader> header = ParseHeader(header_);
            if (!header) {
                Ack();  // the empty block 0: the batch is over
                return result_;
            }
            const std::string name = SafeFileName(header->name);
            // FreePath never overwrites: a taken name gets a number appended.
            if (!OpenFile(FreePath(dir, QString::fromStdString(name)), name, header->size))
                return result_;
            // Block 0 is acknowledged only after the file opened. If it could not be opened,
            // OpenFile's Abort has sent CANs instead.
            Ack();
            // Starting again sends a fresh C or NAK to ask for block 1 after block 0's ACK.
            if (ReceiveBlocks(1, true) != Got::Eot || !Commit())
                return result_;
        }
    }

private:
    enum class Got { Eot, Header, Failed };

    void Ack() { line_.WriteByte(code::ACK); }

    // Receives numbered blocks from `first` on until EOT (data blocks) or
    // the first valid block 0 (kept in header_, not yet acknowledged).
    Got ReceiveBlocks(uint8_t first, bool starting)
    {
        // Block numbers wrap from 255 to 0: only the header phase wants block 0.
        const bool header = first == 0;
        uint8_t expected = first;
        int errors = 0;
        bool started = false;
        int startWaited = 0;
        std::vector<uint8_t> data;
        // Ask for the first block: C for CRCs, NAK for checksums.
        const uint8_t ask = crc_ ? code::CRC : code::NAK;
        if (starting && !line_.WriteByte(ask))
            return Lost();
        for (;;) {
            // errors counts failures in a row and is reset by each good block. With maxRetries 10,
            // the eleventh failure in a row ends the transfer.
            if (errors > timing_.maxRetries)
                return Abort(TransferStatus::TooManyRetries, "too many retries");
            // Until the first block arrives, reads wait only startIntervalMs, so a time-out
            // doubles as the period for asking again.
            const int wait = started ? timing_.replyWaitMs : timing_.startIntervalMs;
            const int c = line_.ReadByte(wait);
            if (c == ProtocolLine::TimedOut) {
                if (!started) {
                    // The first block may be long in coming (a person is
                    // starting the sender): ask again until the first wait
                    // is over, without counting retries.
                    startWaited += wait;
                    // With the defaults of 3000 and 60000, the twentieth time-out ends the wait.
                    if (startWaited >= timing_.firstWaitMs)
                        return Abort(TransferStatus::TimedOut, "the sender did not start");
                    if (!line_.WriteByte(ask))
                        return Lost();
                    continue;
                }
                ++errors;
                ++progress_.retries;
                // A time-out in the middle of the transfer NAKs to ask the sender to repeat.
                line_.WriteByte(code::NAK);
                continue;
            }
            if (c == ProtocolLine::Cancelled)
                return Abort(TransferStatus::Cancelled, "cancelled");
            if (c == ProtocolLine::Lost)
                return Lost();
            if (c == code::CAN) {
                if (line_.SecondCan(timing_.byteWaitMs))
                    return Fail(TransferStatus::PeerCancelled, "the sender cancelled");
                // A single CAN is taken as noise.
                continue;
            }
            // During the header phase an EOT does not end anything.
            if (c == code::EOT && !header) {
                // An EOT counts only when the line stays quiet after it:
                // inside a damaged block it is just a data byte.
                const int next = line_.ReadByte(timing_.quietMs);
                if (next == ProtocolLine::TimedOut) {
                    Ack();
                    return Got::Eot;
                }
                if (next < 0)
                    return next == ProtocolLine::Cancelled ? Abort(TransferStatus::Cancelled, "cancelled") : Lost();
                // A byte followed, so the EOT was inside a damaged block: purge and NAK.
                Reject(errors);
                continue;
            }
            // Only between files of a batch, where the header phase is waiting.
            if (c == code::EOT && result_.files > 0) {
                Ack();  // the last file's EOT again: our ACK was lost
                continue;
            }
            if (c != code::SOH && c != code::STX)
                continue;  // noise between blocks
            started = true;
            const int size = c == code::STX ? LargeBlock : SmallBlock;
            // The number, its complement, the data and the trailer. Example: STX with CRC needs 2
            // + 1024 + 2 = 1028 bytes.
            const int rest = 2 + size + (crc_ ? 2 : 1);
            std::vector<uint8_t> block(static_cast<size_t>(rest));
            int have = 0;
            for (; have < rest; ++have) {
                const int b = line_.ReadByte(timing_.byteWaitMs);
                if (b < 0)
                    break;
                block[static_cast<size_t>(have)] = static_cast<uint8_t>(b);
            }
            if (have < rest) {
                // A short block caused by cancel ends the transfer; one caused by a time-out or
                // loss is only rejected.
                if (line_.CancelRequested())
                    return Abort(TransferStatus::Cancelled, "cancelled");
                Reject(errors);
                continue;
            }
            const uint8_t number = block[0];
            if (static_cast<uint8_t>(~number) != block[1] || !CheckBlock(&block[2], static_cast<size_t>(size), &block[2 + static_cast<size_t>(size)], crc_)) {
                Reject(errors);
                continue;
            }
            // expected - 1 wraps too: with 0 expected after 255 blocks, a repeat of 255 is a
            // duplicate.
            if (number == static_cast<uint8_t>(expected - 1) && !header) {
                Ack();  // a copy of the last block: its ACK was lost
                continue;
            }
            // Any other number is fatal, not a retry.
            if (number != expected)
                return Abort(TransferStatus::ProtocolError, "blocks out of sequence");
            errors = 0;
            if (header) {
                // Only the data is kept, without number or trailer. It is not acknowledged here;
                // RunYModem does that after opening the file.
                header_.assign(block.begin() + 2, block.begin() + 2 + size);
                return Got::Header;
            }
            if (!Store(&block[2], size))
                return Got::Failed;
            Ack();
            // uint8_t wraps from 255 to 0.
            ++expected;
        }
    }

    // A damaged block: wait for the rest of it to pass, then ask again.
    void Reject(int& errors)
    {
        ++errors;
        ++progress_.retries;
        line_.Purge(timing_.quietMs);
        line_.WriteByte(code::NAK);
    }

    bool Store(const uint8_t* data, int size)
    {
        int64_t keep = size;
        if (size_) {
            // This trims to block 0's size. Example: for a 1000-byte file in one 1024-byte block,
            // 1000 bytes are kept; any later block keeps 0 but is still acknowledged.
            keep = std::min<int64_t>(size, *size_ - progress_.done);
            if (keep < 0)
                keep = 0;
        }
        if (keep > 0 && file_->write(reinterpret_cast<const char*>(data), keep) != keep) {
            Abort(TransferStatus::FileError, "cannot write " + file_->fileName().toStdString());
            return false;
        }
        progress_.done += keep;
        control_.Report(progress_);
        return true;
    }

    bool OpenFile(const QString& path, const std::string& name, std::optional<int64_t> size)
    {
        // QSaveFile writes under a temporary name until commit.
        file_ = std::make_unique<QSaveFile>(path);
        size_ = size;
        progress_.fileName = name;
        progress_.done = 0;
        progress_.total = size ? *size : -1;
        if (!file_->open(QIODevice::WriteOnly)) {
            file_.reset();
            Abort(TransferStatus::FileError, "cannot write " + path.toStdString());
            return false;
        }
        control_.Report(progress_);
        return true;
    }

    bool Commit()
    {
        if (!file_->commit()) {
            file_.reset();
            Fail(TransferStatus::FileError, "cannot write " + progress_.fileName);
            return false;
        }
        // Reported by the path's own name, so a numbered name such as "data.bin.1" shows.
        result_.fileName = QFileInfo(file_->fileName()).fileName().toStdString();
        result_.bytes += progress_.done;
        ++result_.files;
        file_.reset();
        return true;
    }

    static QString FreePath(const QDir& dir, const QString& name)
    {
        QString path = dir.filePath(name);
        // Example: "data.bin" taken gives "data.bin.1", then "data.bin.2" and so on.
        for (int i = 1; QFileInfo::exists(path); ++i)
            path = dir.filePath(name + QLatin1Char('.') + QString::number(i));
        return path;
    }

    Got Lost() { return Fail(TransferStatus::LineLost, "the line went away"); }

    // Ends the transfer from this side: the sender hears CANs.
    Got Abort(TransferStatus status, const std::string& message)
    {
        // Abort is for failures this side decides; Fail alone is used when the sender cancelled or
        // the line is gone.
        line_.SendCancel();
        return Fail(status, message);
    }

    Got Fail(TransferStatus status, const std::string& message)
    {
        if (file_) {
            file_->cancelWriting();
            file_.reset();  // its temporary file goes with it
        }
        result_.status = status;
        result_.message = message;
        // The file in progress, if any, is named in the result.
        if (!progress_.fileName.empty())
            result_.fileName = progress_.fileName;
        return Got::Failed;
    }

    ProtocolLine line_;
    TransferControl& control_;
    const ProtocolTiming& timing_;
    bool crc_;
    TransferProgress progress_;
    TransferResult result_;
    std::unique_ptr<QSaveFile> file_;
    std::optional<int64_t> size_;
    std::vector<uint8_t> header_;
};

} // namespace

TransferResult ReceiveXModem(TransferChannel& channel, ReceiveProtocol protocol, const std::string& target,
                             TransferControl& control, const ProtocolTiming& timing)
{
    // Only XModemChecksum asks for checksums; XModemCrc and YModem ask with C.
    Receiver receiver(channel, control, timing, protocol != ReceiveProtocol::XModemChecksum);
    return protocol == ReceiveProtocol::YModem ? receiver.RunYModem(target) : receiver.RunXModem(target);
}

} // namespace velmora::lorvex::transfer
