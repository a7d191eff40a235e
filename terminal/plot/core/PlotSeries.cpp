/*
 * Keeps a fixed ring of points and two tables of summaries, one entry per aligned group of 64 and
 * of 4096 absolute indices, updated as each point is appended. Absolute indices only grow. A point
 * lives in slot index % capacity_ and a group in slot (index / size) % (capacity_ / size), so a
 * group's summary is overwritten when its points are. Envelopes walks a time window, taking whole
 * groups from their summaries where they fit one column and single points elsewhere.
 */
#include "terminal/plot/core/PlotSeries.h"

#include <algorithm>
#include <cmath>

namespace velmora::lorvex::plot {

PlotSeries::PlotSeries(int64_t capacity)
{
    const int64_t group = GroupSize[Levels - 1];
    // Rounding to a multiple of 4096 keeps every group whole inside the ring. A capacity of 10000
    // gives 12288, and zero or less gives 4096.
    capacity_ = std::max<int64_t>(group, (capacity + group - 1) / group * group);
    // Reserved, not touched: resident memory grows by each reading's 16
    // bytes up to the ring's size, without the copies of a growing vector.
    points_.reserve(static_cast<size_t>(capacity_));
}

void PlotSeries::Append(double t, double v)
{
    // When full, begin_ moves first, so the slot about to be overwritten is no longer counted as
    // held.
    if (end_ - begin_ == capacity_)
        ++begin_;  // the oldest point goes
    const auto slot = static_cast<size_t>(end_ % capacity_);
    // The vector only grows while the ring fills for the first time; once it holds capacity_
    // points, each slot is overwritten.
    if (points_.size() < static_cast<size_t>(capacity_) && slot == points_.size())
        points_.push_back({t, v});
    else
        points_[slot] = {t, v};
    for (int level = 0; level < Levels; ++level) {
        const int64_t size = GroupSize[level];
        auto& table = summaries_[level];
        // At end_ = 70, level 0 uses group 70 / 64 = 1, taken modulo the number of groups in the
        // ring.
        const auto at = static_cast<size_t>((end_ / size) % (capacity_ / size));
        if (table.size() <= at)
            table.resize(at + 1);
        Summary& s = table[at];
        // A group's first point resets its summary, discarding the group that used this slot a
        // whole ring ago.
        if (end_ % size == 0)
            s = {t, t, v, v, v, v};
        else {
            s.tLast = t;
            s.vLast = v;
            s.vMin = std::min(s.vMin, v);
            s.vMax = std::max(s.vMax, v);
        }
    }
    ++end_;
}

const PlotSeries::Summary& PlotSeries::GroupOf(int level, int64_t index) const
{
    const int64_t size = GroupSize[level];
    return summaries_[level][static_cast<size_t>((index / size) % (capacity_ / size))];
}

int64_t PlotSeries::LowerBound(double t) const
{
    int64_t lo = begin_, hi = end_;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (At(mid).t < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::vector<ColumnEnvelope> PlotSeries::Envelopes(double t0, double t1, int columns) const
{
    std::vector<ColumnEnvelope> out;
    // No columns, or an empty or reversed window, gives no envelopes.
    if (columns <= 0 || !(t1 > t0))
        return out;
    const double scale = columns / (t1 - t0);
    // With t0 = 0, t1 = 10 and 5 columns, scale is 0.5, so t = 3.9 falls in column 1.
    auto columnOf = [&](double t) { return std::clamp(static_cast<int>(std::floor((t - t0) * scale)), 0, columns - 1); };
    auto add = [&](int column, double first, double last, double min, double max) {
        // Points come in time order, so a point or group in the same column as the last envelope
        // widens it instead of adding one.
        if (!out.empty() && out.back().column == column) {
            ColumnEnvelope& e = out.back();
            e.last = last;
            e.min = std::min(e.min, min);
            e.max = std::max(e.max, max);
        } else {
            out.push_back({column, first, last, min, max});
        }
    };
    // Points at exactly t1 lie outside the window.
    const int64_t stop = LowerBound(t1);
    int64_t i = LowerBound(t0);
    while (i < stop) {
        bool taken = false;
        // The largest whole group that starts here, lies inside the window
        // and the ring, and falls in one column.
        for (int level = Levels - 1; level >= 0 && !taken; --level) {
            const int64_t size = GroupSize[level];
            // A group is used only when i is its aligned start and its last point lies before
            // stop; begin_ never passes a whole group's start while the group is held.
            if (i % size || i + size > stop)
                continue;
            const Summary& s = GroupOf(level, i);
            const int column = columnOf(s.tFirst);
            // A group crossing a column border is tried at the smaller level, and otherwise point
            // by point.
            if (columnOf(s.tLast) != column)
                continue;
            add(column, s.vFirst, s.vLast, s.vMin, s.vMax);
            i += size;
            taken = true;
        }
        if (!taken) {
            const PlotPoint p = At(i);
            add(columnOf(p.t), p.v, p.v, p.v, p.v);
            ++i;
        }
    }
    return out;
}

bool PlotSeries::Range(double t0, double t1, double& min, double& max) const
{
    // One column: every whole group inside is taken from its summary.
    const auto e = Envelopes(t0, t1, 1);
    if (e.empty())
        return false;
    min = e.front().min;
    max = e.front().max;
    return true;
}

void PlotSeries::Clear()
{
    // clear keeps the vector's reserved memory, so refilling does not allocate again.
    points_.clear();
    for (auto& table : summaries_)
        table.clear();
    begin_ = end_ = 0;
}

} // namespace velmora::lorvex::plot
