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

class CLorvexView;

struct MenuCommand {
    int id;
    const char* text;
};

QMenu* BuildContextMenu(QWidget* parent, const QString& name, std::initializer_list<MenuCommand> items,
                        const std::function<void(int)>& onCommand);

// Focuses the screen, lets the view enable the items, and runs the menu.
void RunContextMenu(QWidget* screen, QMenu* menu, const CLorvexView* owner, const QPoint& globalPos);

} // namespace velmora::lorvex
