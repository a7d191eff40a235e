#include "terminal/ui/PaneFocusKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora::lorvex {

bool PaneFocusKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return QObject::eventFilter(watched, event);
    // Neither sent nor inserted; the release is swallowed with the press.
    if (event->type() == QEvent::KeyPress) {
        const bool back = key->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        // A plain Tab given to the window moves the focus as Qt's own tab
        // handling does (order, skipped hidden or disabled controls, one
        // stop per radio-button group).
        QKeyEvent step(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                       back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(static_cast<QWidget*>(watched)->window(), &step);
    }
    event->accept();
    return true;
}

} // namespace velmora::lorvex
