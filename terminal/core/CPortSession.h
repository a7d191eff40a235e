// The terminal's serial port session: the one owner of the port engine.
// It opens, closes and reconfigures the port, polls it every 50 ms (modem
// lines, then at most 4000 received bytes), drives RTS/DTR and applies the
// device-lost rule. It only reports: windows connect to its signals and call
// its operations; none of them touches the engine.
#pragma once

#include "common/serial/ArrivalTime.h"
#include "common/serial/OpenFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace velmora::serial {
class CRS232;
class SerialPlatform;
}

namespace velmora::lorvex {

// What a handshake indicator shows: the port is closed, or the line is low
// or high.
enum class LineState { Closed, Low, High };

// The five line settings of a port (COM number and the line format).
struct LineSettings {
    int port = 1;
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;  // 1, 2, or 15 for one and a half

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Why the port was closed.
enum class CloseReason {
    User,                // the Serial Port check box
    PortRequest,         // another program asked for the port
    PortChanged,         // another port number was chosen
    ConfigurationLoaded, // a configuration file brought its own settings
    DeviceLost,          // the device went away (far end closed, unplugged)
};

class CPortSession : public QObject {
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 50;
    static constexpr int MaxReadPerPoll = 4000;

    // Uses the default serial platform (the port map), unless one is given.
    explicit CPortSession(QObject* parent = nullptr);
    explicit CPortSession(std::shared_ptr<serial::SerialPlatform> platform, QObject* parent = nullptr);
    // Releases the port without reporting: nobody listens any more.
    ~CPortSession() override;

    // The settings the next Open uses (and, while open, the port's own).
    const LineSettings& Settings() const { return settings_; }
    void SetSettings(const LineSettings& settings);

    // Levels RTS and DTR get at every open: nullopt raises the line.
    void SetOpenLevels(std::optional<bool> rtsHigh, std::optional<bool> dtrHigh);

    // Opens the port with Settings() (true at once when it is open already).
    // Success emits Opened; failure leaves the port closed, remembers why
    // (LastOpenError) and emits nothing. A network port connects on a thread
    // of its own (up to its 3 s limit and the server's answer) while this
    // thread keeps running its events, user input excepted, under the wait
    // cursor; meanwhile the port counts as closed and another open is
    // refused.
    bool Open();
    // Opens the port again with Settings(), RTS and DTR at the levels they
    // had when it last closed (the open levels if it never was open): a
    // device that came back carries on as the user left it.
    bool Reopen();
    // Opens the port with `settings`. An open port with the same number
    // takes the new line settings without closing; another number closes it
    // (PortChanged) and opens the new one. Returns whether the port is open.
    bool Open(const LineSettings& settings);
    // Closes an open port and emits Closed(reason); a closed port stays
    // closed without a signal.
    void Close(CloseReason reason);
    bool IsOpen() const;
    // When the port last opened (zero before the first open).
    const serial::ArrivalTime& OpenedAt() const { return openedAt_; }

    // New baud rate, parity, data bits and stop bits for the open port,
    // without closing it; the port number of `settings` is not used. RTS and
    // DTR stay where they are. Without an open port they are kept for the
    // next Open. False when the driver refused them.
    bool ApplyLineSettings(const LineSettings& settings);

    serial::OpenError LastOpenError() const { return openError_; }
    // The message for the last failed Open: the usual two lines, and a third
    // naming the cause and its remedy when the usual text would mislead.
    QString OpenFailureText() const;

    // Queues bytes for the port; false (nothing queued) while it is closed.
    bool Write(QByteArrayView bytes);
    // Bytes the driver holds for the next poll.
    int WaitingBytes() const;

    // Whether received bytes carry the time the engine's reader took them
    // from the device (on by default); takes effect at the next open. Off,
    // they carry the time of the poll that read them.
    void SetArrivalStamping(bool on);

