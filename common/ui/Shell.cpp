/*
 * Both functions pass a URL to QDesktopServices::openUrl and return its result; a local path
 * becomes a file URL first.
 */
#include "common/ui/Shell.h"

#include <QDesktopServices>

namespace velmora::ui {

bool OpenExternal(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool OpenDocumentFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velmora::ui
