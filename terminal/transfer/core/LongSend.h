// Text from the local commands window and the user commands that is too
// long for one write into the engine's transmit ring, or that is to be
// paced: it goes out through a raw transfer, queued in order, so nothing is
// ever dropped.
#pragma once

#include "terminal/transfer/core/RawSender.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace velmora::lorvex {
class CPortSession;
}

namespace velmora::lorvex::transfer {

class TransferJob;

class LongSend : public QObject {
    Q_OBJECT
public:
    // Longer texts than this go through a transfer even without pacing.
    static constexpr int DirectLimit = 4096;

    explicit LongSend(CPortSession& session, QObject* parent = nullptr);
    ~LongSend() override;

    // True when `bytes` was taken (queued behind earlier long sends); false
    // when a plain write will do.
    bool Take(const QByteArray& bytes, const RawPacing& pacing);
    bool Busy() const;

private:
    void StartNext();

    CPortSession& session_;
    std::unique_ptr<TransferJob> job_;
    QByteArray pending_;
    RawPacing pacing_;
};

} // namespace velmora::lorvex::transfer
