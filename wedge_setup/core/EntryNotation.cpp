/*
 * Converts between character codes and the brace notation of entry fields, and between codes and
 * the fixed-width byte fields of the device blocks. A commit parses the typed text, stores the low
 * bytes through TextToBytes, and rebuilds the shown text from the stored bytes, so the widget
 * shows exactly what the device will hold. Parsing examines at most ParseLimit characters, and
 * names match regardless of case.
 */
#include "wedge_setup/core/EntryNotation.h"

#include <algorithm>
#include <vector>

namespace velmora::keyloom {

namespace {

constexpr int FirstFunctionKey = 160;
constexpr int FunctionKeyCount = 12;
constexpr int ParseLimit = 200;

bool EqualsIgnoringCase(const char16_t* text, int length, const QString& name)
{
    return length == name.size() && QStringView(text, length).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString CAsciiText::ControlCharName(int code) const
{
    if (code < 0 || code > 31)
        return {};
    return QString::fromLatin1(ControlNames[static_cast<size_t>(code)]);
}

QString CAsciiText::HighCharName(int code) const
{
    if (code >= FirstFunctionKey && code < FirstFunctionKey + FunctionKeyCount)
        return QStringLiteral("F%1").arg(code - FirstFunctionKey + 1);
    return QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char(' '));
}

QString CAsciiText::CharListText(int code) const
{
    QString first;
    if (code >= 0 && code < 32)
        first = ControlCharName(code);
    else if (code == 32)
        first = QStringLiteral("Sp");
    else if (code > 32 && code < 127)
        first = QChar(code);
    // Code 65 gives "A", tab, "65", tab, "\x41". Code 32 gives "Sp". From 127 on, the name part is
    // empty.
    return first + u'\t' + QString::number(code) + u'\t' + QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
}

QString CAsciiText::CodesToDisplay(const char16_t* codes, int count) const
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const int c = codes[i];
        // A literal brace becomes "{{}" so that parsing reads it back as one brace and not as the
        // start of a token.
        if (c == '{')
            text += QStringLiteral("{{}");
        else if (c >= 32 && c <= 126)
            text += QChar(c);
        else if (c < 32)
            text += u'{' + ControlCharName(c) + u'}';
        else
            text += u'{' + HighCharName(c) + u'}';
    }
    return text;
}

int CAsciiText::ParseSpecialChars(char16_t* buffer, int length, int capacity) const
{
    if (length <= 0 || capacity <= 0) {
        if (capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    // Bounding by capacity keeps every read inside the buffer; characters past m are dropped.
    const int m = std::min({length, ParseLimit, capacity});
    std::vector<char16_t> out;
    out.reserve(static_cast<size_t>(m));
    int e = 0;
    while (e < m) {
        const char16_t c = buffer[e];
        if (c != u'{') {
            out.push_back(c);
            ++e;
            continue;
        }
        int close = -1;
        // A token ends at the first closing brace, so in "{{}" the inner text is the single "{".
        for (int j = e + 1; j < m; ++j) {
            if (buffer[j] == u'}') {
                close = j;
                break;
            }
        }
        if (close < 0) {
            out.push_back(u'{');
            ++e;
            continue;
        }
        const char16_t* inner = buffer + e + 1;
        const int k = close - e - 1;
        int code = 0;
        // A hex token needs exactly two digits: "{\x41}" gives 4 * 16 + 1 = 65. Any other length
        // falls through to the name checks.
        if (k == 4 && inner[0] == u'\\' && (inner[1] == u'x' || inner[1] == u'X')) {
            const int hi = velmora::HexDigitValue(inner[2]);
            const int lo = velmora::HexDigitValue(inner[3]);
            if (hi >= 0 && lo >= 0)
                code = hi * 16 + lo;  // 0 cannot be entered: stays literal
        }
        if (code == 0 && k == 1 && inner[0] == u'{')
            code = '{';
        // The name of code 0 is never tried, because 0 here means nothing has matched yet.
        for (int n = 1; code == 0 && n < 32; ++n) {
            if (EqualsIgnoringCase(inner, k, QString::fromLatin1(ControlNames[static_cast<size_t>(n)])))
                code = n;
        }
        for (int f = 0; code == 0 && f < FunctionKeyCount; ++f) {
            // "{F3}" gives 160 + 2 = 162.
            if (EqualsIgnoringCase(inner, k, QStringLiteral("F%1").arg(f + 1)))
                code = FirstFunctionKey + f;
        }
        // An unrecognised or unclosed token keeps only its opening brace, and the scan resumes
        // just after it, so the inner text is copied as plain characters.
        if (code == 0) {
            out.push_back(u'{');
            ++e;
        } else {
            out.push_back(static_cast<char16_t>(code));
            e = close + 1;
        }
    }
    // The output is never longer than what was examined, which fits.
    const int count = std::min(static_cast<int>(out.size()), capacity - 1);
    std::copy_n(out.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}

QString CTextString::BytesToText(std::span<const uint8_t> field) const
{
    QString text;
    for (uint8_t b : field) {
        if (b == 0)
            break;
        text += QChar(b);
    }
    return text;
}

void CTextString::TextToBytes(const QString& text, std::span<uint8_t> field, int maxChars) const
{
    if (field.empty())
        return;
    // One byte is always left for the terminator, so a 21-byte field holds at most 20 characters
    // whatever maxChars is.
    const int room = static_cast<int>(field.size()) - 1;
    const int n = std::min({static_cast<int>(text.size()), std::max(maxChars, 0), room});
    for (int i = 0; i < n; ++i)
        field[static_cast<size_t>(i)] = static_cast<uint8_t>(text[i].unicode() & 0xFF);
    field[static_cast<size_t>(n)] = 0;
}

QString CommitEntryField(const QString& typed, std::span<uint8_t> field, int storeMax)
{
    const CAsciiText ascii;
    const CTextString strings;
    const int read = std::min(static_cast<int>(typed.size()), ParseLimit);
    // The extra element gives ParseSpecialChars room for its terminating 0 even when nothing
    // shrinks.
    std::vector<char16_t> buffer(static_cast<size_t>(read) + 1, 0);
    std::copy_n(reinterpret_cast<const char16_t*>(typed.utf16()), read, buffer.begin());
    int count = ascii.ParseSpecialChars(buffer.data(), read, read + 1);
    count = std::min(count, storeMax);
    // Zeroing storeMax + 1 bytes, bounded by the field, wipes the tail of a longer earlier text.
    // With storeMax 20, bytes 0 to 20 are cleared and at most 20 codes are stored.
    const size_t clear = std::min(field.size(), static_cast<size_t>(storeMax) + 1);
    std::fill_n(field.begin(), clear, 0);
    strings.TextToBytes(QString::fromUtf16(buffer.data(), count), field.first(clear), storeMax);
    // Show what the device will hold: a character above 255 is stored as its
    // low 8 bits, so showing the typed code would turn into different text
    // the next time the field is committed.
    return ShowEntryField(field.first(clear));
}

QString ShowEntryField(std::span<const uint8_t> field)
{
    const CAsciiText ascii;
    const CTextString strings;
    return ascii.CodesToDisplay(strings.BytesToText(field));
}

} // namespace velmora::keyloom
