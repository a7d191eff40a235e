/*
 * Draws the plot model into the widget over a time window that ends just past the newest reading,
 * or at the time frozen by a pause. Each paint first fixes the y range, either from the series'
 * ranges inside the window or from the fixed bounds. It then draws a value grid, a time grid on
 * round times of day, each series from per-pixel-column envelopes, the legend and the cursor
 * read-out. The setters reset drawnLines_ to -1 and ask for a repaint. Refresh, on the window's
 * timer, repaints only when the model's line count moved and the plot is not paused. Mouse moves
 * fill readOut_, which the next paint draws.
 */
#include "terminal/plot/ui/CPlotCanvas.h"

#include "terminal/plot/core/PlotModel.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora::lorvex::plot {

namespace {

// Margins in pixels around the plot area: the left one holds the y labels (drawn LeftMargin - 4
// wide), the bottom one the time labels.
constexpr int LeftMargin = 64;
constexpr int BottomMargin = 22;
constexpr int TopMargin = 8;
constexpr int RightMargin = 8;

// A "nice" grid step (1, 2 or 5 times a power of ten) for `span` in about
// `count` steps.
double NiceStep(double span, int count)
{
    // std::max(1, count) keeps a zero or negative count from dividing by zero. Example: span 37 in
    // 5 steps gives raw 7.4 and power 1, which passes 5 and stops at 10; span 0.3 in 4 gives raw
    // 0.075 and power 0.01, which stops at 0.1.
    const double raw = span / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// A step of the clock (seconds, then whole minutes) for `span` in about
// `count` steps.
double TimeStep(double span, int count)
{
    // Example: a 60 s window in 6 steps gives raw 10, so the step is 10 s; 3600 s in 7 steps gives
    // raw 514, so the step is 600 s.
    const double raw = span / std::max(1, count);
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (raw <= step)
            return raw < 1 ? NiceStep(span, count) : step;
    return 3600;
}

} // namespace

// Mouse tracking sends mouseMoveEvent without a pressed button, which the read-out needs;
// WA_OpaquePaintEvent lets Qt skip clearing because paintEvent fills the whole rect black itself.
CPlotCanvas::CPlotCanvas(const PlotModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("PlotCanvas"));
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Plot of the readings"));
}

QColor CPlotCanvas::SeriesColor(int index)
{
    static const QColor colors[PlotModel::MaxSeries] = {
        QColor(0xff, 0xee, 0x58), QColor(0x4f, 0xc3, 0xf7), QColor(0x81, 0xc7, 0x84), QColor(0xff, 0x8a, 0x65),
        QColor(0xba, 0x68, 0xc8), QColor(0x4d, 0xb6, 0xac), QColor(0xf0, 0x62, 0x92), QColor(0xe0, 0xe0, 0xe0)};
    // The colours repeat every MaxSeries series.
    return colors[index % PlotModel::MaxSeries];
}

void CPlotCanvas::SetWindowSeconds(double seconds)
{
    window_ = seconds;
    // -1 matches no line count, so the next Refresh repaints even when nothing new has arrived.
    drawnLines_ = -1;
    update();
}

void CPlotCanvas::SetPaused(bool paused)
{
    paused_ = paused;
    // The end is taken from the newest reading at the moment of pausing; resuming goes back to
    // following LatestTime.
    pausedEnd_ = model_.LatestTime();
    drawnLines_ = -1;
    update();
}

void CPlotCanvas::SetYRange(bool automatic, double min, double max)
{
    autoY_ = automatic;
    // Reversed bounds are swapped; equal bounds are widened in paintEvent.
    fixedMin_ = std::min(min, max);
    fixedMax_ = std::max(min, max);
    drawnLines_ = -1;
    update();
}

double CPlotCanvas::WindowEnd() const
{
    const double end = paused_ ? pausedEnd_ : model_.LatestTime();
    // Just past the newest reading, so it is inside [start, end).
    return std::max(end, window_ * 0.02) + window_ * 0.02;
}

