// The setup utility's command line. Each argument may start with '-' or '/'
// (dropped); one whose first character then is an upper-case 'F' names a
// setup file in the program's folder, to be opened after the next successful
// find. Only a name longer than 8 characters asks for that opening; a shorter
// one is stored but never opened. Everything else is ignored: the program
// always starts with a new setup.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::keyloom {

struct SetupCommandLine {
    QString SetupFileArg;
    int SetupFilePending = 0;

    void Parse(const QStringList& arguments);
    void ParseParam(const QString& argument);
};

} // namespace velmora::keyloom
