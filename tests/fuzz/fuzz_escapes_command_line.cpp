// Feeds arbitrary UTF-16 text to the escape decoder, the screen renderer and
// the command-line parser, and checks what each promises.
#include "terminal/core/CAsciiText.h"
#include "terminal/core/CCommandLine.h"
#include "terminal/core/CScreenRenderer.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velmora::lorvex;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool NotGivenOr(uint8_t value, int low, int high)
{
    return value == OptionNotGiven || (value >= low && value <= high);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()),
                                            static_cast<qsizetype>(units.size()));

    // Escapes: never longer than the text; escaping the result's low bytes
    // and decoding again gives the same bytes.
    const std::vector<uint16_t> decoded = ConvertEscapes(text);
    Check(decoded.size() <= static_cast<size_t>(text.size()));
    CAsciiText ascii;
    QString escaped;
    for (uint16_t unit : decoded)
        escaped += ascii.GetHexEscape(unit);
    const std::vector<unsigned char> bytes = ConvertEscapesToBytes(escaped);
    Check(bytes.size() == decoded.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        Check(bytes[i] == (decoded[i] & 0xFF));

    // Renderer: pieces are never empty and stay near their flush size.
    CScreenRenderer renderer;
    renderer.ShowSpaces = size & 1;
    renderer.ShowCrLf = (size >> 1) & 1;
    for (const QString& piece : renderer.Append(units))
        Check(!piece.isEmpty() && piece.size() <= 500);
    for (uint16_t unit : units)
        renderer.Typed(unit);

    // Command line: arguments separated by NUL units.
    const StartupOptions options = ParseCommandLine(text.split(QChar(0)));
    Check(NotGivenOr(options.PortOption, 1, 200));
    Check(NotGivenOr(options.DataBitsOption, 5, 8));
    Check(NotGivenOr(options.StopBitsOption, 1, 15));
    Check(NotGivenOr(options.DtrOption, 0, 1) && NotGivenOr(options.RtsOption, 0, 1));
    Check(NotGivenOr(options.CommandSetCode, 0, 14));
    Check(options.CustomerSetCode >= 0 && options.CustomerSetCode <= 7);
    Check(options.ParityOption == OptionNotGiven || QByteArray("EMNOS").contains(static_cast<char>(options.ParityOption)));
    return 0;
}
