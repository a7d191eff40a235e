/*
 * Drives modal windows and a pseudo-terminal for UI tests. ModalScript polls every 10 ms for the
 * active modal widget, tags it so it is handled once, records its name and any message box text,
 * then hands it to the next queued handler or rejects it and records it as unexpected. ClickLater
 * defers a click to the event loop. HangUpPty owns both ends of a raw pseudo-terminal; Send and
 * Receive use the non-blocking master, and the master can report a hang-up only after ReleaseSlave
 * has closed the test's own slave descriptor.
 */
#include "tests/terminal_ui/DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace velmora::testing {

namespace {
// Set on each modal widget once it is handled, so a window that stays open over several timer
// ticks gets only one handler.
constexpr const char* HandledProperty = "modalScriptHandled";
}

ModalScript::ModalScript()
{
    connect(&timer_, &QTimer::timeout, this, &ModalScript::Check);
    timer_.start(10);
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::Then(std::function<void(QWidget*)> handler)
{
    handlers_.push_back(std::move(handler));
    return *this;
}

void ModalScript::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property(HandledProperty).toBool())
        return;
    modal->setProperty(HandledProperty, true);
    seen << modal->objectName();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        texts << box->text();
    if (handlers_.empty()) {
        unexpected << modal->objectName();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return;
    }
    // The handler is taken off the queue before it runs, so a modal window it opens meets the next
    // handler, not this one.
    auto handler = std::move(handlers_.front());
    handlers_.pop_front();
    handler(modal);
}

void ClickLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

HangUpPty::HangUpPty()
{
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    slavePath_ = name;
    termios t {};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // Non-blocking, so the read in Receive returns at once when nothing has arrived instead of
    // stalling the loop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

HangUpPty::~HangUpPty()
{
    ReleaseSlave();
    if (master_ >= 0)
        close(master_);
}

void HangUpPty::ReleaseSlave()
{
    if (slave_ >= 0)
        close(slave_);
    slave_ = -1;
}

bool HangUpPty::HungUp() const
{
    pollfd p {master_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

unsigned HangUpPty::Speed() const
{
    termios t {};
    if (tcgetattr(master_, &t) != 0)
        return 0;
    return static_cast<unsigned>(cfgetospeed(&t));
}

void HangUpPty::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done; EAGAIN and EINTR retry at once, and any other error drops
        // the rest silently.
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

std::string HangUpPty::Receive(size_t count)
{
    std::string out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < count && clock.elapsed() < 3000) {
        // Events run first so the application under test gets to write what the test is waiting
        // for.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else
            QThread::msleep(5);
    }
    return out;
}

} // namespace velmora::testing
