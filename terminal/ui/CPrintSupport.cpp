/*
 * Lays out one printed page of the communications window on the text-display base. ComposePage
 * formats `now` into a date and a time and writes them at the right edge in the header face. It
 * then has PrintFooter write the banner and set the body limit, centres the title at TitleTop, and
 * prints the text in the body face at the caller's size. The banner comes before the body so that
 * the body limit is already set when PrintTextBlock runs.
 */
#include "terminal/ui/CPrintSupport.h"

#include "terminal/core/CDateTimeControl.h"

#include "common/ui/ProductInfo.h"

namespace velmora::lorvex {

namespace {
constexpr int HeaderFace = 3;  // "Arial"
constexpr int BodyFace = 0;    // fixed pitch
}

QStringList CPrintSupport::FooterLines()
{
    const ui::ProductInfo& info = ui::ProductInfo::Terminal();
    return {
        QStringLiteral("Velmora Systems: serial data collection solutions since 1986"),
        QStringLiteral("Product information: %1     Sales and support: +1 (555) 010-4400").arg(ui::WebHost()),
        QStringLiteral("%1 %2   %3   Harbor Falls").arg(info.productName, ui::VersionText(info), info.copyright),
    };
}

void CPrintSupport::PrintFooter()
{
    SetPrintFont(HeaderFace, 9);
    const double line = LineHeight();
    const QStringList lines = FooterLines();
    // Line i is drawn i line heights above the page's foot, so the first string in FooterLines
    // sits lowest.
    for (int i = 0; i < lines.size(); ++i)
        PrintText(PageWidth() / 2, PageHeight() - i * line, lines[i], FooterFormat);
    // With a 40-unit banner line, the body limit is Margin + PageHeight() - 220, which is 5.5
    // lines above the foot.
    SetBodyLimit(Margin + PageHeight() - BodyLimitLines * line);
}

int CPrintSupport::ComposePage(const QString& title, const QString& text, int printerPoints, std::time_t now)
{
    CDateTimeControl clock;
    const QString date = clock.FormatDate(now);
    const QString time = clock.FormatTime(now);

    SetPrintFont(HeaderFace, 9);
    // The line height of the 9-point header face puts the time one line below the date.
    const double line = LineHeight();
    PrintText(PageWidth(), 0, date, HeaderFormat);
    PrintText(PageWidth(), line, time, HeaderFormat);

    PrintFooter();

    SetPrintFont(HeaderFace, 10);
    PrintText(PageWidth() / 2, TitleTop, title, TitleFormat);

    SetStyle(PrintFormat::StylePlain);
    SetPrintFont(BodyFace, printerPoints);
    // The body face and size are set last, so the text block does not inherit the title's 10-point
    // header face; its result is the count of body lines printed.
    return PrintTextBlock(text);
}

} // namespace velmora::lorvex
