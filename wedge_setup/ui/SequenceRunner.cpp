#include "wedge_setup/ui/SequenceRunner.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <thread>

namespace velmora::keyloom {

SequenceRunner::SequenceRunner(QObject* parent) : QObject(parent) {}

SequenceRunner::~SequenceRunner() = default;

bool SequenceRunner::Run(const std::function<void()>& work)
{
    if (busy_)
        return false;
    busy_ = true;
    emit BusyChanged(true);
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        // Wakes the GUI thread's wait below.
        QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
    });
    // Not a nested QEventLoop: a quitting application ends every event loop
    // of the thread, and the worker may still need the GUI thread.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();

    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    busy_ = false;
    emit BusyChanged(false);
    return true;
}

void SequenceRunner::OnGuiThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

bool SequenceRunner::InsideActiveModal(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && (widget == modal || modal->isAncestorOf(widget));
}

bool SequenceRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* widget = static_cast<const QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override keeps menu shortcuts from firing; the key
        // press that follows is dropped below.
        if (!InsideActiveModal(widget)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (!InsideActiveModal(widget))
            return true;
        break;
    case QEvent::Close:
        // The window cannot go while its device link is busy.
        if (widget->isWindow() && !InsideActiveModal(widget)) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::keyloom