    // Handshake lines as the indicators show them.
    LineState Cts() const { return cts_; }
    LineState Dsr() const { return dsr_; }
    LineState Rts() const { return rts_; }
    LineState Dtr() const { return dtr_; }
    // The RTS and DTR buttons: an open port's line goes high when it was low
    // (or never set) and low when it was high; nothing while closed.
    void ToggleRts();
    void ToggleDtr();
    // Reads CTS and DSR (Closed for both while the port is closed); emits
    // LinesChanged when an indicator changes.
    void PollModemLines();

    // The 50 ms poll. Stopped while a dialog applies its result.
    void StartPolling();
    void StopPolling();
    bool IsPolling() const { return timer_.isActive(); }
    // One poll: modem lines, then at most 4000 of the waiting bytes
    // (Received), then the device-lost rule: a device that went away is
    // closed with DeviceLost, once; the session never reopens it by itself
    // (CPortWatcher decides that). Does nothing when called from inside
    // itself.
    void Poll();

    // A file transfer borrows the open port's engine for its worker thread.
    // Meanwhile the poll reads nothing (the protocol's bytes are not shown),
    // Write refuses (a typed key would corrupt the protocol) and a Close asked
    // for meanwhile waits for the engine to come back. nullptr while the port
    // is closed or lent already.
    serial::CRS232* LendEngine();
    // Takes the engine back: a Close asked for meanwhile happens now.
    void ReturnEngine();
    bool IsLent() const { return lent_; }

signals:
    void Opened();
    void Closed(velmora::lorvex::CloseReason reason);
    // Bytes read by one poll (at most 4000), whatever the windows show.
    void Received(const QByteArray& bytes);
    // The same bytes, right after Received, with the times they arrived.
    void ReceivedAt(const QByteArray& bytes, const velmora::serial::ArrivalMarks& marks);
    // Bytes queued for the port by Write, with the time they were queued.
    void Sent(const QByteArray& bytes, const velmora::serial::ArrivalTime& time);
    // The open port took new line settings without closing.
    void LineSettingsApplied();
    // At least one of the four handshake indicators changed.
    void LinesChanged();

private:
    bool OpenWithLevels(bool rtsHigh, bool dtrHigh);
    // The engine's open, for a network port off this thread.
    bool OpenEngine();
    void ReleasePort();
    void SetLine(LineState& state, LineState value, void (serial::CRS232::*setLine)(bool));
    void ToggleLine(LineState& state, void (serial::CRS232::*setLine)(bool));
    void CopySettingsToEngine();

    std::unique_ptr<serial::CRS232> engine_;
    LineSettings settings_;
    std::optional<bool> rtsAtOpen_;
    std::optional<bool> dtrAtOpen_;
    // RTS and DTR as they were when the port last closed.
    std::optional<bool> rtsAtClose_;
    std::optional<bool> dtrAtClose_;
    LineState cts_ = LineState::Closed;
    LineState dsr_ = LineState::Closed;
    LineState rts_ = LineState::Closed;
    LineState dtr_ = LineState::Closed;
    serial::OpenError openError_ = serial::OpenError::None;
    QTimer timer_;
    bool polling_ = false;  // inside Poll
    bool lent_ = false;
    bool opening_ = false;        // a network port's connect is running
    bool applyWhenOpened_ = false; // line settings came while it ran
    std::optional<CloseReason> closeWhenReturned_;
    std::array<char, MaxReadPerPoll> buffer_{};
    serial::ArrivalMarks marks_;
    serial::ArrivalTime openedAt_;
};

// ScopedPollPause stops the poll for its lifetime and restarts it afterwards
// if it was running: the dialogs apply their results in one.
class ScopedPollPause {
public:
    explicit ScopedPollPause(CPortSession& session) : session_(session), wasPolling_(session.IsPolling())
    {
        session_.StopPolling();
    }
    ~ScopedPollPause()
    {
        if (wasPolling_)
            session_.StartPolling();
    }
    ScopedPollPause(const ScopedPollPause&) = delete;
    ScopedPollPause& operator=(const ScopedPollPause&) = delete;

private:
    CPortSession& session_;
    bool wasPolling_;
};

} // namespace velmora::lorvex
