/*
 * Draws text on a QPainter's device in one of three unit modes, turning thousandths of an inch
 * into device pixels from the device's logical DPI. The constructor measures the page once.
 * SetPrintFont and PrintText pick the QFont through SelectFont and set it on the painter, and the
 * destructor puts back the font the painter had at construction. PrintText places single formatted
 * lines anywhere, and PrintTextBlock flows wrapped body text from BodyTop down to the body limit.
 */
#include "terminal/ui/CTextDisplay.h"

#include "terminal/core/CPrintLineBuilder.h"
#include "terminal/ui/PrintFonts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace velmora::lorvex {

namespace {

// Maps a format's colour to a pen colour; any value not listed falls to black.
QColor TextColour(PrintFormat::Colour colour)
{
    switch (colour) {
    case PrintFormat::Colour::White: return Qt::white;
    case PrintFormat::Colour::Red: return Qt::red;
    case PrintFormat::Colour::Green: return QColor(0, 255, 0);
    case PrintFormat::Colour::Blue: return Qt::blue;
    default: return Qt::black;
    }
}

} // namespace

CTextDisplay::CTextDisplay(QPainter& painter, Mode mode) : painter_(painter), mode_(mode), previousFont_(painter.font())
{
    const QPaintDevice* device = painter_.device();
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    // At 600 dpi one thousandth is 0.6 pixels.
    pixelsPerThousandthX_ = dpiX / 1000.0;
    pixelsPerThousandthY_ = dpiY / 1000.0;
    // The page leaves out a margin on each side: 5100 pixels at 600 dpi is 8500 thousandths, less
    // 250, giving 8250.
    pageWidth_ = device->width() * 1000.0 / dpiX - 2 * Margin;
    pageHeight_ = device->height() * 1000.0 / dpiY - 2 * Margin;
    // The body limit lies at the bottom margin, counted from the top of the printable area with
    // the top margin included.
    bodyLimit_ = Margin + pageHeight_;
}

CTextDisplay::~CTextDisplay()
{
    painter_.setFont(previousFont_);
}

double CTextDisplay::ToDeviceX(double x) const
{
    switch (mode_) {
    case Thousandths: return (Margin + x) * pixelsPerThousandthX_;
    case ThousandthsNoMargins: return x * pixelsPerThousandthX_;
    default: return x;
    }
}

double CTextDisplay::ToDeviceY(double y) const
{
    switch (mode_) {
    case Thousandths: return (Margin + y) * pixelsPerThousandthY_;
    case ThousandthsNoMargins: return y * pixelsPerThousandthY_;
    default: return y;
    }
}

double CTextDisplay::ToDeviceWidth(double w) const
{
    return mode_ == DeviceUnits ? w : w * pixelsPerThousandthX_;
}

double CTextDisplay::ToDeviceHeight(double h) const
{
    return mode_ == DeviceUnits ? h : h * pixelsPerThousandthY_;
}

double CTextDisplay::FromDeviceWidth(double w) const
{
    return mode_ == DeviceUnits ? w : w / pixelsPerThousandthX_;
}

double CTextDisplay::FromDeviceHeight(double h) const
{
    return mode_ == DeviceUnits ? h : h / pixelsPerThousandthY_;
}

void CTextDisplay::SelectFont()
{
    // The em height in device pixels, as a negative character height asks.
    const int pixels = static_cast<int>(std::lround(points_ * painter_.device()->logicalDpiY() / 72.0));
    // Plain wins over bold and italic, and underline is kept either way. The size in pixels for 9
    // points at 600 dpi is lround(75.0) = 75.
    const bool plain = style_ & PrintFormat::StylePlain;
    font_ = PrintFont(face_, pixels, !plain && (style_ & PrintFormat::StyleBold), !plain && (style_ & PrintFormat::StyleItalic),
                      style_ & PrintFormat::StyleUnderline);
    painter_.setFont(font_);
    const QFontMetricsF metrics(font_, painter_.device());
    // The line height is kept in the mode's units, so callers can add it straight to mode
    // coordinates.
    lineHeight_ = FromDeviceHeight(metrics.lineSpacing());
}

CTextDisplay::FontMetrics CTextDisplay::SetPrintFont(int face, int points)
{
    face_ = face;
    points_ = points;
    SelectFont();
    const QFontMetricsF metrics(font_, painter_.device());
    return {FromDeviceWidth(metrics.averageCharWidth()), lineHeight_};
}

QSizeF CTextDisplay::PrintText(double x, double y, const QString& text, uint32_t format)
{
    const PrintFormat f = PrintFormat::Decode(format);
    // A style of 0 keeps the current one. A new style reselects the font and, unlike colour, stays
    // for later lines and for SetPrintFont.
    if (f.style != 0 && f.style != style_) {
        style_ = f.style;
        SelectFont();
    }
    const QFontMetricsF metrics(font_, painter_.device());
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();

    double left = ToDeviceX(x);
    // Alignment moves the left edge by the device width: a 300-pixel text centred at x starts at x
    // - 150.
    if (f.horizontal == PrintFormat::Horizontal::Centre)
        left -= width / 2;
    else if (f.horizontal == PrintFormat::Horizontal::Right)
        left -= width;
    double top = ToDeviceY(y);
    if (f.vertical == PrintFormat::Vertical::Bottom)
        top -= height;
    else if (f.vertical == PrintFormat::Vertical::Centre)
        top += ToDeviceHeight(lineHeight_) / 2 - height;

    // Colour and background mode hold for this line only.
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(TextColour(f.colour));
    painter_.setBackgroundMode(f.transparent ? Qt::TransparentMode : Qt::OpaqueMode);
    painter_.setBackground(Qt::white);
    // drawText takes a baseline, so the ascent is added to the top.
    painter_.drawText(QPointF(left, top + metrics.ascent()), text);
    painter_.restore();
    return {FromDeviceWidth(width), FromDeviceHeight(height)};
}

int CTextDisplay::PrintTextBlock(const QString& text)
{
    const QFontMetricsF metrics(font_, painter_.device());
    const double bodyLeft = ToDeviceX(0);
    const double bodyWidth = ToDeviceWidth(pageWidth_);
    // The body runs in absolute thousandths (top margin included) so it can
    // be compared with the body limit.
    double y = Margin + BodyTop;
    // The builder measures candidate lines with the device's metrics against the body width in
    // pixels.
    CPrintLineBuilder lines(
        text, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); }, bodyWidth,
        2 * metrics.averageCharWidth());
    int printed = 0;
    QString line;
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    // One page only: what does not fit is not printed.
    while (y < bodyLimit_ && lines.Next(line)) {
        const QRectF area(bodyLeft, y * pixelsPerThousandthY_, bodyWidth, 1e6);
        QRectF drawn;
        // The tall rectangle and TextDontClip let one line wrap to as many rows as it needs, and
        // drawn receives the rows' real extent.
        painter_.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, line, &drawn);
        // An empty line still moves down by one font height.
        y += std::max(drawn.height(), metrics.height()) / pixelsPerThousandthY_;
        ++printed;
    }
    painter_.restore();
    return printed;
}

} // namespace velmora::lorvex
