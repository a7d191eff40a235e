// Appends blocks to one capture file on a worker thread of its own, in the
// order they were given. A block that comes after a quiet spell is written
// at once; while blocks keep coming, those of WriteEveryMs go in one write
// (a write call costs far more than its bytes), so a killed program loses
// at most that much. The caller's thread only queues, and wakes the worker
// only when it waits for work: a slow or hung disk never holds it. A failed write stops the
// writer and reports a message naming the file and the cause (Failed is
// emitted on the worker thread; connect with a queued or auto connection).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora::lorvex::capture {

class CaptureWriter : public QObject {
    Q_OBJECT
public:
    // More than this waiting for a disk that does not take it stops the
    // capture instead of eating the memory.
    static constexpr qint64 MaxQueuedBytes = 256LL * 1024 * 1024;
    static constexpr int WriteEveryMs = 200;
    // So much waiting is written without waiting for the time.
    static constexpr qint64 BatchBytes = 1024 * 1024;

    explicit CaptureWriter(QObject* parent = nullptr);
    ~CaptureWriter() override;

    // Opens `path` (created when missing, emptied unless `append`) and
    // starts the worker. False with `error` set when it cannot be opened.
    bool Open(const QString& path, bool append, QString* error);
    // Queues bytes; nothing after a failure or Close.
    void Append(const QByteArray& bytes);
    // Writes what is queued, then closes the file and ends the worker.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }
    // Bytes in the file: what it held when opened for appending and what
    // the worker wrote since.
    qint64 Size() const { return size_.load(); }
    bool HasFailed() const { return failed_.load(); }

signals:
    void Failed(const QString& message);

private:
    void Run();
    void Fail(const QString& cause);

    QString path_;
    int fd_ = -1;
    std::thread worker_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    qint64 queued_ = 0;
    bool closing_ = false;
    bool idle_ = false;  // the worker waits for blocks
    std::atomic<bool> failed_{false};
    std::atomic<qint64> size_{0};
};

} // namespace velmora::lorvex::capture
