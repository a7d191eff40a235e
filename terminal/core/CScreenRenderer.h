// What the communications screen shows for received, transmitted and typed
// characters: the text pieces to append at the end of the control. The
// widget only feeds characters in and writes the pieces it gets back, in
// order, each as one insertion at the end of the text (in the colour of the
// kind of text it is showing).
//
// A line break is written as "\n" (one new line in the text control).
#pragma once

#include "terminal/core/CAsciiText.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::lorvex {

class CScreenRenderer {
public:
    // The character that breaks the line (a carriage return).
    static constexpr int LineBreakChar = 13;
    // Pending text is written once its weight exceeds this...
    static constexpr int FlushWeight = 400;
    // ...where a plain character weighs 1 and a named or line-break piece 8.
    static constexpr int PlainWeight = 1;
    static constexpr int NamedWeight = 8;

    virtual ~CScreenRenderer() = default;

    // Display options of the view; the view may change them at any time.
    int ShowSpaces = 0;  // 1: a space is shown as {Space}
    int ShowCrLf = 0;    // 1: CR and LF are shown as {CR} and {LF} before their line break
    // 1 when the last character shown was a carriage return, so that a
    // following line feed adds no second line break. Kept across appends.
    int AfterLineBreak = 0;

    // Received or transmitted characters (only the low 8 bits of each count).
    // Returns the pieces to write, in order: a piece is cut whenever the
    // pending text's weight exceeds FlushWeight, and the rest is the last
    // piece. Returns no piece when nothing is to be shown.
    std::vector<QString> Append(const uint16_t* chars, int count);
    std::vector<QString> Append(const std::vector<uint16_t>& chars)
    {
        return Append(chars.data(), static_cast<int>(chars.size()));
    }

    // One character typed into the screen (its key code, which may exceed
    // 255). Returns the text to insert (possibly empty). newLineKey 1 (the
    // New Line button) inserts a line break and leaves the state alone.
    QString Typed(int keyCode, int newLineKey = 0);

private:
    CAsciiText ascii_;
};

} // namespace velmora::lorvex
