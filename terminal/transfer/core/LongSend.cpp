/*
 * Decides whether text goes out by a plain write or through a queued raw transfer. Take accepts
 * text when a transfer runs or waits, when pacing is asked for, or when the text is over
 * DirectLimit. Accepted bytes collect in pending_. Each time the job finishes, StartNext sends
 * everything pending as one raw transfer with the latest pacing.
 */
#include "terminal/transfer/core/LongSend.h"

#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/TransferJob.h"

#include <sstream>

namespace velmora::lorvex::transfer {

LongSend::LongSend(CPortSession& session, QObject* parent)
    : QObject(parent), session_(session), job_(std::make_unique<TransferJob>(session))
{
    connect(job_.get(), &TransferJob::Finished, this, [this] { StartNext(); });
}

LongSend::~LongSend() = default;

bool LongSend::Busy() const
{
    return job_->IsRunning() || !pending_.isEmpty();
}

bool LongSend::Take(const QByteArray& bytes, const RawPacing& pacing)
{
    // Short, unpaced text with nothing queued is left to the plain write.
    if (!Busy() && !pacing.Paced() && bytes.size() <= DirectLimit)
        return false;
    if (!session_.IsOpen())
        return false;
    pending_ += bytes;
    // The latest pacing applies to all the pending text.
    pacing_ = pacing;
    if (!job_->IsRunning())
        StartNext();
    return true;
}

void LongSend::StartNext()
{
    if (pending_.isEmpty() || !session_.IsOpen()) {
        pending_.clear();
        return;
    }
    // The copy is captured by value, so the worker owns its text while pending_ fills again.
    const std::string text = pending_.toStdString();
    pending_.clear();
    const RawPacing pacing = pacing_;
    if (!job_->Start([text, pacing](TransferChannel& channel, TransferControl& control) {
            std::istringstream source(text);
            return SendRaw(channel, source, static_cast<int64_t>(text.size()), "text", pacing, control);
        }, false))
        pending_.clear();
}

} // namespace velmora::lorvex::transfer
