// The printed page of the communications window: the date and time at the
// top right, the window title centred, the text in the fixed-pitch face,
// and the three-line banner at the foot, above which the text stops.
#pragma once

#include "terminal/ui/CTextDisplay.h"

#include <QStringList>

#include <ctime>

namespace velmora::lorvex {

class CPrintSupport : public CTextDisplay {
public:
    static constexpr uint32_t HeaderFormat = 0x414;  // right-aligned, top, italic
    static constexpr uint32_t TitleFormat = 0x611;   // centred, top, bold italic
    static constexpr uint32_t FooterFormat = 0x421;  // centred, bottom, italic
    static constexpr double TitleTop = 400;
    // The body stops this many banner line heights above the page's foot.
    static constexpr double BodyLimitLines = 5.5;

    using CTextDisplay::CTextDisplay;

    // The banner lines, lowest first: the slogan; the web site and the
    // sales and support number; product, version, copyright and maker.
    static QStringList FooterLines();

    // Writes the banner and sets the body limit.
    void PrintFooter();
    // The whole page: header at `now` (-1: no time), banner, title, and
    // `text` at `printerPoints`. Returns the body lines printed.
    int ComposePage(const QString& title, const QString& text, int printerPoints, std::time_t now);
};

} // namespace velmora::lorvex
