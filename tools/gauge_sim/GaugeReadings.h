// The readings of a simulated measuring instrument: one to four channels,
// each a base value with a slow drift and Gaussian noise, written in the
// styles real gauges use. Widget-free and deterministic for a given seed, so
// tests can predict every line the simulator sends.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora::gauge {

enum class ReadingStyle {
    Plain,   // "12.345 25.002": bare numbers, a series by position
    Label,   // "ch1:12.345,ch2:25.002": named series
    Gauge,   // "+012.345 mm\t+025.002 mm": sign, leading zeros, unit
};

struct GaugeOptions {
    int channels = 1;               // 1..4
    ReadingStyle style = ReadingStyle::Gauge;
    std::string unit = "mm";        // the gauge style's unit
    double noise = 0.005;           // standard deviation of each reading
    double driftPerMinute = 0.02;   // added to every channel per minute
    int decimals = 3;
    bool decimalComma = false;      // "12,345" (plain and gauge styles)
    int garbleEvery = 0;            // > 0: every N-th line is garbled
    uint32_t seed = 1;
};

class GaugeReadings {
public:
    explicit GaugeReadings(GaugeOptions options);

    // The values of all channels at `seconds` since the start; draws the
    // noise, so each call is the next reading.
    std::vector<double> Values(double seconds);
    // One line (without its line end) for those values, in the chosen style.
    std::string Format(const std::vector<double>& values) const;
    // The next line the instrument sends: Values + Format, garbled when the
    // garble fault is due. Counts lines.
    std::string NextLine(double seconds);

    long LinesSent() const { return lines_; }
    // Each channel's value at time zero, before noise.
    static double BaseValue(int channel);

private:
    std::string FormatNumber(double value) const;
    std::string Garble(std::string line);

    GaugeOptions options_;
    std::mt19937 random_;
    std::normal_distribution<double> noise_;
    long lines_ = 0;
};

} // namespace velmora::gauge
