/*
 * Implements the transfer channel on a CRS232 engine by polling its queues and sleeping in short
 * steps. Read, Write and Drain stop with -1, false or a return once the device is lost or the port
 * is closed. Pause only sleeps.
 */
#include "terminal/transfer/core/EngineChannel.h"

#include "common/serial/CRS232.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora::lorvex::transfer {

int EngineChannel::Read(uint8_t* buffer, int max, int timeoutMs)
{
    if (max <= 0)
        return 0;
    if (engine_.DeviceLost() || !engine_.IsOpen())
        return -1;
    // Wait for the first byte, then take whatever else is there already.
    int n = engine_.InQueueCount() > 0 ? 0 : engine_.ReadBytes(buffer, 1, static_cast<unsigned>(std::max(timeoutMs, 0)));
    // No byte came: 0 for a timeout, or -1 if the device was lost while waiting.
    if (n == 0 && engine_.InQueueCount() <= 0)
        return engine_.DeviceLost() ? -1 : 0;
    if (n < max)
        n += engine_.Read(buffer + n, static_cast<unsigned>(max - n));
    return n;
}

bool EngineChannel::Write(const uint8_t* data, int length)
{
    while (length > 0) {
        if (engine_.DeviceLost() || !engine_.IsOpen())
            return false;
        const int room = serial::CRS232::RingSize - engine_.OutQueueCount();
        // With the ring full, the write sleeps 2 ms and retries, so it blocks until there is room
        // or the port goes.
        if (room <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const int now = std::min(room, length);
        // A failed engine write ends with false; earlier chunks have already been queued.
        if (!engine_.Write(data, now))
            return false;
        data += now;
        length -= now;
    }
    return true;
}

void EngineChannel::Drain()
{
    // Polls every millisecond until the transmit queue is empty.
    while (engine_.OutQueueCount() > 0 && !engine_.DeviceLost() && engine_.IsOpen())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void EngineChannel::Pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace velmora::lorvex::transfer