void CPlotCanvas::Refresh()
{
    // Skipped lines count too, so a line the parser rejected still counts as a change.
    const long lines = model_.LinesRead() + model_.LinesSkipped();
    if (lines == drawnLines_ || paused_)
        return;
    drawnLines_ = lines;
    update();
}

QRect CPlotCanvas::PlotArea() const
{
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

void CPlotCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRect area = PlotArea();
    // Below two pixels in either direction only the black background is drawn.
    if (area.width() < 2 || area.height() < 2)
        return;
    const double t1 = WindowEnd();
    const double t0 = t1 - window_;

    if (autoY_) {
        bool any = false;
        double lo = 0, hi = 0;
        for (int s = 0; s < model_.SeriesCount(); ++s) {
            double a, b;
            if (model_.Series(s).Range(t0, t1, a, b)) {
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, b) : b;
                any = true;
            }
        }
        if (!any) {
            lo = 0;
            hi = 1;
        }
        // A spread is padded by 5%. A flat range is padded by 1% of its value, with a floor of
        // 1e-6, so a constant 50 shows 49.5 to 50.5. No data shows -0.05 to 1.05.
        const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.01, 1e-6);
        yMin_ = lo - pad;
        yMax_ = hi + pad;
    } else {
        yMin_ = fixedMin_;
        // max is never below min after SetYRange; equal bounds become min to min + 1, so yOf never
        // divides by zero.
        yMax_ = fixedMax_ > fixedMin_ ? fixedMax_ : fixedMin_ + 1;
    }
    // yMin_ maps to the bottom row and yMax_ to the top row; xOf maps t0 to the left edge and t1
    // to one past the right edge.
    auto yOf = [&](double v) { return area.bottom() - (v - yMin_) / (yMax_ - yMin_) * (area.height() - 1); };
    auto xOf = [&](double t) { return area.left() + (t - t0) / window_ * area.width(); };

    // Grid and labels.
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setFont(font());
    const QColor label(0xb0, 0xb0, 0xb0);
    // About one value line per 40 pixels of height, and at least 2.
    const double yStep = NiceStep(yMax_ - yMin_, std::max(2, area.height() / 40));
    // Starts at the first multiple of the step at or above yMin_, so the lines fall on round
    // values.
    for (double v = std::ceil(yMin_ / yStep) * yStep; v <= yMax_; v += yStep) {
        const int y = static_cast<int>(yOf(v));
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(area.left(), y, area.right(), y);
        p.setPen(label);
        p.drawText(QRect(0, y - 8, LeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(std::abs(v) < yStep * 1e-9 ? 0.0 : v, 'g', 6));
    }
    // About one time tick per 110 pixels of width.
    const double tStep = TimeStep(window_, std::max(2, area.width() / 110));
    // Ticks on round times of day (12:00:10, 12:00:20...), not on round
    // offsets from the first reading.
    const double wallAtZero = model_.Empty() ? 0.0 : std::fmod(model_.WallNsAt(0) / 1e9, 86400.0);
    for (double t = std::ceil((t0 + wallAtZero) / tStep) * tStep - wallAtZero; t < t1; t += tStep) {
        const int x = static_cast<int>(xOf(t));
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(x, area.top(), x, area.bottom());
        if (!model_.Empty()) {
            p.setPen(label);
            // Labels show milliseconds only when ticks are under a second apart.
            const QString when = QDateTime::fromMSecsSinceEpoch(model_.WallNsAt(t) / 1000000)
                                     .toString(tStep < 1 ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
            p.drawText(QRect(x - 50, area.bottom() + 2, 100, BottomMargin - 2), Qt::AlignHCenter | Qt::AlignTop, when);
        }
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    // One is taken off the right and bottom because a one-pixel pen outline reaches one pixel past
    // the rect.
    p.drawRect(area.adjusted(0, 0, -1, -1));

    // The series, clipped to the area.
    p.setClipRect(area);
    QPolygonF line;
    for (int s = 0; s < model_.SeriesCount(); ++s) {
        // One envelope per pixel column across the area's width.
        const auto columns = model_.Series(s).Envelopes(t0, t1, area.width());
        line.clear();
        line.reserve(static_cast<int>(columns.size()) * 4);
        for (const ColumnEnvelope& c : columns) {
            // The + 0.5 puts the point in the middle of the pixel.
            const double x = area.left() + c.column + 0.5;
            // The path enters each column at its first value, spans min and max only when they
            // differ, and leaves at its last value. Adjacent columns join into one polyline, with
            // at most four points per column.
            line << QPointF(x, yOf(c.first));
            if (c.max > c.min) {
                line << QPointF(x, yOf(c.min)) << QPointF(x, yOf(c.max));
            }
            line << QPointF(x, yOf(c.last));
        }
        // A one-pixel cosmetic pen: the raster engine's fast path.
        p.setPen(QPen(SeriesColor(s), 0));
        // A lone point is drawn as a small circle so that it stays visible.
        if (line.size() == 1)
            p.drawEllipse(line.front(), 2, 2);
        else
            p.drawPolyline(line);
    }

    // Legend.
    int x = area.left() + 8;
    for (int s = 0; s < model_.SeriesCount(); ++s) {
        const QString name = QString::fromStdString(model_.SeriesName(s));
        p.fillRect(QRect(x, area.top() + 8, 10, 10), SeriesColor(s));
        p.setPen(Qt::white);
        p.drawText(QPoint(x + 14, area.top() + 18), name);
        // The next legend entry starts past the swatch, a gap and this name's text width.
        x += 24 + fontMetrics().horizontalAdvance(name);
    }

    // Cursor read-out.
    if (cursorX_ >= area.left() && cursorX_ <= area.right() && !readOut_.isEmpty()) {
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DashLine));
        p.drawLine(cursorX_, area.top(), cursorX_, area.bottom());
        const QRect box = fontMetrics().boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, readOut_).adjusted(-4, -2, 4, 2);
        QRect placed = box.translated(cursorX_ + 8 - box.left(), area.top() + 28 - box.top());
        if (placed.right() > area.right())
            placed.moveRight(cursorX_ - 8);
        // Alpha 220 leaves the plot faintly visible behind the box.
        p.fillRect(placed, QColor(0x20, 0x20, 0x20, 220));
        p.setPen(Qt::white);
        p.drawText(placed.adjusted(4, 2, -4, -2), Qt::AlignLeft, readOut_);
    }
}

