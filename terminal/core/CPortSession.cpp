#include "terminal/core/CPortSession.h"

#include "common/serial/CRS232.h"
#include "common/serial/PortMap.h"
#include "common/serial/net/NetUrl.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QThread>

#include <algorithm>
#include <thread>
#include <utility>

namespace velmora::lorvex {

CPortSession::CPortSession(QObject* parent) : CPortSession(serial::DefaultPlatform(), parent) {}

CPortSession::CPortSession(std::shared_ptr<serial::SerialPlatform> platform, QObject* parent)
    : QObject(parent), engine_(std::make_unique<serial::CRS232>(std::move(platform)))
{
    timer_.setInterval(PollIntervalMs);
    // A coarse timer may fire up to 5 % late, and at the poll's ceiling
    // (4000 bytes every 50 ms) every late poll leaves bytes behind for good:
    // a device sending that fast would overrun the driver's queue.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CPortSession::Poll);
    engine_->SetArrivalStamping(true);
}

void CPortSession::SetArrivalStamping(bool on)
{
    engine_->SetArrivalStamping(on);
}

CPortSession::~CPortSession()
{
    timer_.stop();
    engine_->Close();
}

void CPortSession::SetSettings(const LineSettings& settings)
{
    settings_ = settings;
}

void CPortSession::SetOpenLevels(std::optional<bool> rtsHigh, std::optional<bool> dtrHigh)
{
    rtsAtOpen_ = rtsHigh;
    dtrAtOpen_ = dtrHigh;
}

void CPortSession::CopySettingsToEngine()
{
    engine_->PortNumber = settings_.port;
    engine_->BaudRate = settings_.baud;
    engine_->Parity = settings_.parity;
    engine_->DataBits = settings_.dataBits;
    engine_->StopBits = settings_.stopBits;
}

bool CPortSession::IsOpen() const
{
    return !opening_ && engine_->IsOpen();
}

bool CPortSession::Open(const LineSettings& settings)
{
    if (IsOpen() && settings.port == settings_.port) {
        ApplyLineSettings(settings);
        return true;
    }
    Close(CloseReason::PortChanged);
    settings_ = settings;
    return Open();
}

bool CPortSession::Open()
{
    return OpenWithLevels(rtsAtOpen_.value_or(true), dtrAtOpen_.value_or(true));
}

bool CPortSession::Reopen()
{
    return OpenWithLevels(rtsAtClose_.value_or(rtsAtOpen_.value_or(true)), dtrAtClose_.value_or(dtrAtOpen_.value_or(true)));
}

bool CPortSession::OpenEngine()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() ||
        !serial::net::IsNetworkUrl(serial::PortMap().DevicePath(settings_.port)))
        return engine_->Open();
    // A server far away or not answering may take seconds: the window keeps
    // painting and its timers keep running meanwhile, but takes no input,
    // as while the setup utility talks to its device.
    opening_ = true;
    applyWhenOpened_ = false;
    const bool gui = qobject_cast<QGuiApplication*>(app) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    bool opened = false;
    std::thread worker([&] {
        opened = engine_->Open();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    opening_ = false;
    if (opened && std::exchange(applyWhenOpened_, false)) {
        CopySettingsToEngine();
        engine_->ApplyLineSettings();
    }
    return opened;
}

bool CPortSession::OpenWithLevels(bool rtsHigh, bool dtrHigh)
{
    if (opening_)
        return false;  // asked from an event handled while a connect runs
    if (IsOpen())
        return true;
    CopySettingsToEngine();
    if (!OpenEngine()) {
        openError_ = engine_->LastOpenError();
        return false;
    }
    openError_ = serial::OpenError::None;
    openedAt_ = serial::ArrivalNow();
    // Opening raises both lines; then each goes where it was asked, DTR
    // first.
    rts_ = dtr_ = LineState::Closed;
    PollModemLines();
    SetLine(dtr_, dtrHigh ? LineState::High : LineState::Low, &serial::CRS232::SetDTR);
    SetLine(rts_, rtsHigh ? LineState::High : LineState::Low, &serial::CRS232::SetRTS);
    emit Opened();
    emit LinesChanged();
    return true;
}

void CPortSession::ReleasePort()
{
    if (rts_ != LineState::Closed)
        rtsAtClose_ = rts_ == LineState::High;
    if (dtr_ != LineState::Closed)
        dtrAtClose_ = dtr_ == LineState::High;
    engine_->Close();
    cts_ = dsr_ = rts_ = dtr_ = LineState::Closed;
}

void CPortSession::Close(CloseReason reason)
{
    if (!IsOpen())
        return;
    if (lent_) {
        closeWhenReturned_ = reason;
        return;
    }
    ReleasePort();
    emit Closed(reason);
    emit LinesChanged();
}

bool CPortSession::ApplyLineSettings(const LineSettings& settings)
{
    const int port = settings_.port;
    settings_ = settings;
    settings_.port = port;
    if (opening_) {
        // The engine is busy opening with the former settings.
        applyWhenOpened_ = true;
        return true;
    }
    CopySettingsToEngine();
    if (!IsOpen())
        return true;
    const bool applied = engine_->ApplyLineSettings();
    emit LineSettingsApplied();
    return applied;
}

QString CPortSession::OpenFailureText() const
{
    QString text = QStringLiteral("Unable to open serial port COM%1.\n").arg(settings_.port) +
                   QStringLiteral("This port is not installed or is already in use.     ");
    const std::string hint = serial::OpenFailureHint(openError_, settings_.port);
    if (!hint.empty())
        text += QLatin1Char('\n') + QString::fromStdString(hint);
    return text;
}

bool CPortSession::Write(QByteArrayView bytes)
{
    if (!IsOpen() || lent_ || bytes.isEmpty())
        return false;
    const bool queued = engine_->Write(bytes.data(), static_cast<int>(bytes.size()));
    if (queued && isSignalConnected(QMetaMethod::fromSignal(&CPortSession::Sent)))
        emit Sent(bytes.toByteArray(), serial::ArrivalNow());
    return queued;
}

int CPortSession::WaitingBytes() const
{
    if (opening_)
        return 0;
    return engine_->InQueueCount();
}

void CPortSession::SetLine(LineState& state, LineState value, void (serial::CRS232::*setLine)(bool))
{
    state = value;
    ((*engine_).*setLine)(value == LineState::High);
}

void CPortSession::ToggleLine(LineState& state, void (serial::CRS232::*setLine)(bool))
{
    if (!IsOpen())
        return;
    SetLine(state, state == LineState::High ? LineState::Low : LineState::High, setLine);
    emit LinesChanged();
}

void CPortSession::ToggleRts()
{
    ToggleLine(rts_, &serial::CRS232::SetRTS);
}

void CPortSession::ToggleDtr()
{
    ToggleLine(dtr_, &serial::CRS232::SetDTR);
}

void CPortSession::PollModemLines()
{
    LineState cts = LineState::Closed;
    LineState dsr = LineState::Closed;
    if (IsOpen()) {
        const uint32_t status = engine_->GetModemStatus();
        cts = (status & serial::MS_CTS_ON) ? LineState::High : LineState::Low;
        dsr = (status & serial::MS_DSR_ON) ? LineState::High : LineState::Low;
    }
    if (cts == cts_ && dsr == dsr_)
        return;
    cts_ = cts;
    dsr_ = dsr;
    emit LinesChanged();
}

void CPortSession::StartPolling()
{
    timer_.start();
}

void CPortSession::StopPolling()
{
    timer_.stop();
}

void CPortSession::Poll()
{
    // A window that runs a message loop while handling a signal would
    // otherwise poll again from inside.
    if (polling_ || lent_ || !IsOpen())
        return;
    polling_ = true;
    PollModemLines();
    if (IsOpen()) {
        // With nothing waiting the read still runs: it returns nothing but
        // finds out whether the device went away. Bytes that arrived before
        // it went away are still read.
        const int waiting = engine_->InQueueCount();
        const int wanted = waiting > 0 ? std::min(waiting, MaxReadPerPoll) : MaxReadPerPoll;
        const int count = engine_->ReadStamped(buffer_.data(), static_cast<unsigned>(wanted), &marks_);
        if (count > 0) {
            const QByteArray bytes(buffer_.data(), count);
            emit Received(bytes);
            emit ReceivedAt(bytes, marks_);
        }
    }
    // A device that went away is released, once everything it sent was
    // read, and stays closed: reconnecting is the user's or the watcher's
    // decision, not a retry loop here.
    if (IsOpen() && engine_->DeviceLost() && engine_->InQueueCount() == 0)
        Close(CloseReason::DeviceLost);
    polling_ = false;
}

serial::CRS232* CPortSession::LendEngine()
{
    if (!IsOpen() || lent_)
        return nullptr;
    lent_ = true;
    return engine_.get();
}

void CPortSession::ReturnEngine()
{
    if (!lent_)
        return;
    lent_ = false;
    if (const std::optional<CloseReason> reason = std::exchange(closeWhenReturned_, std::nullopt))
        Close(*reason);
}

} // namespace velmora::lorvex
