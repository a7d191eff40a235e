// Toolbar and menu pictures: the desktop's icon theme by its standard names
// (document-new, edit-cut, ...), with a picture of our own of the same
// meaning where the theme has none, so a button never shows something that
// says another thing.
#pragma once

#include <QIcon>
#include <QString>

namespace velmora::ui {

// The theme's icon `name`, else the bundled picture of that name. Names
// without a bundled picture fall back to an empty icon.
QIcon ThemeIcon(const QString& name);

// The bundled picture alone (what shows without a theme).
QIcon BundledIcon(const QString& name);

} // namespace velmora::ui
