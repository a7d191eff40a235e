/*
 * Draws fallback icons with QPainter: each picture is a function on a 32 x 32 grid, looked up by
 * its standard theme name. BundledIcon renders the chosen function at several pixel sizes, and
 * ThemeIcon uses the result only where the desktop theme lacks the name.
 */
#include "common/ui/ThemeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace velmora::ui {

namespace {

// Every picture is drawn on a 32 x 32 grid and scaled to the size asked.
using Drawing = std::function<void(QPainter&)>;

const QColor kInk(40, 40, 40);
const QColor kPaper(250, 250, 250);
const QColor kBlue(52, 101, 164);
const QColor kYellow(237, 212, 0);
const QColor kGreen(78, 154, 6);

// Pen widths are in grid units and shrink with the painter's scale: 1.5 becomes 0.75 pixels in a
// 16-pixel icon.
QPen Ink(double width = 1.5)
{
    return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with its top right corner folded.
void Sheet(QPainter& p, const QRectF& r)
{
    // The fold is 30% of the width, so a 20-wide sheet loses a 6 x 6 corner. The polyline below
    // draws the crease over it.
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}}));
}

void TextLines(QPainter& p, double left, double right, double top, int count)
{
    p.setPen(QPen(QColor(120, 120, 120), 1.2));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + 4 * i), QPointF(right, top + 4 * i));
}

void DrawNew(QPainter& p)
{
    Sheet(p, QRectF(6, 3, 20, 26));
    // A star: something new.
    p.setPen(QPen(kYellow.darker(130), 1.2));
    p.setBrush(kYellow);
    QPolygonF star;
    // Ten points alternate between the outer radius 7 (even i) and the inner radius 3, in steps of
    // 36 degrees from -90. The first point, (23, 16), is the tip pointing straight up.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 3.0 : 7.0;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << QPointF(23 + radius * std::cos(angle), 23 + radius * std::sin(angle));
    }
    p.drawPolygon(star);
}

void DrawOpen(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kYellow.darker(110));
    p.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {14, 11}, {27, 11}, {27, 26}, {3, 26}}));
    p.setBrush(kYellow);
    // The slanted front flap is drawn after the back, so it covers the lower half of the back.
    p.drawPolygon(QPolygonF({{3, 26}, {8, 15}, {31, 15}, {27, 26}}));
}

void DrawSave(QPainter& p)
{
    // A diskette.
    p.setPen(Ink());
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{4, 4}, {25, 4}, {28, 7}, {28, 28}, {4, 28}}));
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 4, 15, 9));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(9, 18, 14, 10));
    p.setBrush(kBlue);
    p.drawRect(QRectF(18, 6, 3, 5));
}

void DrawPrint(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 10));
    TextLines(p, 11, 21, 22, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // A status light with no outline, because the pen is off.
    p.drawEllipse(QPointF(25, 16), 1.3, 1.3);
}

void DrawCut(QPainter& p)
{
    // Scissors: two blades crossing, two finger rings.
    p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 19), QPointF(23, 3));
    p.drawLine(QPointF(22, 19), QPointF(9, 3));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(204, 0, 0), 2.2));
    p.drawEllipse(QPointF(9, 24), 4.5, 4.5);
    p.drawEllipse(QPointF(23, 24), 4.5, 4.5);
}

void DrawCopy(QPainter& p)
{
    // Two sheets, one over the other.
    Sheet(p, QRectF(4, 3, 16, 20));
    TextLines(p, 7, 14, 10, 3);
    Sheet(p, QRectF(12, 9, 16, 20));
    TextLines(p, 15, 24, 17, 3);
}

void DrawPaste(QPainter& p)
{
    // A clipboard with a sheet on it.
    p.setPen(Ink());
    p.setBrush(QColor(193, 125, 17));
    p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
    p.setBrush(QColor(180, 180, 180));
    p.drawRoundedRect(QRectF(10, 2, 8, 6), 1.5, 1.5);
    Sheet(p, QRectF(13, 12, 15, 18));
    TextLines(p, 16, 24, 19, 3);
}

