// Helpers for the tests of the installed tree: where the test installation
// is (a DESTDIR the CTest fixture fills with `cmake --install`), running
// the desktop's own tools on it, reading desktop entries and expanding their
// Exec lines as a launcher does, and the help pages' titles by context.
#pragma once

#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Texts in test failure messages ("<< path").
inline std::ostream& operator<<(std::ostream& os, const QString& text)
{
    return os << text.toStdString();
}

namespace velmora::installtest {

// The DESTDIR root, and a path under the installed prefix ("bin/Lorvex").
QString DestDir();
QString Installed(const QString& relative);
// The folder the programs are built into (the build's bin).
QString BuildBin();
// The help pages' source folder.
QString HelpSource();

// Fails with a hint when the fixture has not installed the tree.
::testing::AssertionResult TreeIsInstalled();

struct RunResult {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs a program to its end (at most `timeoutMs`).
RunResult RunTool(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              int timeoutMs = 60000);
// True when `name` is found on PATH.
bool HaveProgram(const QString& name);
// Fails naming the Debian package to install when a tool is missing.
::testing::AssertionResult ToolPresent(const QString& program, const QString& package);

// The [Desktop Entry] group of a desktop file, key to value.
QMap<QString, QString> ReadDesktopEntry(const QString& path);
// The Exec line as a launcher runs it for `file` (empty: started from the
// menu): program first, then the arguments. %f inside an argument is
// replaced; an argument that was only %f goes when there is no file.
QStringList ExpandExec(const QString& exec, const QString& file);

// Help contexts of a program ("lorvex", "keyloom") and the <title> of the
// help page of a context, read from the sources.
QList<int> HelpContexts(const QString& program);
QString HelpPageTitle(const QString& program, int context);

} // namespace velmora::installtest
