// Opening web pages, mail links and documents in the user's programs.
#pragma once

#include <QString>
#include <QUrl>

namespace velmora::ui {

// Hands the address to the desktop; true when a program took it.
bool OpenExternal(const QUrl& url);
// Opens a local file (a PDF guide) in the user's viewer.
bool OpenDocumentFile(const QString& path);

} // namespace velmora::ui