void CPlotCanvas::UpdateReadOut(int x)
{
    cursorX_ = x;
    readOut_.clear();
    const QRect area = PlotArea();
    if (x < area.left() || x > area.right() || model_.Empty())
        return;
    const double t1 = WindowEnd();
    // The inverse of xOf. Example: window 60, end 101.2, area left 64, width 600, x 364: t = 41.2
    // + 300 * 60 / 600 = 71.2.
    const double t = t1 - window_ + (x - area.left()) * window_ / area.width();
    readOut_ = QDateTime::fromMSecsSinceEpoch(model_.WallNsAt(t) / 1000000).toString(QStringLiteral("hh:mm:ss.zzz"));
    for (int s = 0; s < model_.SeriesCount(); ++s) {
        const PlotSeries& series = model_.Series(s);
        // The reading nearest to the cursor's time.
        int64_t i = series.LowerBound(t);
        // Steps back to i - 1 when i is the end, or when the earlier reading is strictly nearer in
        // time; equal distances keep i. i never goes below FirstIndex.
        if (i > series.FirstIndex() && (i == series.EndIndex() || t - series.At(i - 1).t < series.At(i).t - t))
            --i;
        // An empty series leaves i at the end and adds no line.
        if (i < series.EndIndex())
            readOut_ += QStringLiteral("\n%1: %2").arg(QString::fromStdString(model_.SeriesName(s))).arg(series.At(i).v, 0, 'g', 10);
    }
}

void CPlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // The fractional position is cut to whole pixels.
    UpdateReadOut(static_cast<int>(event->position().x()));
    update();
}

void CPlotCanvas::leaveEvent(QEvent*)
{
    // -1 lies left of any plot area, so paintEvent draws no read-out.
    cursorX_ = -1;
    readOut_.clear();
    update();
}

} // namespace velmora::lorvex::plot
