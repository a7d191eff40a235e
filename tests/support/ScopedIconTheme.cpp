/*
 * Builds a one-directory icon theme in a temporary folder, writes a 22×22 green PNG for each
 * requested name, and makes it the current theme. The destructor restores the search paths and
 * theme name that the initializer list saved.
 */
#include "tests/support/ScopedIconTheme.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>

namespace velmora::testing {

ScopedIconTheme::ScopedIconTheme(const QStringList& names) : paths_(QIcon::themeSearchPaths()), theme_(QIcon::themeName())
{
    const QString root = QString::fromStdString(dir_.Path()) + QStringLiteral("/faults-test");
    QDir().mkpath(root + QStringLiteral("/22x22/actions"));
    QFile index(root + QStringLiteral("/index.theme"));
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=faults-test\nDirectories=22x22/actions\n\n[22x22/actions]\nSize=22\nType=Fixed\n");
    index.close();
    for (const QString& name : names) {
        QImage image(22, 22, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        image.save(root + QStringLiteral("/22x22/actions/") + name + QStringLiteral(".png"));
    }
    // The search path is the temporary folder itself, because Qt looks a theme up as a subfolder
    // named after the theme.
    QIcon::setThemeSearchPaths({QString::fromStdString(dir_.Path())});
    QIcon::setThemeName(QStringLiteral("faults-test"));
}

ScopedIconTheme::~ScopedIconTheme()
{
    QIcon::setThemeSearchPaths(paths_);
    QIcon::setThemeName(theme_);
}

} // namespace velmora::testing
