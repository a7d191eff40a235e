// The baud-rate table and its texts, the short line-settings text and the
// main window title. Other programs find a running terminal by the title's
// prefix, so it must never change.
#pragma once

#include "terminal/core/CConfigRecord.h"

#include <QString>

#include <array>
#include <cstdint>

namespace velmora::lorvex {

constexpr const char* TitlePrefix = "Velmora Lorvex";

struct BaudRateEntry {
    int32_t rate;
    const char* text;
};

// The eleven baud rates, lowest first, with the texts the user sees.
extern const std::array<BaudRateEntry, 11> BaudRates;

// "9600", "14.4K", ...; "???" for a rate not in the table.
QString BaudText(int32_t baud);

// "COM3 @ 9600-N-8-1": port, baud text, parity letter, data bits and stop
// bits ("1.5" for code 15); "-?" for a parity, data-bits or stop-bits value
// that is not valid.
QString LineSettingsText(int port, int32_t baud, int parity, int dataBits, int stopBits);

// The part of a path after its last separator (the whole path without one).
QString FileNamePart(const QString& path);

// "Velmora Lorvex (COM3 @ 19.2K-E-7-2)", followed by " -- " and the file
// name part of `configPath` when `namedFile` is true (a named configuration
// file, not the default configuration, is current).
QString BuildTitle(const CConfigRecord& record, bool namedFile, const QString& configPath);

} // namespace velmora::lorvex
