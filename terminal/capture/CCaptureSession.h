// A capture of the line to a file: what the port session receives (and
// sends) goes out in one of three formats, through a writer thread so the
// poll never waits for the disk. The capture runs across closes, losses and
// reconnects of the port, until Stop or a failed write.
//
//   Raw      the received bytes as they came, nothing added; the sent bytes
//            optionally to a second file beside it.
//   Text     one line per screen line: "<stamp> RX <text>" / "<stamp> TX
//            <text>", control bytes by name as the screen shows them, the
//            stamp being the arrival of the line's first byte; marker lines
//            "<stamp> -- <event>" when the port opens, closes, is lost,
//            reconnects, takes new settings, and when the capture starts
//            and stops.
//   Hex dump "<offset> RX|TX <16 bytes in hex> |<printable characters>|",
//            offsets counted per direction, a row never mixing directions.
#pragma once

#include "common/serial/ArrivalTime.h"
#include "terminal/capture/CaptureStamps.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmora::lorvex {
class CPortSession;
enum class CloseReason;
}

namespace velmora::lorvex::capture {

class CaptureWriter;

enum class CaptureFormat { Raw, Text, HexDump };

struct CaptureOptions {
    QString path;
    bool append = true;
    CaptureFormat format = CaptureFormat::Text;
    StampFormat stamps = StampFormat::TimeOfDay;
    // Raw only: the sent bytes to SentPath(path).
    bool sentToSecondFile = false;
};

// The file a Raw capture's sent bytes go to: "_sent" before the extension.
QString SentPath(const QString& path);

// The file name a new capture suggests: Lorvex_COM3_2026-12-13T14-05-09.log
// (no colons, so it is a valid name everywhere).
QString DefaultCaptureName(int port, const QDateTime& when);

class CCaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CCaptureSession(CPortSession& port, QObject* parent = nullptr);
    ~CCaptureSession() override;

    // Starts a capture (stopping one that runs). False with `error` when a
    // file cannot be opened.
    bool Start(const CaptureOptions& options, QString* error = nullptr);
    // Ends the capture: what is pending is written and the files closed.
    void Stop();
    bool IsCapturing() const { return running_; }
    const CaptureOptions& Options() const { return options_; }
    // Bytes in the capture file (the main one) now.
    qint64 Size() const;

signals:
    void Started();
    // The capture ended, by Stop or by a failure (after Failed).
    void Stopped();
    // A write failed: the message names the file and the cause.
    void Failed(const QString& message);

private:
    void OnReceived(const QByteArray& bytes, const serial::ArrivalMarks& marks);
    void OnSent(const QByteArray& bytes, const serial::ArrivalTime& time);
    void OnOpened();
    void OnClosed(CloseReason reason);
    void OnSettings();
    void OnWriterFailed(const QString& message);

    enum Direction { None = -1, Rx = 0, Tx = 1 };
    void Text(Direction dir, const char* bytes, int count, const serial::ArrivalTime& time);
    void Hex(Direction dir, const char* bytes, int count);
    void EndTextLine();
    void FlushHexRow();
    void Marker(const QString& event, const serial::ArrivalTime& time);
    QString PortText() const;
    void Emit();

    CPortSession& port_;
    CaptureOptions options_;
    bool running_ = false;
    std::unique_ptr<CaptureWriter> writer_;
    std::unique_ptr<CaptureWriter> sentWriter_;
    StampFormatter stamps_;
    QByteArray out_;  // formatted text of the current poll, handed over at its end

    // Text state
    // Per direction: the last byte shown was a CR, so an LF right after it
    // adds no second line break (as on the screen).
    bool afterCr_[2] = { false, false };
    Direction lineDir_ = None;
    bool lineOpen_ = false;
    serial::ArrivalTime previousLine_;
    bool lostBefore_ = false;

    // Hex state
    Direction hexDir_ = None;
    QByteArray hexRow_;
    qint64 hexOffset_[2] = { 0, 0 };
};

} // namespace velmora::lorvex::capture
