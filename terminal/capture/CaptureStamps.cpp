/*
 * Formats arrival times as capture stamps and maps the stamp kinds to profile words. AppendTo
 * splits the wall time into whole seconds and a fraction that is never negative, then writes the
 * kind chosen by format_. The wall-clock kinds go through LocalSecond, which caches the local text
 * of one second; the two elapsed kinds use steady times and AppendSeconds. Digits and FloorDiv are
 * the arithmetic helpers behind both.
 */
#include "terminal/capture/CaptureStamps.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

namespace velmora::lorvex::capture {

namespace {

constexpr int64_t NsPerSecond = 1'000'000'000;

// Same order as StampFormat, whose value indexes it in StampFormatKey; the loop bound 5 in
// StampFormatFromKey is its length.
const char* const Keys[] = { "time-of-day", "since-open", "since-previous", "iso-8601", "epoch" };

// `value` in decimal, at least `width` digits, written backwards from `end`;
// returns where the digits start.
char* Digits(char* end, uint64_t value, int width)
{
    // A do-while, so a value of 0 still gives one digit; e.g. value 5 with width 3 gives "005",
    // and value 1234 with width 1 gives "1234".
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
        --width;
    } while (value != 0 || width > 0);
    return end;
}

// "<whole>.<fraction>" of a count of `unitsPerSecond` units, e.g.
// "12.345" of 12345 milliseconds; signed with `sign`.
void AppendSeconds(QByteArray& out, int64_t units, int64_t unitsPerSecond, int decimals, bool sign)
{
    char text[48];
    char* const end = text + sizeof text;
    const uint64_t magnitude = static_cast<uint64_t>(units >= 0 ? units : -units);
    // E.g. units -12345, 1000 per second, 3 decimals and sign: fraction 345, whole 12, giving
    // "-12.345"; units 5 gives "+0.005".
    char* p = Digits(end, magnitude % static_cast<uint64_t>(unitsPerSecond), decimals);
    *--p = '.';
    p = Digits(p, magnitude / static_cast<uint64_t>(unitsPerSecond), 1);
    if (sign)
        *--p = units >= 0 ? '+' : '-';
    out.append(p, end - p);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // Rounds toward minus infinity: FloorDiv(-1, 1000000000) is -1, not 0, so the fraction
    // AppendTo derives stays in 0..999999999.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

QStringList StampFormatNames()
{
    return { QStringLiteral("Time of day"), QStringLiteral("Time since the port opened"),
             QStringLiteral("Time since the previous line"), QStringLiteral("ISO 8601 date and time"),
             QStringLiteral("Seconds since 1970") };
}

QString StampFormatKey(StampFormat format)
{
    return QString::fromLatin1(Keys[static_cast<int>(format)]);
}

StampFormat StampFormatFromKey(const QString& key)
{
    for (int i = 0; i < 5; ++i) {
        if (key == QLatin1String(Keys[i]))
            return static_cast<StampFormat>(i);
    }
    return StampFormat::TimeOfDay;
}

const QByteArray& StampFormatter::LocalSecond(int64_t wallSeconds, bool withDate)
{
    // A switch between the text with date and the text without it also replaces the cached text.
    if (wallSeconds != cachedSecond_ || withDate != cachedWithDate_) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(wallSeconds);
        if (withDate) {
            const int offset = local.offsetFromUtc();
            char zone[16];  // "+hh:mm"; room for any int the compiler cannot rule out
            // E.g. an offset of 3600 seconds gives "+01:00", and -12600 gives "-03:30".
            std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                          std::abs(offset) % 3600 / 60);
            // The milliseconds go between the seconds and the offset.
            cachedText_ = local.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\0' + zone;
        } else {
            cachedText_ = local.toString(QStringLiteral("hh:mm:ss")).toLatin1();
        }
        cachedSecond_ = wallSeconds;
        cachedWithDate_ = withDate;
    }
    return cachedText_;
}

QByteArray StampFormatter::Format(const serial::ArrivalTime& time, const serial::ArrivalTime& previous)
{
    QByteArray out;
    AppendTo(out, time, previous);
    return out;
}

void StampFormatter::AppendTo(QByteArray& out, const serial::ArrivalTime& time, const serial::ArrivalTime& previous)
{
    // E.g. wallNs 1500000000 gives second 1 and fraction 500000000, so ms reads ".500".
    const int64_t second = FloorDiv(time.wallNs, NsPerSecond);
    const int64_t fraction = time.wallNs - second * NsPerSecond;
    char ms[4] = { '.', static_cast<char>('0' + fraction / 100'000'000), static_cast<char>('0' + fraction / 10'000'000 % 10),
                   static_cast<char>('0' + fraction / 1'000'000 % 10) };
    switch (format_) {
    case StampFormat::TimeOfDay:
        out += LocalSecond(second, false);
        out.append(ms, 4);
        return;
    case StampFormat::Iso8601: {
        // The date and time, the milliseconds, then the offset.
        const QByteArray& parts = LocalSecond(second, true);
        // The '\0' that LocalSecond put between the time and the offset marks where the
        // milliseconds go.
        const qsizetype split = parts.indexOf('\0');
        out.append(parts.constData(), split);
        out.append(ms, 4);
        out.append(parts.constData() + split + 1, parts.size() - split - 1);
        return;
    }
    case StampFormat::SinceOpen:
        // Nanoseconds are truncated to whole milliseconds before formatting; e.g. 12345678901 ns
        // gives "+12.345".
        AppendSeconds(out, (time.steadyNs - opened_.steadyNs) / 1'000'000, 1000, 3, true);
        return;
    case StampFormat::SincePrevious:
        // A zero previous steady time means no line before it, and gives "+0.000".
        AppendSeconds(out, previous.steadyNs == 0 ? 0 : (time.steadyNs - previous.steadyNs) / 1'000'000, 1000, 3, true);
        return;
    case StampFormat::EpochMicros:
        // Whole seconds and the fraction apart, so a time before 1970 keeps
        // a fraction in 0..999999 as the wall clock has it.
        out += QByteArray::number(static_cast<qlonglong>(second));
        out += '.';
        {
            char text[6];
            // Microseconds padded to 6 digits; e.g. a fraction of 1500000 gives "001500", and with
            // FloorDiv a wallNs of -1 prints "-1.999999".
            out.append(Digits(text + 6, static_cast<uint64_t>(fraction / 1000), 6), 6);
        }
        return;
    }
}

} // namespace velmora::lorvex::capture
