// What the plot holds: up to eight series fed from received lines with
// their arrival times, counts of lines read and skipped, and the CSV export.
// No widgets: the plot window draws it, tests read it.
#pragma once

#include "terminal/plot/core/PlotSeries.h"
#include "terminal/plot/core/ReadingParser.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::lorvex::plot {

class PlotModel {
public:
    static constexpr int MaxSeries = 8;

    explicit PlotModel(int64_t pointsPerSeries = 1 <<19);

    // Received bytes as the port session hands them on.
    void Feed(const char* bytes, int count, const serial::ArrivalMarks& marks);
    // A port was (re)opened: the stream starts at a line start. Without it,
    // the first line after the plot opened is dropped as a likely fragment.
    void StreamStarted();

    // One line, as the splitter gives it.
    void AddLine(std::string_view line, const serial::ArrivalTime& time);

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    const std::string& SeriesName(int i) const { return series_[static_cast<size_t>(i)].name; }
    const PlotSeries& Series(int i) const { return *series_[static_cast<size_t>(i)].points; }

    long LinesRead() const { return linesRead_; }
    // Lines with no number, garbled or overlong.
    long LinesSkipped() const { return linesSkipped_ + splitter_.OverlongLines(); }
    // Readings of series beyond the eighth.
    long ReadingsDropped() const { return readingsDropped_; }

    // The plot's clock: seconds since the first reading, on the monotonic
    // clock; its zero on the wall clock, for times of day.
    double LatestTime() const { return latest_; }
    int64_t WallNsAt(double t) const;
    bool Empty() const { return !haveBase_; }

    // "time,<series>...": one row per time that has readings, the time of
    // day in ISO 8601 with milliseconds (local time), values with up to 15
    // significant digits, empty where a series had no reading.
    std::string Csv() const;

    void Clear();

private:
    struct Named {
        std::string name;
        std::unique_ptr<PlotSeries> points;
    };
    int64_t pointsPerSeries_;
    ReadingLineSplitter splitter_;
    std::vector<Named> series_;
    long linesRead_ = 0;
    long linesSkipped_ = 0;
    long readingsDropped_ = 0;
    bool haveBase_ = false;
    int64_t baseSteadyNs_ = 0;
    int64_t baseWallNs_ = 0;
    double latest_ = 0;
};

} // namespace velmora::lorvex::plot
