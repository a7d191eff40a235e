/*
 * Reads and writes the two raw pacing delays in QSettings under Transfer/CharDelayMs and
 * Transfer/LineDelayMs. Missing values load as 0.
 */
#include "terminal/transfer/core/TransferSettings.h"

#include <QSettings>

namespace velmora::lorvex::transfer {

RawPacing LoadPacing()
{
    QSettings settings;
    RawPacing pacing;
    // A negative stored value is clamped to 0, so Paced() treats it as no delay.
    pacing.charDelayMs = std::max(0, settings.value(QStringLiteral("Transfer/CharDelayMs"), 0).toInt());
    pacing.lineDelayMs = std::max(0, settings.value(QStringLiteral("Transfer/LineDelayMs"), 0).toInt());
    return pacing;
}

void SavePacing(const RawPacing& pacing)
{
    QSettings settings;
    settings.setValue(QStringLiteral("Transfer/CharDelayMs"), pacing.charDelayMs);
    settings.setValue(QStringLiteral("Transfer/LineDelayMs"), pacing.lineDelayMs);
}

} // namespace velmora::lorvex::transfer
