#include "terminal/core/CScreenRenderer.h"

namespace velmora::lorvex {

namespace {
const QString LineBreak = QStringLiteral("\n");
}

std::vector<QString> CScreenRenderer::Append(const uint16_t* chars, int count)
{
    std::vector<QString> pieces;
    QString pending;
    int weight = 0;
    // Where the line break written after a {CR} sits in `pending`, while it is
    // still the last thing there; -1 otherwise.
    qsizetype crBreakAt = -1;

    for (int i = 0; i < count; ++i) {
        if (weight > FlushWeight) {
            pieces.push_back(pending);
            pending.clear();
            weight = 0;
            crBreakAt = -1;
        }
        const int c = chars[i] & 0xFF;
        if (c >= 32 && c <= 126 && !(c == 32 && ShowSpaces == 1)) {
            pending += QLatin1Char(static_cast<char>(c));
            weight += PlainWeight;
            AfterLineBreak = 0;
            crBreakAt = -1;
        } else if (c == 13) {
            if (ShowCrLf == 1)
                pending += ascii_.GetCharText(13, 1);
            crBreakAt = pending.size();
            pending += LineBreak;
            weight += NamedWeight;
            AfterLineBreak = 1;
        } else if (c == 10) {
            if (ShowCrLf == 1) {
                // CR LF shows as {CR}{LF} and one line break, as long as the
                // break after {CR} has not been written yet.
                if (AfterLineBreak == 1 && crBreakAt >= 0 && crBreakAt == pending.size() - LineBreak.size())
                    pending.truncate(crBreakAt);
                pending += ascii_.GetCharText(10, 1);
                pending += LineBreak;
                weight += NamedWeight;
            } else if (AfterLineBreak == 0) {
                pending += LineBreak;
                weight += NamedWeight;
            }
            AfterLineBreak = 0;
            crBreakAt = -1;
        } else {
            // Other control characters, a space shown by name, 127 to 255.
            pending += ascii_.GetCharText(c, 1);
            weight += NamedWeight;
            AfterLineBreak = 0;
            crBreakAt = -1;
        }
    }
    if (!pending.isEmpty())
        pieces.push_back(pending);
    return pieces;
}

QString CScreenRenderer::Typed(int keyCode, int newLineKey)
{
    if (newLineKey == 1)
        return LineBreak;

    QString text;
    if (keyCode >= 32) {
        if (keyCode < 127 && !(keyCode == 32 && ShowSpaces == 1))
            text = QChar(static_cast<char16_t>(keyCode));
        else
            text = ascii_.GetCharText(keyCode & 0xFF, 1);
    } else if (keyCode == 10) {
        if (ShowCrLf == 1)
            text = ascii_.GetCharText(10, 1);
        else if (AfterLineBreak != 1)
            text = LineBreak;
    } else if (keyCode == 13) {
        // Without ShowCrLf the carriage return itself is the line break.
        if (ShowCrLf == 1)
            text = ascii_.GetCharText(13, 1) + LineBreak;
        else
            text = LineBreak;
    } else {
        text = ascii_.GetCharText(keyCode, 1);
    }
    AfterLineBreak = keyCode == LineBreakChar ? 1 : 0;
    return text;
}

} // namespace velmora::lorvex
