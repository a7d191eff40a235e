// The recent-file list both programs keep in their profile: the section
// "Recent File List" with entries File1..FileN, newest first.
#pragma once

#include <QStringList>

namespace velmora::ui {

// The entries stored now (empty ones left out), at most `count`.
QStringList ReadRecentFiles(int count);
// Puts `path` (made absolute) first, drops its older entry and whatever
// falls beyond `count`, stores the list and returns it.
QStringList AddRecentFile(const QString& path, int count);

} // namespace velmora::ui
