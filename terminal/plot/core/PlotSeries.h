// One series of the plot: a ring of (time, value) points with min/max
// summaries over aligned groups of 64 and 4096 points, so drawing a time
// window costs about the same whether it holds a hundred points or a
// million: whole groups that fall in one pixel column are taken from their
// summary. Memory stops growing once the ring is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::lorvex::plot {

struct PlotPoint {
    double t = 0;  // seconds on the plot's clock
    double v = 0;
};

// What one pixel column shows: the first and last point (to join the
// neighbours) and the extremes between them.
struct ColumnEnvelope {
    int column = 0;
    double first = 0, last = 0, min = 0, max = 0;
};

class PlotSeries {
public:
    // `capacity` is rounded up to a multiple of the largest group.
    explicit PlotSeries(int64_t capacity = 1 << 19);

    // Times must not go back (they are arrival times).
    void Append(double t, double v);

    int64_t Size() const { return end_ - begin_; }
    int64_t Capacity() const { return capacity_; }
    // Absolute indices: the oldest held point is FirstIndex().
    int64_t FirstIndex() const { return begin_; }
    int64_t EndIndex() const { return end_; }
    PlotPoint At(int64_t index) const { return points_[static_cast<size_t>(index % capacity_)]; }
    // The first held index whose time is at or after `t` (EndIndex() if none).
    int64_t LowerBound(double t) const;

    // The points in [t0, t1) mapped to `columns` equal columns, one envelope
    // per column that has points, in column order.
    std::vector<ColumnEnvelope> Envelopes(double t0, double t1, int columns) const;
    // Smallest and largest value in [t0, t1); false when there is none.
    bool Range(double t0, double t1, double& min, double& max) const;

    void Clear();

private:
    struct Summary {
        double tFirst = 0, tLast = 0, vFirst = 0, vLast = 0, vMin = 0, vMax = 0;
    };
    static constexpr int Levels = 2;
    static constexpr int64_t GroupSize[Levels] = {64, 4096};

    const Summary& GroupOf(int level, int64_t index) const;

    int64_t capacity_;
    std::vector<PlotPoint> points_;
    std::vector<Summary> summaries_[Levels];
    int64_t begin_ = 0;
    int64_t end_ = 0;
};

} // namespace velmora::lorvex::plot
