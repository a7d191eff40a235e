// Cuts the text to print into lines for the page body: a carriage return
// ends a line (an empty one prints as one blank), a line also ends before
// it would come within two characters of the body width, and no line holds
// more than 2000 characters. Width is measured by the caller's font, so
// the rule holds for any printer and font size.
#pragma once

#include <QString>

#include <functional>

namespace velmora::lorvex {

class CPrintLineBuilder {
public:
    static constexpr int MaxLineLength = 2000;

    // Width of a text in the caller's units (thousandths of an inch).
    using Measure = std::function<double(const QString&)>;

    // `roomWidth` is the width of the two characters kept free at the end.
    CPrintLineBuilder(const QString& text, Measure measure, double bodyWidth, double roomWidth);
    virtual ~CPrintLineBuilder() = default;

    // The next line, or false at the end of the text.
    bool Next(QString& line);

    // Line ends as carriage returns (CR LF and LF alike), one carriage
    // return at the very end dropped.
    static QString Normalise(const QString& text);

private:
    QString text_;
    Measure measure_;
    double bodyWidth_;
    double roomWidth_;
    qsizetype pos_ = 0;
};

} // namespace velmora::lorvex
