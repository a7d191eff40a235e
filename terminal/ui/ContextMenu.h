// The screens' context menus: named menus whose actions carry their command
// ids as object names and report them to the screen.
#pragma once

#include <QPoint>

#include <functional>
#include <initializer_list>

class QMenu;
class QString;
class QWidget;

namespace velmora::lorvex {

struct MenuCommand {
    int id;
    const char* text;
};

QMenu* BuildContextMenu(QWidget* parent, const QString& name, std::initializer_list<MenuCommand> items,
                        const std::function<void(int)>& onCommand);

// Focuses the screen, lets `prepare` enable the items, runs the menu and
// deletes it.
void RunContextMenu(QWidget* screen, QMenu* menu, const std::function<void(QMenu*)>& prepare, const QPoint& globalPos);

} // namespace velmora::lorvex
