// The transfer channel over the port's engine, used by a transfer's worker
// thread while the port session has lent it the engine.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

namespace velmora::serial {
class CRS232;
}

namespace velmora::lorvex::transfer {

class EngineChannel : public TransferChannel {
public:
    explicit EngineChannel(serial::CRS232& engine) : engine_(engine) {}

    int Read(uint8_t* buffer, int max, int timeoutMs) override;
    // Feeds the engine's transmit ring only as it has room: nothing is ever
    // dropped, however long the data.
    bool Write(const uint8_t* data, int length) override;
    void Drain() override;
    void Pause(int ms) override;

private:
    serial::CRS232& engine_;
};

} // namespace velmora::lorvex::transfer
