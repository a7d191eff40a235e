/*
 * Hands one transfer to a worker thread. Start borrows the session's engine, wraps it in an
 * EngineChannel and runs the work. The worker posts Finish back to the job's thread, which joins
 * the thread, returns the engine and emits Finished. Progress reports are merged under
 * progressLock_: only the first report since the last delivery posts DeliverProgress, which emits
 * whatever is latest by then.
 */
#include "terminal/transfer/core/TransferJob.h"

#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/EngineChannel.h"

#include "common/serial/CRS232.h"

namespace velmora::lorvex::transfer {

TransferJob::TransferJob(CPortSession& session, QObject* parent) : QObject(parent), session_(session) {}

TransferJob::~TransferJob()
{
    // The cancel is set before the join, so that running work can see it and return.
    control_.cancel = true;
    if (worker_.joinable())
        worker_.join();
    if (running_)
        session_.ReturnEngine();
}

bool TransferJob::Start(Work work, bool discardAfter)
{
    if (running_)
        return false;
    serial::CRS232* engine = session_.LendEngine();
    if (!engine)
        return false;
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    control_.cancel = false;
    control_.progress = [this](const TransferProgress& progress) {
        std::lock_guard lock(progressLock_);
        latest_ = progress;
        if (!progressPosted_) {
            progressPosted_ = true;
            QMetaObject::invokeMethod(this, &TransferJob::DeliverProgress, Qt::QueuedConnection);
        }
    };
    worker_ = std::thread([this, engine, discardAfter, work = std::move(work)] {
        EngineChannel channel(*engine);
        const TransferResult result = work(channel, control_);
        if (discardAfter)
            engine->DiscardInput(300, 2000);
        QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
    return true;
}

void TransferJob::DeliverProgress()
{
    TransferProgress progress;
    {
        std::lock_guard lock(progressLock_);
        progress = latest_;
        // Cleared under the lock, so a report that comes after this copy posts a fresh delivery
        // rather than being lost.
        progressPosted_ = false;
    }
    emit Progress(progress);
}

void TransferJob::Finish(const TransferResult& result)
{
    // The worker posts Finish as its last step, so this join returns promptly.
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    session_.ReturnEngine();
    emit Finished(result);
}

} // namespace velmora::lorvex::transfer
