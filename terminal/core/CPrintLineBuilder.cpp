#include "terminal/core/CPrintLineBuilder.h"

namespace velmora::lorvex {

namespace {
constexpr QChar CR(13);
}

QString CPrintLineBuilder::Normalise(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QString(CR));
    out.replace(QLatin1Char('\n'), CR);
    out.replace(QChar::ParagraphSeparator, CR);
    out.replace(QChar::LineSeparator, CR);
    if (out.endsWith(CR))
        out.chop(1);
    return out;
}

CPrintLineBuilder::CPrintLineBuilder(const QString& text, Measure measure, double bodyWidth, double roomWidth)
    : text_(Normalise(text)), measure_(std::move(measure)), bodyWidth_(bodyWidth), roomWidth_(roomWidth)
{
}

bool CPrintLineBuilder::Next(QString& line)
{
    line.clear();
    if (pos_ >= text_.size())
        return false;
    if (text_[pos_] == CR) {
        ++pos_;
        line = QStringLiteral(" ");
        return true;
    }
    // The first character always goes in, so even a body narrower than one
    // character makes progress.
    line += text_[pos_++];
    while (pos_ < text_.size() && text_[pos_] != CR && line.size() < MaxLineLength &&
           measure_(line) + roomWidth_ < bodyWidth_)
        line += text_[pos_++];
    // The carriage return that ends this line is not printed, also when the
    // line was full just before it (no empty line follows a full one).
    if (pos_ < text_.size() && text_[pos_] == CR)
        ++pos_;
    return true;
}

} // namespace velmora::lorvex
