/*
 * Keeps the recent-file list in the default QSettings, group "Recent File List". ReadRecentFiles
 * collects File1..FileN in order and skips empty values; AddRecentFile rewrites the whole group
 * from the list it builds.
 */
#include "common/ui/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace velmora::ui {

namespace {
const QString Group = QStringLiteral("Recent File List");
}

QStringList ReadRecentFiles(int count)
{
    QSettings settings;
    settings.beginGroup(Group);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

QStringList AddRecentFile(const QString& path, int count)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = ReadRecentFiles(count);
    // Removing before prepending keeps a path from appearing twice. The comparison is exact on the
    // absolute path.
    files.removeAll(full);
    files.prepend(full);
    while (files.size() > count)
        files.removeLast();
    QSettings settings;
    settings.beginGroup(Group);
    // Clearing the group first drops stale keys, for instance File5 after the list shrinks to
    // four. It also closes gaps that empty entries left.
    settings.remove(QString());
    for (int i = 0; i < files.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), files[i]);
    return files;
}

} // namespace velmora::ui
