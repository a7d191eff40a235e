// Runs one transfer on a worker thread with the port session's engine: the
// session lends the engine for the transfer (its poll shows nothing meanwhile)
// and takes it back afterwards; the port stays open. Progress and the result
// come back to the owner's thread as signals; the GUI thread never waits on
// the line.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <thread>

namespace velmora::lorvex {
class CPortSession;
}

namespace velmora::lorvex::transfer {

class TransferJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<TransferResult(TransferChannel&, TransferControl&)>;

    explicit TransferJob(CPortSession& session, QObject* parent = nullptr);
    // Cancels a running transfer and waits for its thread.
    ~TransferJob() override;

    // Borrows the engine and starts `work`; false when the port is closed or
    // busy with another transfer. With `discardAfter`, what the far end
    // still sends right after (repeated CANs, a last C) is thrown away: it is
    // protocol, not text for the screen. A raw send keeps every answer.
    bool Start(Work work, bool discardAfter = true);
    // Asks the transfer to stop: the protocols send their cancel, raw stops.
    void Cancel() { control_.cancel = true; }
    bool IsRunning() const { return running_; }

signals:
    // The latest progress (several reports between two events come as one).
    void Progress(const velmora::lorvex::transfer::TransferProgress& progress);
    void Finished(const velmora::lorvex::transfer::TransferResult& result);

private:
    void DeliverProgress();
    void Finish(const TransferResult& result);

    CPortSession& session_;
    TransferControl control_;
    std::thread worker_;
    bool running_ = false;
    std::mutex progressLock_;
    TransferProgress latest_;
    bool progressPosted_ = false;
};

} // namespace velmora::lorvex::transfer
