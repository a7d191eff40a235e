// The window directory: how main windows of our programs find each other.
// A registered main window publishes its title and visibility on the session
// bus and accepts posted messages; another program lists the windows, picks
// them by title and posts to them without waiting. Without a session bus the
// directory is empty and every call quietly does nothing.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QThread;

#include <functional>
#include <memory>

namespace velmora::ipc {

// One entry of the directory.
struct WindowEntry {
    QString service;  // bus name, e.g. "com.velmora.Window.p1234"
    QString title;
    bool visible = false;
};

class WindowDirectoryAdaptor;

// Registers one main window for as long as the object lives.
class WindowDirectory : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ServicePrefix = "com.velmora.Window.";
    static constexpr const char* ObjectPath = "/MainWindow";
    static constexpr const char* Interface = "com.velmora.Window";

    struct Callbacks {
        std::function<QString()> title;
        std::function<bool()> visible;
        // A message posted to the window: message, wParam, lParam.
        std::function<void(unsigned, int, int)> postMessage;
        // Restore if minimised, raise, focus.
        std::function<void()> activate;
    };

    explicit WindowDirectory(Callbacks callbacks, QObject* parent = nullptr);
    ~WindowDirectory() override;

    // True when the window is published on the session bus.
    bool IsRegistered() const { return registered_; }
    QString ServiceName() const { return service_; }

    // Every registered window, in the order of their bus names: all are
    // asked at once and a window that does not answer within one short
    // overall deadline (a stopped or hung program) is left out; a window's
    // title and visibility come only from the owner of its name.
    static QList<WindowEntry> ListWindows();
    // Visible windows whose non-empty title (its first 100 characters) begins
    // with one of the prefixes, without regard to case.
    static QList<WindowEntry> FindVisibleWindows(const QStringList& prefixes);
    // The same without holding up the calling thread (a window's GUI
    // thread): the bus is asked on a worker thread, and `done` runs on
    // `context`'s thread with the windows found. The worker ends within the
    // listing's deadline; the owner of `context` waits for it (QThread::wait
    // on the returned thread, which deletes itself when finished) before
    // `context` goes.
    static QThread* FindVisibleWindowsLater(const QStringList& prefixes, QObject* context,
                                            std::function<void(const QList<WindowEntry>&)> done);
    // Posts a message to a window and returns at once. False when it could
    // not be sent at all.
    static bool PostMessage(const QString& service, unsigned message, int wParam, int lParam);
    // Asks a window to come forward; returns at once.
    static bool Activate(const QString& service);

    // Used by the bus adaptor.
    QString Title() const;
    bool Visible() const;
    void Deliver(unsigned message, int wParam, int lParam);
    void DoActivate();

private:
    // This process's windows, read on their own thread.
    static QList<WindowEntry> LocalEntries();
    // Every window: `locals` as given, the others asked on the bus.
    static QList<WindowEntry> ListWindowsWith(const QList<WindowEntry>& locals);
    static QList<WindowEntry> VisibleWithPrefix(const QList<WindowEntry>& windows, const QStringList& prefixes);

    Callbacks callbacks_;
    QString service_;
    QString connectionName_;
    bool registered_ = false;
};

} // namespace velmora::ipc
