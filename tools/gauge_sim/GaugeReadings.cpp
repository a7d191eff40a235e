/*
 * Produces the simulated instrument's text lines. Values adds to each channel's fixed base a
 * linear drift and, when noise is set, a normal draw scaled by the noise option. Format turns
 * those values into one line in the plain, labelled or gauge style through FormatNumber. NextLine
 * counts the line, joins the two steps and, on every garbleEvery-th line, overwrites two
 * characters through Garble. A single mt19937 seeded from the options feeds both the noise and the
 * garbling, so a seed fixes every line, and a garbled line shifts the noise drawn for all the
 * lines after it.
 */
#include "tools/gauge_sim/GaugeReadings.h"

#include <cmath>
#include <cstdio>

namespace velmora::gauge {

GaugeReadings::GaugeReadings(GaugeOptions options)
    : options_(std::move(options)), random_(options_.seed), noise_(0.0, 1.0)
{
}

double GaugeReadings::BaseValue(int channel)
{
    static const double bases[] = {12.0, 25.0, 3.5, -7.25};
    // Masking with 3 wraps any channel index onto the four bases.
    return bases[channel & 3];
}

std::vector<double> GaugeReadings::Values(double seconds)
{
    std::vector<double> values;
    for (int c = 0; c < options_.channels; ++c) {
        // The drift grows linearly: at 0.02 per minute, 90 seconds add 0.03.
        double v = BaseValue(c) + options_.driftPerMinute * seconds / 60.0;
        if (options_.noise > 0)
            v += options_.noise * noise_(random_);
        values.push_back(v);
    }
    return values;
}

std::string GaugeReadings::FormatNumber(double value) const
{
    char text[64];
    // Values that would round to zero print as zero, so with 3 decimals -0.0004 shows "0.000"
    // rather than "-0.000".
    const double shown = std::abs(value) < 0.5 * std::pow(10.0, -options_.decimals) ? 0.0 : value;
    if (options_.style == ReadingStyle::Gauge) {
        // Sign always, three integer digits at least, as dial gauges print.
        std::snprintf(text, sizeof text, "%+0*.*f", options_.decimals + 5, options_.decimals, shown);
    } else {
        std::snprintf(text, sizeof text, "%.*f", options_.decimals, shown);
    }
    std::string s = text;
    if (options_.decimalComma)
        for (char& ch : s)
            if (ch == '.')
                ch = ',';
    return s;
}

std::string GaugeReadings::Format(const std::vector<double>& values) const
{
    std::string line;
    for (size_t c = 0; c < values.size(); ++c) {
        const std::string number = FormatNumber(values[c]);
        switch (options_.style) {
        case ReadingStyle::Plain:
            line += (c ? " " : "") + number;
            break;
        case ReadingStyle::Label:
            line += (c ? "," : "") + ("ch" + std::to_string(c + 1)) + ":" + number;
            break;
        case ReadingStyle::Gauge:
            line += (c ? "\t" : "") + number + (options_.unit.empty() ? "" : " " + options_.unit);
            break;
        }
    }
    return line;
}

// A line as a noisy cable delivers it: two characters replaced by ones that
// are no digits, so a parser has to skip it.
std::string GaugeReadings::Garble(std::string line)
{
    static const char junk[] = "#?~%";
    for (int i = 0; i < 2 && !line.empty(); ++i)
        line[random_() % line.size()] = junk[random_() % 4];
    return line;
}

std::string GaugeReadings::NextLine(double seconds)
{
    ++lines_;
    std::string line = Format(Values(seconds));
    if (options_.garbleEvery > 0 && lines_ % options_.garbleEvery == 0)
        line = Garble(std::move(line));
    return line;
}

} // namespace velmora::gauge
