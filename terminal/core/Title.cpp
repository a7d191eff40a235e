/*
 * Builds the texts the user sees for the line settings: baud rates are looked up in a fixed table,
 * invalid parity, data-bit and stop-bit codes become "-?", and the window title joins the fixed
 * prefix, these settings and the current file name. BuildTitle calls LineSettingsText, which calls
 * BaudText.
 */
#include "terminal/core/Title.h"

#include <algorithm>

namespace velmora::lorvex {

// Lowest rate first; BaudText searches it for an exact match.
const std::array<BaudRateEntry, 11> BaudRates = {{
    {300, "300"}, {600, "600"}, {1200, "1200"}, {2400, "2400"}, {4800, "4800"}, {9600, "9600"},
    {14400, "14.4K"}, {19200, "19.2K"}, {38400, "38.4K"}, {57600, "57.6K"}, {115200, "115.2K"}}};

QString BaudText(int32_t baud)
{
    for (const BaudRateEntry& entry : BaudRates) {
        if (entry.rate == baud)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("???");
}

QString LineSettingsText(int port, int32_t baud, int parity, int dataBits, int stopBits)
{
    // For example, port 3 at 19200 gives "COM3 @ 19.2K".
    QString text = QStringLiteral("COM%1 @ ").arg(port) + BaudText(baud);
    switch (parity) {
    // Parity is a character code, so 'E' (69) appends "-E".
    case 'E': case 'M': case 'N': case 'O': case 'S':
        text += QLatin1Char('-');
        text += QLatin1Char(static_cast<char>(parity));
        break;
    default:
        text += QLatin1String("-?");
    }
    text += dataBits >= 5 && dataBits <= 8 ? QStringLiteral("-%1").arg(dataBits) : QStringLiteral("-?");
    switch (stopBits) {
    case 1: text += QLatin1String("-1"); break;
    case 2: text += QLatin1String("-2"); break;
    // Code 15 stands for one and a half stop bits.
    case 15: text += QLatin1String("-1.5"); break;
    default: text += QLatin1String("-?");
    }
    return text;
}

QString FileNamePart(const QString& path)
{
    // With no separator lastIndexOf gives -1, so mid(0) returns the whole path.
    qsizetype cut = path.lastIndexOf(u'/');
#ifdef _WIN32
    // On Windows a backslash also counts, whichever separator comes later.
    cut = std::max(cut, path.lastIndexOf(u'\\'));
#endif
    return path.mid(cut + 1);
}

QString BuildTitle(const CConfigRecord& record, bool namedFile, const QString& configPath)
{
    // The parity value is cast to unsigned char so it reaches the switch as 0 to 255.
    QString title = QLatin1String(TitlePrefix) + QLatin1String(" (") +
                    LineSettingsText(record.PortNumber(), record.BaudRate(), static_cast<unsigned char>(record.Parity()),
                                     record.DataBits(), record.StopBits()) +
                    QLatin1Char(')');
    if (namedFile)
        title += QLatin1String(" -- ") + FileNamePart(configPath);
    return title;
}

} // namespace velmora::lorvex
