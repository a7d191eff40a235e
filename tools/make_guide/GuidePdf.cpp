/*
 * Turns the guide's HTML into an A4 PDF. WriteGuidePdf opens a QSaveFile under a QPdfWriter,
 * derives the page geometry, then lays out repeatedly. Each Layout builds a fresh QTextDocument
 * measured in the writer's units, ChapterPages reads where the chapter headings landed, and those
 * pages feed the next GuideHtml until they stop changing or the round limit is reached. PaintPages
 * draws each page-high slice of the final document plus a footer, and the file replaces outputPath
 * only on commit.
 */
#include "tools/make_guide/GuidePdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace velmora::guide {

namespace {

// Caps the number of layout rounds. When the numbers still move, the fifth layout is painted even
// if its contents name pages from the round before.
constexpr int MaxLayoutRounds = 5;

struct PageGeometry {
    qreal width = 0;
    qreal bodyHeight = 0;   // text area of a page
    qreal footerHeight = 0; // below it
};

PageGeometry Geometry(const QPdfWriter& writer)
{
    PageGeometry g;
    g.width = writer.width();
    // The footer band is 0.35 inch high, about 105 units at the 300 dpi set in WriteGuidePdf.
    g.footerHeight = writer.logicalDpiY() * 0.35; // about 9 mm
    // The body takes what the footer leaves, so the document's pages end above the footer band.
    g.bodyHeight = writer.height() - g.footerHeight;
    return g;
}

std::unique_ptr<QTextDocument> Layout(const QString& html, QPdfWriter& writer, const PageGeometry& g)
{
    auto doc = std::make_unique<QTextDocument>();
    // The paint device is set before setHtml, so fonts and sizes are measured in the writer's
    // units, the same units as the page geometry.
    doc->documentLayout()->setPaintDevice(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    doc->setDefaultFont(font);
    doc->setDefaultStyleSheet(GuideStyleSheet());
    // The document's page height is bodyHeight, which makes its pages the same slices that
    // ChapterPages divides by and PaintPages draws.
    doc->setPageSize(QSizeF(g.width, g.bodyHeight));
    doc->setHtml(html);
    return doc;
}

// The page (1-based) each chapter heading starts on, in order.
QList<int> ChapterPages(QTextDocument& doc, const PageGeometry& g)
{
    QList<int> pages;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // Counts only the chapter headings GuideHtml emits (h2 with an always-before page break);
        // the h1 contents heading is not counted.
        if (format.headingLevel() == 2 && (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
            const qreal top = layout->blockBoundingRect(block).top();
            // Example: bodyHeight 3000 and a heading top of 7500 give floor(2.5) + 1 = page 3.
            pages << static_cast<int>(std::floor(top / g.bodyHeight)) + 1;
        }
    }
    return pages;
}

void PaintPages(QTextDocument& doc, QPdfWriter& writer, const PageGeometry& g, const QString& footer)
{
    QPainter painter(&writer);
    // Pictures of windows are sharp edges and text: no lossy compression.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QFont footerFont(QStringLiteral("Liberation Sans"));
    footerFont.setStyleHint(QFont::SansSerif);
    footerFont.setPointSizeF(8);
    const int pageCount = doc.pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        // Shifts up by page * bodyHeight so that the slice's top lands at y = 0. The clip
        // rectangle limits drawing to that one slice.
        painter.translate(0, -page * g.bodyHeight);
        doc.drawContents(&painter, QRectF(0, page * g.bodyHeight, g.width, g.bodyHeight));
        painter.restore();
        if (page > 0) { // the title page has no footer
            painter.setFont(footerFont);
            painter.setPen(QColor(90, 90, 90));
            const QRectF band(0, g.bodyHeight, g.width, g.footerHeight);
            // Draws a rule at 30% of the band's height and puts the text in the band's lower 65%,
            // with the guide title on the left and "Page N of M" on the right.
            painter.drawLine(QPointF(0, band.top() + band.height() * 0.3), QPointF(g.width, band.top() + band.height() * 0.3));
            const QRectF text = band.adjusted(0, band.height() * 0.35, 0, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, footer);
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount));
        }
    }
}

} // namespace

bool WriteGuidePdf(const GuideSource& source, const GuideInfo& info, const QString& outputPath, QString& error)
{
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    QPdfWriter writer(&file);
    writer.setTitle(info.title);
    writer.setCreator(info.title);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 12),
                                     QPageLayout::Millimeter));
    const PageGeometry g = Geometry(writer);
    // Figure limits are 90% of the text width and half the body height, converted to the 96 dpi
    // pixels FigureHtml expects. At 300 dpi the factor is 0.32.
    GuideInfo laid = info;
    const qreal toScreen = 96.0 / writer.logicalDpiX();
    laid.figureMaxWidth = g.width * 0.9 * toScreen;
    laid.figureMaxHeight = g.bodyHeight * 0.5 * toScreen;

    // The contents name the pages the chapters start on; putting the
    // numbers in can move the chapters, so lay out until they stay.
    QList<int> pages;
    std::unique_ptr<QTextDocument> doc;
    for (int round = 0; round < MaxLayoutRounds; ++round) {
        doc = Layout(GuideHtml(source, laid, pages), writer, g);
        const QList<int> found = ChapterPages(*doc, g);
        // A count that differs means a chapter heading did not come out as a counted block, so the
        // function fails rather than print wrong page numbers.
        if (found.size() != source.chapters.size()) {
            error = QStringLiteral("%1 chapters laid out, %2 expected").arg(found.size()).arg(source.chapters.size());
            return false;
        }
        // The first round passes an empty list, so with any chapters at least two layouts run.
        if (found == pages)
            break;
        pages = found;
    }
    PaintPages(*doc, writer, g, info.title);
    // Only commit replaces outputPath; on the early returns the QSaveFile is discarded, and an
    // existing file keeps its old content.
    if (!file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    return true;
}

} // namespace velmora::guide
