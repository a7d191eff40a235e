#include "wedge_setup/ui/SetupCommandLine.h"

namespace velmora::keyloom {

namespace {
// Names of this length or shorter are kept but not opened.
constexpr int PendingNameMinimum = 9;
}

void SetupCommandLine::Parse(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        ParseParam(argument);
}

void SetupCommandLine::ParseParam(const QString& argument)
{
    QString param = argument;
    if (param.startsWith(u'-') || param.startsWith(u'/'))
        param.remove(0, 1);
    if (!param.startsWith(u'F'))
        return;
    SetupFileArg = param.mid(1);
    if (SetupFileArg.size() >= PendingNameMinimum)
        SetupFilePending = 1;
}

} // namespace velmora::keyloom
