// The stamp kinds a capture and the screen's margin show, and the one
// formatter that writes every one of them. Stamps are taken from arrival
// times (the moment the engine's reader took the bytes), never the poll's.
#pragma once

#include "common/serial/ArrivalTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora::lorvex::capture {

enum class StampFormat {
    TimeOfDay,      // 14:05:09.123
    SinceOpen,      // +12.345 (seconds since the port opened)
    SincePrevious,  // +0.005 (seconds since the previous line's stamp)
    Iso8601,        // 2026-12-13T14:05:09.123+01:00
    EpochMicros,    // 1765634709.123456
};

// The names the dialogs and menus list, in the order of StampFormat.
QStringList StampFormatNames();
// The profile word of a format and back (unknown words give TimeOfDay).
QString StampFormatKey(StampFormat format);
StampFormat StampFormatFromKey(const QString& key);

// Formats stamps; keeps the text of the current second so a stream of
// thousands of lines a second costs no time-zone lookup per line.
class StampFormatter {
public:
    explicit StampFormatter(StampFormat format = StampFormat::TimeOfDay) : format_(format) {}
    StampFormat Format() const { return format_; }
    void SetFormat(StampFormat format) { format_ = format; }
    // The moment "since the port opened" counts from.
    void SetOpened(const serial::ArrivalTime& opened) { opened_ = opened; }
    // The stamp of `time`, for a line that follows one stamped `previous`
    // (a zero time: no line before).
    QByteArray Format(const serial::ArrivalTime& time, const serial::ArrivalTime& previous);
    // The same stamp, appended to `out`.
    void AppendTo(QByteArray& out, const serial::ArrivalTime& time, const serial::ArrivalTime& previous);

private:
    const QByteArray& LocalSecond(int64_t wallSeconds, bool withDate);

    StampFormat format_;
    serial::ArrivalTime opened_;
    int64_t cachedSecond_ = INT64_MIN;
    bool cachedWithDate_ = false;
    QByteArray cachedText_;
};

} // namespace velmora::lorvex::capture
