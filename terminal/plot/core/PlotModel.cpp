/*
 * Turns received bytes into plot series. The splitter cuts the stream into lines stamped with
 * arrival times, and AddLine parses each line into labelled readings appended to one PlotSeries
 * per label. The plot's time is seconds on the steady clock since the first parsed line, and the
 * wall time of that line lets Csv print times of day.
 */
#include "terminal/plot/core/PlotModel.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velmora::lorvex::plot {

PlotModel::PlotModel(int64_t pointsPerSeries)
    : pointsPerSeries_(pointsPerSeries),
      splitter_([this](std::string_view line, const serial::ArrivalTime& time) { AddLine(line, time); })
{
    // Until StreamStarted, the first line is treated as a fragment and skipped to its end.
    splitter_.Reset(false);
}

void PlotModel::Feed(const char* bytes, int count, const serial::ArrivalMarks& marks)
{
    splitter_.Feed(bytes, count, marks);
}

void PlotModel::StreamStarted()
{
    splitter_.Reset(true);
}

void PlotModel::AddLine(std::string_view line, const serial::ArrivalTime& time)
{
    const auto readings = ParseReadingLine(line);
    // Lines with no readings count as skipped; the splitter's overlong lines are added to this
    // count in LinesSkipped.
    if (readings.empty()) {
        ++linesSkipped_;
        return;
    }
    ++linesRead_;
    // The first parsed line fixes zero on both clocks.
    if (!haveBase_) {
        haveBase_ = true;
        baseSteadyNs_ = time.steadyNs;
        baseWallNs_ = time.wallNs;
    }
    // Arrival times never go back; a clock oddity must not unsort a series.
    const double t = std::max(latest_, (time.steadyNs - baseSteadyNs_) / 1e9);
    latest_ = t;
    for (const Reading& r : readings) {
        auto it = std::find_if(series_.begin(), series_.end(), [&](const Named& s) { return s.name == r.series; });
        if (it == series_.end()) {
            // Only new labels beyond MaxSeries are dropped; readings on the same line for existing
            // series are still kept.
            if (series_.size() >= MaxSeries) {
                ++readingsDropped_;
                continue;
            }
            series_.push_back({r.series, std::make_unique<PlotSeries>(pointsPerSeries_)});
            it = series_.end() - 1;
        }
        it->points->Append(t, r.value);
    }
}

int64_t PlotModel::WallNsAt(double t) const
{
    // For t = 1.5 this gives the base wall time plus 1,500,000,000 ns.
    return baseWallNs_ + static_cast<int64_t>(t * 1e9);
}

std::string PlotModel::Csv() const
{
    std::string csv = "time";
    for (const Named& s : series_) {
        // Quoted when a label holds the separator or a quote.
        if (s.name.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : s.name)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            csv += "," + quoted + "\"";
        } else {
            csv += "," + s.name;
        }
    }
    csv += "\n";
    // Each series has a cursor, next[i]. Each round takes the smallest pending time of all series,
    // writes one row, and advances every series whose next point has exactly that time.
    std::vector<int64_t> next;
    for (const Named& s : series_)
        next.push_back(s.points->FirstIndex());
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < series_.size(); ++i)
            if (next[i] < series_[i].points->EndIndex())
                t = std::min(t, series_[i].points->At(next[i]).t);
        // Every cursor at its series' end means all points are written.
        if (t == std::numeric_limits<double>::infinity())
            break;
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(WallNsAt(t) / 1000000);
        csv += when.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")).toStdString();
        for (size_t i = 0; i < series_.size(); ++i) {
            csv += ",";
            // A series with no point at exactly this time leaves an empty cell.
            if (next[i] < series_[i].points->EndIndex() && series_[i].points->At(next[i]).t == t) {
                char number[40];
                std::snprintf(number, sizeof number, "%.15g", series_[i].points->At(next[i]).v);
                csv += number;
                ++next[i];
            }
        }
        csv += "\n";
    }
    return csv;
}

void PlotModel::Clear()
{
    series_.clear();
    linesRead_ = linesSkipped_ = readingsDropped_ = 0;
    // With the base cleared, the next parsed line starts the clock at zero again.
    haveBase_ = false;
    latest_ = 0;
}

} // namespace velmora::lorvex::plot
