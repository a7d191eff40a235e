/*
 * Streams captured bytes to one file through a single worker thread. Open resets the state, opens
 * the file and starts Run. Append queues blocks under lock_ and wakes the worker only when it is
 * idle or BatchBytes are waiting. Run joins all queued blocks into one write, at most one write
 * per WriteEveryMs while data keeps coming. Close sets closing_ and joins the worker once it has
 * drained the queue.
 */
#include "terminal/capture/CaptureWriter.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::lorvex::capture {

CaptureWriter::CaptureWriter(QObject* parent) : QObject(parent) {}

CaptureWriter::~CaptureWriter()
{
    Close();
}

bool CaptureWriter::Open(const QString& path, bool append, QString* error)
{
    // Ends any earlier capture first, so its worker is joined before fd_ and the queue are reused.
    Close();
    path_ = path;
    failed_ = false;
    closing_ = false;
    queue_.clear();
    queued_ = 0;
    const QByteArray native = QFile::encodeName(path);
    // Opened without waiting (a pipe nobody reads would hold the caller
    // here); the writes then wait, on the worker.
    fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC), 0644);
    // Clearing O_NONBLOCK again makes the worker's writes wait instead of failing with EAGAIN.
    if (fd_ >= 0)
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (fd_ < 0) {
        if (error)
            *error = QStringLiteral("Unable to open the capture file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // A new or truncated file starts at 0 and an appended one at its length; a pipe or device also
    // starts at 0.
    size_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<qint64>(st.st_size) : 0;
    worker_ = std::thread(&CaptureWriter::Run, this);
    return true;
}

void CaptureWriter::Append(const QByteArray& bytes)
{
    if (fd_ < 0 || bytes.isEmpty() || failed_)
        return;
    {
        std::lock_guard lock(lock_);
        if (closing_)
            return;
        // Example: 255 MiB waiting plus a 2 MiB block passes the limit. With both closing_ and
        // failed_ set, Run returns without writing once the notify below wakes it.
        if (queued_ + bytes.size() > MaxQueuedBytes) {
            // The disk has not taken anything for a long time: give up
            // rather than hold the whole stream in memory.
            closing_ = true;
            failed_ = true;
            emit Failed(QStringLiteral("Capture to %1 stopped: the disk does not take the data.").arg(path_));
        } else {
            queue_.push_back(bytes);
            queued_ += bytes.size();
            if (!idle_ && queued_ < BatchBytes)
                return;  // the worker takes it with its next write
        }
    }
    wake_.notify_one();
}

void CaptureWriter::Close()
{
    if (fd_ < 0)
        return;
    {
        std::lock_guard lock(lock_);
        closing_ = true;
    }
    wake_.notify_one();
    // Joined before ::close so that no write runs on a closed or reused descriptor.
    if (worker_.joinable())
        worker_.join();
    ::close(fd_);
    fd_ = -1;
}

void CaptureWriter::Fail(const QString& cause)
{
    failed_ = true;
    emit Failed(QStringLiteral("Capture to %1 stopped: %2").arg(path_, cause));
}

void CaptureWriter::Run()
{
    auto due = std::chrono::steady_clock::now();
    for (;;) {
        QByteArray block;
        {
            std::unique_lock lock(lock_);
            idle_ = true;
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            idle_ = false;
            // Blocks that come until the next write is due join it.
            wake_.wait_until(lock, due, [this] { return closing_ || queued_ >= BatchBytes; });
            if (queue_.empty() || failed_)
                return;  // closing, and everything was written
            block = std::move(queue_.front());
            queue_.pop_front();
            for (const QByteArray& more : queue_)
                block += more;
            queue_.clear();
            queued_ = 0;
        }
        // The time counts from the start of this write. A block that follows a quiet spell longer
        // than WriteEveryMs finds due already passed and goes out at once.
        due = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteEveryMs);
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t n = ::write(fd_, block.constData() + done, static_cast<size_t>(block.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so it is reported as ENOSPC.
            if (n <= 0) {
                Fail(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
                return;
            }
            done += n;
            size_ += n;
        }
    }
}

} // namespace velmora::lorvex::capture
