// The arrival time of each line on the communications screen, kept beside
// the line store (one stamp per shown line, not per byte): the moment the
// line's first byte arrived, or was sent. The screen's margin, "Copy with
// Timestamps" and the quiet-time line break use it; the text itself never
// holds a stamp.
#pragma once

#include "common/serial/ArrivalTime.h"
#include "terminal/capture/CaptureStamps.h"
#include "terminal/core/CScreenLines.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace velmora::lorvex::capture {

struct LineStamp {
    serial::ArrivalTime time;
    bool sent = false;
    bool set = false;
};

class ScreenStamps {
public:
    void Clear();
    // Notes an append of `count` bytes (low 8 bits of `chars`) that `lines`
    // took after its last line was `lastBefore`: a line gets its stamp when
    // its first character comes, from `marks` (offsets in these bytes) or,
    // without marks, the time now. `afterBreak`: the renderer's state
    // before the bytes (a carriage return last), as it tells line breaks.
    void Appended(const CScreenLines& lines, long long lastBefore, const uint16_t* chars, int count, int afterBreak,
                  bool sent, const serial::ArrivalMarks* marks);
    // The stamp of the shown line that starts at piece `first` (nullptr:
    // none yet, or not held).
    const LineStamp* At(long long first) const;
    // The stamp of the nearest stamped line before `first` (zero: none).
    serial::ArrivalTime PreviousOf(long long first) const;
    // The text between two places as shown, each line (or its selected
    // part) after its stamp and a blank; lines without a stamp get blanks.
    QString TextWithStamps(const CScreenLines& lines, CScreenLines::Pos from, CScreenLines::Pos to,
                           StampFormatter& formatter) const;

    // Where the bytes of a read go onto new lines when no byte came for
    // more than `quietMs`: offsets (rising, above 0) of the first byte after
    // each such gap; `last` is the arrival of the byte before these (zero:
    // none), the first byte counts a gap from it too (offset 0 then).
    static std::vector<int> QuietBreaks(const serial::ArrivalMarks& marks, int count, const serial::ArrivalTime& last,
                                        int quietMs);

private:
    // Entries for `lines`' ids, the dropped ones gone.
    void Follow(const CScreenLines& lines);
    LineStamp* Entry(long long id);

    std::deque<LineStamp> stamps_;
    long long base_ = 0;  // id of stamps_.front()
};

} // namespace velmora::lorvex::capture
