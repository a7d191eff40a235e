/*
 * Polls a condition, or just lets time pass, while pumping Qt's event queue so that timers and
 * queued signals fire during the wait.
 */
#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace velmora::testing {

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // `done` is checked before the clock, so even a zero time-out gets one check.
        if (clock.elapsed() > timeoutMs)
            return false;
        // Each pass runs events for at most 10 ms and then sleeps 2 ms, so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void ProcessEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace velmora::testing
