/*
 * Builds the places a shipped document may be found: beside the program, then the installed data
 * folder reached from the program folder. FindDocument picks the first of these that exists.
 */
#include "common/ui/InstallPaths.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::ui {

namespace {

QString WithSeparator(const QString& folder)
{
    // Adds '/' unless the text is empty or already ends in one: "bin" gives "bin/", "" stays "".
    // An empty program folder therefore makes the first candidate a bare file name.
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QString InstalledDataFolder(const QString& programFolder)
{
    // Set by the build from the install layout (bin and share under one prefix).
    const QString relative = QStringLiteral(VELMORA_DATA_FROM_BIN);
    const QString base = programFolder.isEmpty() ? QStringLiteral(".") : programFolder;
    // cleanPath folds the ".." steps and drops any trailing slash, so the outer WithSeparator puts
    // the '/' back.
    return WithSeparator(QDir::cleanPath(WithSeparator(base) + relative));
}

QStringList DocumentCandidates(const QString& programFolder, const QString& fileName)
{
    return {WithSeparator(programFolder) + fileName, InstalledDataFolder(programFolder) + fileName};
}

QString FindDocument(const QString& programFolder, const QString& fileName)
{
    const QStringList candidates = DocumentCandidates(programFolder, fileName);
    for (const QString& path : candidates) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return candidates.first();
}

} // namespace velmora::ui
