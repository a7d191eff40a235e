// Bytes typed as hex in the hex view: two hex digits make one byte, blanks
// may stand between pairs, anything else is refused (the view beeps).
#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace velmora::lorvex::hexfind {

class HexInput {
public:
    struct Result {
        bool accepted = false;
        std::optional<uint8_t> byte;  // a pair was completed
    };
    // One typed character.
    Result Type(char16_t c);
    // Backspace: forgets a half-typed pair (refused when there is none).
    bool Back();
    bool Pending() const { return high_ >= 0; }
    // The half-typed digit, or -1.
    int PendingDigit() const { return high_; }
    void Reset() { high_ = -1; }

private:
    int high_ = -1;
};

// "0d 0A41" as bytes; nothing for an odd digit, a blank inside a pair or
// any other character. Blanks between pairs are allowed.
std::optional<QByteArray> ParseHexBytes(QStringView text);

// The value of a hex digit, or -1.
int HexDigit(char16_t c);

} // namespace velmora::lorvex::hexfind
