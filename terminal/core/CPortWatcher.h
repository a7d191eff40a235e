// Automatic reconnection of the terminal's port. After the session lost its
// device, the watcher looks a few times a second whether the same COM
// number has a device again (the adapter plugged back, or another device
// entered under that number) and then reopens it with the same settings and
// RTS/DTR levels. It tries no open while the device is absent, and keeps
// watching quietly while another program holds the port. A port closed on
// purpose (the user, a port request, another port chosen) is not watched.
// A network port is looked at once a second: a connect on a thread of its
// own asks whether the server accepts again, and the next look reopens the
// port when it did.
#pragma once

#include "terminal/core/CPortSession.h"
#include "terminal/core/PortPresence.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmora::serial::net {
class ServerProbe;
}

namespace velmora::lorvex {

class CPortWatcher : public QObject {
    Q_OBJECT
public:
    // Often enough that a replugged adapter is back well within a second,
    // rarely enough to cost nothing.
    static constexpr int IntervalMs = 250;
    // A network port costs the server a connection per look.
    static constexpr int NetworkIntervalMs = 1000;
    using Probe = std::function<PortPresence(int portNumber)>;

    // Follows `session`'s reports; looks at the port map unless a probe is
    // given.
    explicit CPortWatcher(CPortSession& session, QObject* parent = nullptr);
    CPortWatcher(CPortSession& session, Probe probe, QObject* parent = nullptr);
    ~CPortWatcher() override;

    // Automatic reconnection on or off (on by default). Turned on while a
    // lost device is still missing, the watching starts.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    // A lost device is being looked for now.
    bool IsWatching() const { return timer_.isActive(); }

    // Another program was given the port: nothing reconnects until it is
    // given back.
    void Release();
    // The port was given back (and the terminal tried to open it): a device
    // that is still lost is looked for again.
    void TakeBack();

    // One look (the timer's tick): reopens the port when its device is
    // there again and free.
    void Check();

signals:
    // The watcher opened the port again.
    void Reconnected(int portNumber);

private:
    void OnOpened();
    void OnClosed(CloseReason reason);
    // A lost device should be looked for (the port's state aside).
    bool Wanted() const;
    void Update();
    // One look at a lost network port: reopens it when the server accepted
    // the previous look's connection, else starts the next look.
    void CheckServer(const std::string& url);

    CPortSession& session_;
    Probe probe_;
    QTimer timer_;
    bool enabled_ = true;
    bool lost_ = false;      // the device went away and nothing closed the port on purpose since
    bool released_ = false;  // another program has the port
    int lostPort_ = 0;
    PortPresence opened_;    // the device node last opened
    bool seenAbsent_ = false;
    std::unique_ptr<serial::net::ServerProbe> server_;  // the lost network port's server
};

// The profile value that turns automatic reconnection on or off
// ("Settings/AutoReconnect", on when missing).
bool AutoReconnectSetting();
void SaveAutoReconnectSetting(bool enabled);

} // namespace velmora::lorvex
