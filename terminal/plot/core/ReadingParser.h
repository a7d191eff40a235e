// Readings in received text: a line is split into fields, each field that is
// a number becomes a value of a series. `label:value` and `label=value` name
// the series; a bare number is a series by its place among the bare numbers.
// Gauge-style readings ("+012.345 mm", "-0.0021IN") keep their number and
// drop the unit; a decimal comma ("12,5") is read as such where no field
// holds a second comma and the line has no decimal point. A line with no
// number, or with a field that starts as a number and then turns to
// rubbish (a garbled line), gives no values: the caller counts it.
#pragma once

#include "common/serial/ArrivalTime.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::lorvex::plot {

struct Reading {
    std::string series;  // the label, or "1", "2"... for bare numbers
    double value = 0;
};

// The readings of one line (without its line end); empty when the line has
// none or is garbled.
std::vector<Reading> ParseReadingLine(std::string_view line);

// Cuts the received stream into lines at CR and LF, wherever the polls cut
// it, and gives each line with the arrival time of its first byte. Empty
// lines (the LF of a CR LF) are not lines.
class ReadingLineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line, const serial::ArrivalTime& time)>;

    explicit ReadingLineSplitter(LineHandler handler) : handler_(std::move(handler)) {}

    // `atLineStart` false: the stream was joined in the middle of a line,
    // whose rest is dropped (it would be read as a wrong number).
    void Reset(bool atLineStart);
    void Feed(const char* bytes, int count, const serial::ArrivalMarks& marks);

    // A longer "line" is no reading: it is dropped and counted.
    static constexpr size_t MaxLine = 4096;
    long OverlongLines() const { return overlong_; }

private:
    LineHandler handler_;
    std::string line_;
    serial::ArrivalTime lineTime_;
    bool skipToLineEnd_ = false;
    bool overflowing_ = false;
    long overlong_ = 0;
};

} // namespace velmora::lorvex::plot
