#include "terminal/core/CDateTimeControl.h"

namespace velmora::lorvex {

namespace {

bool LocalTime(std::time_t time, std::tm& out)
{
    return time != CDateTimeControl::NoTime && localtime_r(&time, &out) != nullptr;
}

} // namespace

const QString& CDateTimeControl::FormatDate(std::time_t time)
{
    std::tm t {};
    if (!LocalTime(time, t)) {
        // Written so that no "??-" reads as a trigraph.
        text_ = QStringLiteral("?" "?-?" "?-?" "?");
        return text_;
    }
    text_ = QStringLiteral("%1-%2-%3").arg(t.tm_mon + 1).arg(t.tm_mday).arg(t.tm_year + 1900);
    return text_;
}

const QString& CDateTimeControl::FormatTime(std::time_t time)
{
    std::tm t {};
    if (!LocalTime(time, t)) {
        text_ = QStringLiteral("?" "?:?" "?:?" "? AM");
        return text_;
    }
    int hour = t.tm_hour % 12;
    if (hour == 0)
        hour = 12;
    text_ = QStringLiteral("%1:%2:%3 %4")
                .arg(hour)
                .arg(t.tm_min, 2, 10, QLatin1Char('0'))
                .arg(t.tm_sec, 2, 10, QLatin1Char('0'))
                .arg(t.tm_hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    return text_;
}

} // namespace velmora::lorvex
