// Where the programs find the documents that ship with them (the user's
// guides). In the build folder they sit beside the program; an installed
// program finds them in its data folder, reached from the program's own
// folder (<prefix>/bin/../share/velmora-serial), so the tree works under any
// prefix. The program folder is QCoreApplication::applicationDirPath().
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::ui {

// The installed data folder seen from `programFolder`, ending in '/'.
QString InstalledDataFolder(const QString& programFolder);

// The places `fileName` is looked for, in order: beside the program, then
// the installed data folder.
QStringList DocumentCandidates(const QString& programFolder, const QString& fileName);

// The first of the candidates that exists; when none does, the one beside
// the program (the path the programs' messages name).
QString FindDocument(const QString& programFolder, const QString& fileName);

} // namespace velmora::ui
