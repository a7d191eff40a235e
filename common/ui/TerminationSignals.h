// SIGTERM, SIGHUP and SIGINT (desktop logout, kill, Ctrl+C in the terminal
// that started the program) end either program as File > Exit does, on the
// GUI thread: the handler only writes the signal's number into a socket
// pair, which a socket notifier reads in the event loop. Nobody is left to
// answer a question then, so open dialogs, boxes and menus are dismissed
// and the main window is closed; it saves what it saves on a silent close.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;
class QWidget;

namespace velmora::ui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (the previous ones come back on destruction),
    // as early as possible: a signal during start-up is kept until the
    // main window is there. After the first signal the frame is closed
    // without questions once `ready` holds (a device sequence has finished,
    // for instance); further signals meanwhile change nothing.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The main window to close, and what it must wait for.
    void SetFrame(QWidget* frame, std::function<bool()> ready = {});

    // True from the first signal on: the frame closes without asking.
    static bool Ending();

    // The signal's work without a signal (what the notifier runs).
    void Terminate(int signalNumber);

signals:
    void Received(int signalNumber);

private:
    void OnReadable();
    // One round of the close: dismiss what is modal or open, then close the
    // frame once ready.
    void Step();

    QPointer<QWidget> frame_;
    std::function<bool()> ready_;
    QSocketNotifier* notifier_ = nullptr;
    bool closeQueued_ = false;
    bool done_ = false;
};

} // namespace velmora::ui
