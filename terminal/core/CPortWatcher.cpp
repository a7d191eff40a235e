#include "terminal/core/CPortWatcher.h"

#include "common/serial/net/NetUrl.h"
#include "common/serial/net/ServerProbe.h"

#include <QSettings>

namespace velmora::lorvex {

namespace {

const QString kAutoReconnectKey = QStringLiteral("Settings/AutoReconnect");

} // namespace

CPortWatcher::CPortWatcher(CPortSession& session, QObject* parent) : CPortWatcher(session, ProbePort, parent) {}

CPortWatcher::CPortWatcher(CPortSession& session, Probe probe, QObject* parent)
    : QObject(parent), session_(session), probe_(std::move(probe))
{
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CPortWatcher::Check);
    connect(&session_, &CPortSession::Opened, this, &CPortWatcher::OnOpened);
    connect(&session_, &CPortSession::Closed, this, &CPortWatcher::OnClosed);
}

CPortWatcher::~CPortWatcher() = default;

void CPortWatcher::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Update();
}

void CPortWatcher::Release()
{
    released_ = true;
    Update();
}

void CPortWatcher::TakeBack()
{
    released_ = false;
    Update();
}

void CPortWatcher::OnOpened()
{
    // Whoever opened the port, nothing is missing any more.
    lost_ = false;
    released_ = false;
    opened_ = probe_(session_.Settings().port);
    server_.reset();
    Update();
}

void CPortWatcher::OnClosed(CloseReason reason)
{
    lost_ = reason == CloseReason::DeviceLost;
    lostPort_ = session_.Settings().port;
    seenAbsent_ = false;
    server_.reset();
    const bool network = lost_ && serial::net::IsNetworkUrl(probe_(lostPort_).path);
    timer_.setInterval(network ? NetworkIntervalMs : IntervalMs);
    Update();
}

bool CPortWatcher::Wanted() const
{
    return lost_ && enabled_ && !released_;
}

void CPortWatcher::Update()
{
    const bool watch = Wanted() && !session_.IsOpen();
    if (watch && !timer_.isActive())
        timer_.start();
    else if (!watch)
        timer_.stop();
}

void CPortWatcher::Check()
{
    if (!Wanted())
        return;
    // Another port chosen meanwhile: the lost one is no longer wanted.
    if (session_.IsOpen() || session_.Settings().port != lostPort_) {
        lost_ = false;
        Update();
        return;
    }
    const PortPresence now = probe_(lostPort_);
    if (serial::net::IsNetworkUrl(now.path)) {
        CheckServer(now.path);
        return;
    }
    if (timer_.interval() != IntervalMs)
        timer_.setInterval(IntervalMs);  // the entry became a local device
    server_.reset();
    if (!now.present) {
        seenAbsent_ = true;
        return;
    }
    // The node of the lost device may linger until its last user lets go;
    // only a node that went away and came back, or another one, is a device.
    if (!seenAbsent_ && now.SameNode(opened_))
        return;
    // Held by another program, or its permissions not set yet: the next
    // look tries again, without a word.
    if (!session_.Reopen())
        return;
    emit Reconnected(lostPort_);
}

void CPortWatcher::CheckServer(const std::string& url)
{
    if (timer_.interval() != NetworkIntervalMs)
        timer_.setInterval(NetworkIntervalMs);
    if (!server_ || server_->Url() != url)
        server_ = std::make_unique<serial::net::ServerProbe>(url);
    switch (server_->Take()) {
    case serial::net::ServerProbe::Answer::Waiting:
        return;  // a slow server or name lookup: this look is still running
    case serial::net::ServerProbe::Answer::Accepts:
        // Another client may have taken the port since: the next look asks again.
        if (session_.Reopen())
            emit Reconnected(lostPort_);
        return;
    case serial::net::ServerProbe::Answer::None:
    case serial::net::ServerProbe::Answer::Refuses:
        server_->Start();
        return;
    }
}

bool AutoReconnectSetting()
{
    return QSettings().value(kAutoReconnectKey, true).toBool();
}

void SaveAutoReconnectSetting(bool enabled)
{
    QSettings().setValue(kAutoReconnectKey, enabled);
}

} // namespace velmora::lorvex
