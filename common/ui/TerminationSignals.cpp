#include "common/ui/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::ui {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
// How often the close looks again for a box to dismiss or a sequence that
// has ended.
constexpr int kStepMs = 20;

// [0] written by the handler, [1] read by the notifier.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_ending{false};
struct sigaction g_previous[kSignals.size()];

extern "C" void OnSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Async-signal-safe; a full socket means a signal is pending already.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    g_ending = false;
    // One set of handlers per process; another instance only answers
    // Terminate().
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
        // A signal the starter ignores (nohup, a background job) stays
        // ignored.
        if (g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_ending = false;
}

void TerminationSignals::SetFrame(QWidget* frame, std::function<bool()> ready)
{
    frame_ = frame;
    ready_ = std::move(ready);
}

bool TerminationSignals::Ending()
{
    return g_ending.load();
}

void TerminationSignals::OnReadable()
{
    unsigned char buffer[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = ::read(g_pipe[1], buffer, sizeof buffer)) > 0)
        last = buffer[got - 1];
    if (last != 0)
        Terminate(last);
}

void TerminationSignals::Terminate(int signalNumber)
{
    if (g_ending.exchange(true))
        return;
    emit Received(signalNumber);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        Step();
        if (done_)
            timer->deleteLater();
    });
    timer->start(kStepMs);
    Step();
}

void TerminationSignals::Step()
{
    if (done_)
        return;
    // Menus and modal windows first: a rejected dialog changes nothing, a
    // rejected question is the safe answer.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    if (!frame_ || closeQueued_ || (ready_ && !ready_()))
        return;
    // Queued: a box the close itself opens is dismissed by the next step
    // instead of waiting inside this one.
    closeQueued_ = true;
    QPointer<QWidget> frame = frame_;
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            closeQueued_ = false;
            if (!frame || !frame->close())
                return;
            done_ = true;
            // The help window and whatever else is left go with it, so the
            // application ends as after the last window.
            QApplication::closeAllWindows();
        },
        Qt::QueuedConnection);
}

} // namespace velmora::ui
