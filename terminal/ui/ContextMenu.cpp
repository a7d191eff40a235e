/*
 * Builds a named menu whose actions carry their command id and report it through `onCommand`, then
 * runs it modally and deletes it, so each menu from BuildContextMenu serves a single run.
 */
#include "terminal/ui/ContextMenu.h"

#include <QMenu>

namespace velmora::lorvex {

QMenu* BuildContextMenu(QWidget* parent, const QString& name, std::initializer_list<MenuCommand> items,
                        const std::function<void(int)>& onCommand)
{
    auto* menu = new QMenu(name, parent);
    menu->setObjectName(name);
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::number(item.id));
        // The id is copied into the lambda because the initializer list lives only for this call.
        const int commandId = item.id;
        QObject::connect(action, &QAction::triggered, menu, [onCommand, commandId] { onCommand(commandId); });
    }
    return menu;
}

void RunContextMenu(QWidget* screen, QMenu* menu, const std::function<void(QMenu*)>& prepare, const QPoint& globalPos)
{
    screen->setFocus(Qt::MouseFocusReason);
    if (prepare)
        prepare(menu);
    menu->exec(globalPos);
    // exec blocks until the menu closes, so the actions have already fired here.
    delete menu;
}

} // namespace velmora::lorvex
