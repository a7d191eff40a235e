/*
 * Parses a text line into labelled numeric readings and cuts a byte stream into such lines.
 * ParseReadingLine first decides whether commas are decimal commas. It then splits fields on
 * spaces, tabs, semicolons and non-decimal commas, and reads each as label:number, label=number, a
 * bare number named by its position, or a label whose number is the next field. One garbled number
 * rejects the whole line. ReadingLineSplitter collects bytes up to CR or LF and stamps each line
 * with its first byte's arrival time. It drops overlong lines and, after Reset(false), the first
 * partial line.
 */
#include "terminal/plot/core/ReadingParser.h"

#include <cerrno>
#include <cstdlib>

namespace velmora::lorvex::plot {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ';' || c == ',';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A unit after a number: letters, '%', '/', and the bytes of non-ASCII
// characters (°C, µm).
bool IsUnitText(std::string_view s)
{
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Digits are not unit text, so "12.5m2" is garbled rather than 12.5.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' || c == '/' || u >= 0x80))
            return false;
    }
    return true;
}

enum class Field { NotNumber, Number, Garbled };

// "+012.345", "-0.0021IN", "1e-3", "12.5mm". A field that starts as a
// number ("+", "-", ".", a digit) but is none is garbled.
Field ReadNumber(std::string_view field, double& value)
{
    if (field.empty())
        return Field::NotNumber;
    const char first = field[0];
    // A lone sign or point is a word, not the start of a number.
    const bool starts = IsDigit(first) || ((first == '+' || first == '-' || first == '.') && field.size() > 1);
    if (!starts)
        return Field::NotNumber;
    // Sign, digits, one point, digits, an exponent: strtod alone would also
    // take "inf", "nan" and hexadecimal.
    size_t i = (first == '+' || first == '-') ? 1 : 0;
    size_t digits = 0;
    while (i < field.size() && IsDigit(field[i]))
        ++i, ++digits;
    if (i < field.size() && field[i] == '.') {
        ++i;
        while (i < field.size() && IsDigit(field[i]))
            ++i, ++digits;
    }
    // "+.x" starts like a number but has no digits, so it is garbled.
    if (!digits)
        return Field::Garbled;
    // The exponent is taken only when digits follow. In "12e" the 'e' then passes as a unit, and
    // the field reads 12.
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        size_t j = i + 1;
        if (j < field.size() && (field[j] == '+' || field[j] == '-'))
            ++j;
        if (j < field.size() && IsDigit(field[j])) {
            while (j < field.size() && IsDigit(field[j]))
                ++j;
            i = j;
        }
    }
    if (!IsUnitText(field.substr(i)))
        return Field::Garbled;
    const std::string text(field.substr(0, i));
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    // A value beyond double's range, such as "1e999", sets ERANGE and makes the field garbled.
    return errno == ERANGE ? Field::Garbled : Field::Number;
}

} // namespace

std::vector<Reading> ParseReadingLine(std::string_view line)
{
    // Decimal commas: only when no field could be a list of numbers.
    bool decimalComma = line.find('.') == std::string_view::npos && line.find(',') != std::string_view::npos;
    if (decimalComma) {
        size_t start = 0;
        while (start <= line.size() && decimalComma) {
            size_t end = line.find_first_of(" \t;", start);
            if (end == std::string_view::npos)
                end = line.size();
            const std::string_view field = line.substr(start, end - start);
            const size_t comma = field.find(',');
            if (comma != std::string_view::npos
                && (field.find(',', comma + 1) != std::string_view::npos || comma == 0 || comma + 1 >= field.size()
                    || !IsDigit(field[comma - 1]) || !IsDigit(field[comma + 1])))
                decimalComma = false;
            start = end + 1;
        }
    }

    std::vector<Reading> readings;
    std::string pendingLabel;  // "temp:" before its number
    int position = 0;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = start;
        // A comma separates fields unless commas are decimal.
        while (end < line.size() && !(IsSeparator(line[end]) && !(decimalComma && line[end] == ',')))
            ++end;
        std::string field(line.substr(start, end - start));
        start = end + 1;
        // Repeated separators give empty fields, which are passed over.
        if (field.empty())
            continue;
        if (decimalComma)
            for (char& c : field)
                if (c == ',')
                    c = '.';
        std::string label;
        std::string_view number = field;
        const size_t mark = field.find_first_of(":=");
        if (mark != std::string::npos) {
            label = field.substr(0, mark);
            number = std::string_view(field).substr(mark + 1);
            // "temp:" with nothing after it labels the next field instead.
            if (number.empty()) {
                pendingLabel = label;
                continue;
            }
        } else if (!pendingLabel.empty()) {
            label = pendingLabel;
        }
        double value = 0;
        switch (ReadNumber(number, value)) {
        case Field::Garbled:
            return {};
        case Field::NotNumber:
            // Rubbish after a mark rejects the line. A word under a pending label is ignored and
            // uses up the label, so in "temp: C 21" the 21 is named by position.
            if (!label.empty() && mark != std::string::npos)
                return {};  // "ch1:#.3": a named value that is rubbish
            break;          // a word or a unit
        case Field::Number:
            // Only unlabelled numbers advance position: "a:1 5 7" gives a, 1 and 2.
            if (label.empty())
                label = std::to_string(++position);
            readings.push_back({label, value});
            break;
        }
        pendingLabel.clear();
    }
    return readings;
}

void ReadingLineSplitter::Reset(bool atLineStart)
{
    line_.clear();
    overflowing_ = false;
    skipToLineEnd_ = !atLineStart;
}

void ReadingLineSplitter::Feed(const char* bytes, int count, const serial::ArrivalMarks& marks)
{
    size_t mark = 0;
    serial::ArrivalTime now;
    for (int i = 0; i < count; ++i) {
        // Each byte takes the time of the last mark at or before its offset.
        while (mark < marks.size() && marks[mark].offset <= i)
            now = marks[mark++].time;
        const char c = bytes[i];
        // CR and LF each end a line; the empty line between CR and LF is passed over because line_
        // is empty.
        if (c == '\r' || c == '\n') {
            // The end of a skipped fragment only stops the skipping; the next line is read
            // normally.
            if (skipToLineEnd_) {
                skipToLineEnd_ = false;
            } else if (overflowing_) {
                // An overlong line counts once, at its end.
                ++overlong_;
            } else if (!line_.empty()) {
                handler_(line_, lineTime_);
            }
            line_.clear();
            overflowing_ = false;
            continue;
        }
        if (skipToLineEnd_ || overflowing_)
            continue;
        if (line_.empty())
            lineTime_ = now;
        // A line reaching MaxLine is dropped, and its remaining bytes are skipped up to its end.
        if (line_.size() >= MaxLine) {
            overflowing_ = true;
            line_.clear();
            continue;
        }
        line_.push_back(c);
    }
}

} // namespace velmora::lorvex::plot
