// When received bytes arrived: the moment the engine's reader took them
// from the device, on the monotonic clock (for differences) and the wall
// clock (for the time of day), both in nanoseconds.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::serial {

struct ArrivalTime {
    int64_t steadyNs = 0;  // std::chrono::steady_clock since its epoch
    int64_t wallNs = 0;    // std::chrono::system_clock since 1970

    friend bool operator==(const ArrivalTime&, const ArrivalTime&) = default;
};

// The bytes of a read from `offset` on (up to the next mark) arrived at
// `time`. A read's marks start at offset 0 and rise.
struct ArrivalMark {
    int offset = 0;
    ArrivalTime time;
};

using ArrivalMarks = std::vector<ArrivalMark>;

// The time of the byte at `offset` of a read with `marks`.
inline ArrivalTime ArrivalOf(const ArrivalMarks& marks, int offset)
{
    ArrivalTime t;
    for (const ArrivalMark& m : marks) {
        if (m.offset > offset)
            break;
        t = m.time;
    }
    return t;
}

ArrivalTime ArrivalNow();

} // namespace velmora::serial
