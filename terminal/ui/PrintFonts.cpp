#include "terminal/ui/PrintFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace velmora::lorvex {

QString PrintFaceName(int face)
{
    switch (face) {
    case 0: return QStringLiteral("Lucida Console");
    case 1: return QStringLiteral("MS Sans Serif");
    case 2: return QStringLiteral("Times New Roman");
    default: return QStringLiteral("Arial");
    }
}

namespace {

// Whether narrow and wide characters take the same room. Some monospace
// faces do not carry the fixed-pitch flag (their symbols are wider), yet
// every character the screen shows is one cell wide.
bool EvenlySpaced(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")));
}

QFont BaseFont(int face)
{
    QFont font(PrintFaceName(face));
    switch (face) {
    case 0: {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        // Without the face, the name alone matches a proportional face:
        // the body's columns need a fixed-pitch one.
        if (!EvenlySpaced(font))
            font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        break;
    }
    case 2: font.setStyleHint(QFont::Serif); break;
    default: font.setStyleHint(QFont::SansSerif); break;
    }
    return font;
}

} // namespace

QFont PrintFont(int face, int pixelSize, bool bold, bool italic, bool underline)
{
    QFont font = BaseFont(face);
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

bool IsEvenlySpaced(const QFont& font)
{
    return EvenlySpaced(font);
}

QString ResolvedPrintFamily(int face)
{
    return QFontInfo(BaseFont(face)).family();
}

} // namespace velmora::lorvex
