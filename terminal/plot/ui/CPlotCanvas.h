// Draws a PlotModel: a time window ending at the newest reading (or where
// the plot was paused), each series as min/max per pixel column, a grid with
// values and times, the legend, and a cursor read-out under the mouse.
#pragma once

#include <QWidget>

namespace velmora::lorvex::plot {

class PlotModel;

class CPlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CPlotCanvas(const PlotModel& model, QWidget* parent = nullptr);

    void SetWindowSeconds(double seconds);
    double WindowSeconds() const { return window_; }
    // Paused: the window stays where it is while readings go on arriving.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Fixed y range; `automatic` scales to what the window shows.
    void SetYRange(bool automatic, double min, double max);

    // The window's time span [start, end) on the model's clock.
    double WindowEnd() const;
    // The y range last drawn.
    double YMin() const { return yMin_; }
    double YMax() const { return yMax_; }
    // The read-out under the cursor, as shown ("" when the cursor is out).
    QString ReadOut() const { return readOut_; }

    // Draws again when the model has something new; called on a timer, so
    // the cost follows the screen's refresh, not the line rate.
    void Refresh();

    static QColor SeriesColor(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect PlotArea() const;
    void UpdateReadOut(int x);

    const PlotModel& model_;
    double window_ = 60;
    bool paused_ = false;
    double pausedEnd_ = 0;
    bool autoY_ = true;
    double fixedMin_ = 0, fixedMax_ = 100;
    double yMin_ = 0, yMax_ = 1;
    long drawnLines_ = -1;
    int cursorX_ = -1;
    QString readOut_;
};

} // namespace velmora::lorvex::plot
