#include "common/ui/HelpRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora::ui {

HelpRouter::HelpRouter(std::function<int()> resolve, std::function<void(int)> show, QObject* parent)
    : QObject(parent), resolve_(std::move(resolve)), show_(std::move(show))
{
    qApp->installEventFilter(this);
}

HelpRouter::~HelpRouter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void HelpRouter::SetContext(QObject* widget, int context)
{
    widget->setProperty(ContextProperty, context);
}

std::optional<int> HelpRouter::ContextOf(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        const QVariant value = o->property(ContextProperty);
        if (value.isValid())
            return value.toInt();
    }
    return std::nullopt;
}

int HelpRouter::CurrentContext() const
{
    // A popup inside a modal dialog (a combo box list) belongs to the
    // dialog, so the dialog is asked first.
    if (const std::optional<int> dialog = ContextOf(QApplication::activeModalWidget()))
        return *dialog;
    if (const std::optional<int> menu = ContextOf(QApplication::activePopupWidget()))
        return *menu;
    return resolve_ ? resolve_() : NoHelp;
}

void HelpRouter::Trigger()
{
    const int context = CurrentContext();
    // The menu goes away as it does for any command it runs.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        popup = next != popup ? next : nullptr;
    }
    if (context != NoHelp && context != 0 && show_)
        show_(context);
}

bool HelpRouter::eventFilter(QObject* watched, QEvent* event)
{
    // A shortcut override is offered first (a menu or a line edit would
    // otherwise keep the key); the key press follows for widgets that did
    // not ask. Take F1 at whichever comes first, once.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                Trigger();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::ui
