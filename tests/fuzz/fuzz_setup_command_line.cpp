// Feeds arbitrary argument lists (arguments separated by NUL bytes, decoded
// as the program decodes its own) to the setup utility's command line, and
// compares the outcome with the rule as stated: an argument, without one
// leading '-' or '/', that starts with an upper-case 'F' names the setup
// file; a name longer than 8 characters asks for it to be opened, and a later
// shorter one does not take that back. The widget-free parser is all of the
// command line there is; joining the name to the program's folder happens in
// the application object and is not reached here.
#include "wedge_setup/ui/SetupCommandLine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using velmora::keyloom::SetupCommandLine;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            arguments.append(QString::fromLocal8Bit(reinterpret_cast<const char*>(data + start), static_cast<qsizetype>(i - start)));
            start = i + 1;
        }
    }

    SetupCommandLine commandLine;
    commandLine.Parse(arguments);

    QString name;
    int pending = 0;
    for (const QString& argument : arguments) {
        const bool marked = !argument.isEmpty() && (argument.front() == u'-' || argument.front() == u'/');
        const QString param = marked ? argument.sliced(1) : argument;
        if (param.isEmpty() || param.front() != u'F')
            continue;
        name = param.sliced(1);
        if (name.size() > 8)
            pending = 1;
    }
    Check(commandLine.SetupFileArg == name);
    Check(commandLine.SetupFilePending == pending);
    return 0;
}
