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

int HelpRouter::CurrentContext() const
{
    for (QObject* w = QApplication::activeModalWidget(); w; w = w->parent()) {
        const QVariant value = w->property(ContextProperty);
        if (value.isValid())
            return value.toInt();
    }
    return resolve_ ? resolve_() : NoHelp;
}

void HelpRouter::Trigger()
{
    const int context = CurrentContext();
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