void DrawHelp(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kBlue);
    // The circle spans 3..29, the same box as the text rectangle below, so AlignCenter puts the
    // "?" in the middle of the circle.
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QFont font;
    font.setBold(true);
    // The pixel size is in grid units too: 20 becomes 10 pixels at size 16.
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawAbout(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A dot over a bar, centred on x 16, forms the information sign.
    p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
    p.drawRoundedRect(QRectF(14, 14, 4, 11), 1.5, 1.5);
}

void DrawTerminal(QPainter& p)
{
    // A screen with a prompt.
    p.setPen(Ink());
    p.setBrush(QColor(46, 52, 54));
    p.drawRoundedRect(QRectF(2, 5, 28, 22), 2, 2);
    p.setPen(QPen(QColor(138, 226, 52), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{7, 11}, {12, 15}, {7, 19}}));
    p.drawLine(QPointF(14, 21), QPointF(22, 21));
}

void DrawSend(QPainter& p)
{
    // A sheet with an arrow leaving it: the setup goes to the device.
    Sheet(p, QRectF(3, 4, 16, 22));
    TextLines(p, 6, 13, 11, 3);
    p.setPen(QPen(kGreen.darker(120), 1.2));
    p.setBrush(kGreen);
    // The shaft runs from x 13 to 22, and the head reaches the right edge at x 30.
    p.drawPolygon(QPolygonF({{13, 17}, {22, 17}, {22, 12}, {30, 20}, {22, 28}, {22, 23}, {13, 23}}));
}

void DrawUndo(QPainter& p)
{
    p.setPen(QPen(kBlue, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(9, 13);
    path.cubicTo(17, 5, 30, 10, 27, 21);
    path.cubicTo(25, 26, 20, 27, 16, 27);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The arrowhead sits at the curve's start, (9, 13), so the arrow points back along the path.
    p.drawPolygon(QPolygonF({{3, 8}, {13, 6}, {9, 17}}));
}

void DrawExit(QPainter& p)
{
    // A door with an arrow going out.
    p.setPen(Ink());
    p.setBrush(QColor(193, 125, 17));
    p.drawRect(QRectF(4, 3, 15, 26));
    p.setPen(QPen(QColor(204, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(14, 16), QPointF(29, 16));
    p.drawPolyline(QPolygonF({{24, 11}, {29, 16}, {24, 21}}));
}

const std::map<QString, Drawing>& Drawings()
{
    // Built once on first use. "document-save" and "document-save-as" share one picture.
    static const std::map<QString, Drawing> drawings = {
        {QStringLiteral("document-new"), DrawNew},
        {QStringLiteral("document-open"), DrawOpen},
        {QStringLiteral("document-save"), DrawSave},
        {QStringLiteral("document-save-as"), DrawSave},
        {QStringLiteral("document-print"), DrawPrint},
        {QStringLiteral("document-send"), DrawSend},
        {QStringLiteral("edit-cut"), DrawCut},
        {QStringLiteral("edit-copy"), DrawCopy},
        {QStringLiteral("edit-paste"), DrawPaste},
        {QStringLiteral("edit-undo"), DrawUndo},
        {QStringLiteral("help-contents"), DrawHelp},
        {QStringLiteral("help-about"), DrawAbout},
        {QStringLiteral("utilities-terminal"), DrawTerminal},
        {QStringLiteral("application-exit"), DrawExit},
    };
    return drawings;
}

} // namespace

QIcon BundledIcon(const QString& name)
{
    const auto found = Drawings().find(name);
    // A name without a drawing gives a null QIcon.
    if (found == Drawings().end())
        return {};
    QIcon icon;
    // Each size is painted separately at its own resolution, rather than one picture being scaled;
    // QIcon then picks the closest size when asked.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit grid onto the pixmap: for size 24 the factor is 0.75, so (32, 32) lands
        // on (24, 24).
        painter.scale(size / 32.0, size / 32.0);
        found->second(painter);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ThemeIcon(const QString& name)
{
    // The bundled icon is built even when the theme provides one, because the argument is
    // evaluated before fromTheme runs.
    return QIcon::fromTheme(name, BundledIcon(name));
}

} // namespace velmora::ui
