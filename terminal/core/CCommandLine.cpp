/*
 * Parses the terminal's command-line arguments into StartupOptions. ParseCommandLine builds a
 * CCommandLine bound to one StartupOptions. ParseArguments sorts each argument into a switch or a
 * plain argument, and ParseParam writes a field only when the value passes its check, so an
 * earlier valid value survives a later invalid one.
 */
#include "terminal/core/CCommandLine.h"

#include <climits>

namespace velmora::lorvex {

namespace {

struct SetCode {
    const char* code;
    int value;
};

// -A codes that select a command set by index.
const SetCode CommandSetCodes[] = {
    {"MRSM", 0}, {"MRSERIES", 1}, {"LINKCORD", 2}, {"KLOMHW", 3}, {"KLOMSM", 4},
    {"FIELDHIVE", 5}, {"KLOMSP", 6}, {"PSION", 7},
    {"USER1", 10}, {"USER2", 11}, {"USER3", 12}, {"USER4", 13}, {"USER5", 14}};

// -A codes of the customer command sets.
const SetCode CustomerCodes[] = {
    {"CUST_FHREM_ATZB", 1}, {"CUST_FHREM_232_LX24", 2}, {"CUST_FHREM_DIG_LX24", 3},
    {"CUST_FHBASE", 4}, {"CUST_QVANT", 5}, {"CUST_KLOM_AT", 6}, {"CUST_METERRA_PRO", 7}};

const int BaudRateValues[] = {300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Codes match case-insensitively. The command-set table is tried first, and an unknown code
// changes nothing.
void ParseCommandSet(StartupOptions& options, const QString& value)
{
    const QString code = value.toUpper();
    for (const SetCode& entry : CommandSetCodes) {
        if (code == QLatin1String(entry.code)) {
            options.CommandSetCode = static_cast<uint8_t>(entry.value);
            return;
        }
    }
    for (const SetCode& entry : CustomerCodes) {
        if (code == QLatin1String(entry.code)) {
            options.CustomerSetCode = entry.value;
            return;
        }
    }
}

} // namespace

int ReadDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    // Digits stop adding once the value passes INT_MAX, so it stays within long long and the
    // clamps below saturate it. Example: "  -42abc" gives -42, and "99999999999" gives INT_MAX.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value <= INT_MAX)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void CCommandLine::ParseParam(const QString& param, bool isFlag, bool /*isLast*/)
{
    if (!isFlag) {
        // A plain argument without ".lvx" is dropped; when there are several, the last one names
        // the file.
        if (param.toLower().contains(QLatin1String(".lvx"))) {
            options_.ShellCommand = StartupOptions::Shell::FileOpen;
            options_.FileName = param;
        }
        return;
    }
    if (param.isEmpty())
        return;

    const QChar letter = param[0];
    const QString value = param.mid(1);
    // Switch letters match case-sensitively: "-b9600" falls to default and is ignored.
    switch (letter.unicode()) {
    case u'A':
        ParseCommandSet(options_, value);
        break;
    case u'B': {
        const int baud = ReadDecimal(value);
        // Only a rate in BaudRateValues is taken; 9601 leaves BaudOption unchanged.
        for (int rate : BaudRateValues) {
            if (baud == rate)
                options_.BaudOption = baud;
        }
        break;
    }
    case u'C': {
        const int port = ReadDecimal(value);
        if (port >= 1 && port <= 200)
            options_.PortOption = static_cast<uint8_t>(port);
        break;
    }
    case u'D': {
        const int bits = ReadDecimal(value);
        if (bits >= 5 && bits <= 8)
            options_.DataBitsOption = static_cast<uint8_t>(bits);
        break;
    }
    case u'P':
        // Only an upper-case first character E, M, N, O or S counts. It is stored as its ASCII
        // code, and anything after it is ignored.
        if (!value.isEmpty() && QStringLiteral("EMNOS").contains(value[0]))
            options_.ParityOption = static_cast<uint8_t>(value[0].toLatin1());
        break;
    case u'S': {
        const int stop = ReadDecimal(value);
        // 15 stands for one and a half stop bits.
        if (stop == 1 || stop == 2 || stop == 15)
            options_.StopBitsOption = static_cast<uint8_t>(stop);
        break;
    }
    case u'K': {
        // The value is upper-cased, so "-Krtsh" also sets RtsOption; each switch sets the level of
        // one line only.
        const QString line = value.toUpper();
        if (line == QLatin1String("RTSL"))
            options_.RtsOption = 0;
        else if (line == QLatin1String("RTSH"))
            options_.RtsOption = 1;
        else if (line == QLatin1String("DTRL"))
            options_.DtrOption = 0;
        else if (line == QLatin1String("DTRH"))
            options_.DtrOption = 1;
        break;
    }
    case u'H':
        options_.NoSplash = 1;
        break;
    case u'L':
        if (!value.isEmpty())
            options_.CaptureFile = value;
        break;
    default:
        break;
    }
}

void CCommandLine::ParseArguments(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isLast = i == arguments.size() - 1;
        const bool dash = argument.startsWith(u'-');
        // Example: "/home/x.lvx" is a file argument, "/B9600" is a switch, and "-a.lvx" is a
        // switch whose letter a matches nothing.
        const bool slash = argument.startsWith(u'/') && !argument.toLower().contains(QLatin1String(".lvx"));
        if (dash || slash)
            ParseParam(argument.mid(1), true, isLast);
        else
            ParseParam(argument, false, isLast);
    }
}

StartupOptions ParseCommandLine(const QStringList& arguments)
{
    StartupOptions options;
    // The parser only writes through its reference to options, which is returned once every
    // argument is read.
    CCommandLine(options).ParseArguments(arguments);
    return options;
}

} // namespace velmora::lorvex
