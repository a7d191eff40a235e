// The print header's date and time texts: "3-7-2025" and "2:03:09 PM",
// month first, a 12-hour clock, no leading zero on the month, day or hour.
// A missing time (-1) gives placeholders instead of a made-up date.
#pragma once

#include <QString>

#include <ctime>

namespace velmora::lorvex {

class CDateTimeControl {
public:
    static constexpr std::time_t NoTime = -1;

    virtual ~CDateTimeControl() = default;

    // "m-d-yyyy" in local time; "??-??-??" without a time.
    const QString& FormatDate(std::time_t time);
    // "h:mm:ss AM" / "h:mm:ss PM" in local time (hour 0 shows as 12);
    // "??:??:?? AM" without a time.
    const QString& FormatTime(std::time_t time);

    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace velmora::lorvex
