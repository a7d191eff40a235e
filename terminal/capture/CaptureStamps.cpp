#include "terminal/capture/CaptureStamps.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

namespace velmora::lorvex::capture {

namespace {

constexpr int64_t NsPerSecond = 1'000'000'000;

const char* const Keys[] = { "time-of-day", "since-open", "since-previous", "iso-8601", "epoch" };

// Seconds with three decimals, signed: "+12.345".
QByteArray Seconds(int64_t ns)
{
    char text[32];
    const int64_t ms = (ns >= 0 ? ns : -ns) / 1'000'000;
    std::snprintf(text, sizeof text, "%c%lld.%03lld", ns >= 0 ? '+' : '-', static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return QByteArray(text);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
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

QByteArray StampFormatter::LocalSecond(int64_t wallSeconds, bool withDate)
{
    if (wallSeconds != cachedSecond_ || withDate != cachedWithDate_) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(wallSeconds);
        if (withDate) {
            const int offset = local.offsetFromUtc();
            char zone[8];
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
    const int64_t second = FloorDiv(time.wallNs, NsPerSecond);
    const int64_t fraction = time.wallNs - second * NsPerSecond;
    char digits[16];
    switch (format_) {
    case StampFormat::TimeOfDay:
        std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(fraction / 1'000'000));
        return LocalSecond(second, false) + digits;
    case StampFormat::Iso8601: {
        std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(fraction / 1'000'000));
        const QByteArray parts = LocalSecond(second, true);
        const qsizetype split = parts.indexOf('\0');
        return parts.left(split) + digits + parts.mid(split + 1);
    }
    case StampFormat::SinceOpen:
        return Seconds(time.steadyNs - opened_.steadyNs);
    case StampFormat::SincePrevious:
        return Seconds(previous.steadyNs == 0 ? 0 : time.steadyNs - previous.steadyNs);
    case StampFormat::EpochMicros: {
        char text[40];
        std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(second), static_cast<long long>(fraction / 1000));
        return QByteArray(text);
    }
    }
    return {};
}

} // namespace velmora::lorvex::capture
