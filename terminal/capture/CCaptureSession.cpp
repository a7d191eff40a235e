/*
 * Turns the port session's received and sent bytes into a capture file in one of three formats.
 * The constructor wires the port's signals to handlers, and each handler returns at once unless
 * Start has set running_. In Text and hex dump formats the handlers add formatted text to out_ and
 * end with Emit, which hands out_ to the main writer in one piece. Raw bytes skip out_ and go
 * straight to a writer. Line and row state carries across calls, so the next read can continue a
 * line or row; Stop finishes that state and Start resets it.
 */
#include "terminal/capture/CCaptureSession.h"

#include "terminal/capture/CaptureWriter.h"
#include "terminal/core/CAsciiText.h"
#include "terminal/core/CPortSession.h"

#include <QDateTime>
#include <QFileInfo>

#include <array>
#include <cstdio>

namespace velmora::lorvex::capture {

namespace {

// Indexed by Direction, Rx 0 and Tx 1, so only a real direction may index it.
const char* const DirectionMark[] = { "RX", "TX" };

// What the screen shows for each byte that is not plain text: its name from
// the display codec, UTF-8.
const std::array<QByteArray, 256>& Names()
{
    // Built once, on first use, for all 256 byte values, so Text looks up names without calling
    // the codec per byte; C++ runs a function-local static's initialiser only once, even with
    // several threads.
    static const std::array<QByteArray, 256> names = [] {
        std::array<QByteArray, 256> n;
        const CAsciiText codec;
        for (int c = 0; c < 256; ++c)
            n[static_cast<size_t>(c)] = codec.GetCharText(c, 1).toUtf8();
        return n;
    }();
    return names;
}

// Any parity letter other than E, O, M or S shows as N; e.g. 'X' gives "N".
QString ParityText(char parity)
{
    return QString(QLatin1Char(parity == 'E' || parity == 'O' || parity == 'M' || parity == 'S' ? parity : 'N'));
}

} // namespace

// The suffix is what QFileInfo finds after the last dot of the file name, so "cap.log" gives
// "cap_sent.log", "a.tar.gz" gives "a.tar_sent.gz" and "cap" gives "cap_sent".
QString SentPath(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral("_sent") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString DefaultCaptureName(int port, const QDateTime& when)
{
    // The time uses hyphens instead of colons; e.g. port 3 gives "Lorvex_COM3_", the date, "T",
    // hh-mm-ss and ".log".
    return QStringLiteral("Lorvex_COM%1_%2.log").arg(port).arg(when.toString(QStringLiteral("yyyy-MM-ddThh-mm-ss")));
}

CCaptureSession::CCaptureSession(CPortSession& port, QObject* parent) : QObject(parent), port_(port)
{
    // The capture follows the port through its whole life: reads, writes, opens, closes and
    // setting changes all reach it, and the handlers ignore them while no capture runs.
    connect(&port_, &CPortSession::ReceivedAt, this, &CCaptureSession::OnReceived);
    connect(&port_, &CPortSession::Sent, this, &CCaptureSession::OnSent);
    connect(&port_, &CPortSession::Opened, this, &CCaptureSession::OnOpened);
    connect(&port_, &CPortSession::Closed, this, &CCaptureSession::OnClosed);
    connect(&port_, &CPortSession::LineSettingsApplied, this, &CCaptureSession::OnSettings);
}

CCaptureSession::~CCaptureSession()
{
    // If a capture still runs when the object goes, Stop writes the closing marker and closes the
    // files.
    Stop();
}

qint64 CCaptureSession::Size() const
{
    // Zero while no writer exists, i.e. before the first Start or after a Start that failed.
    return writer_ ? writer_->Size() : 0;
}

bool CCaptureSession::Start(const CaptureOptions& options, QString* error)
{
    // Stopping first gives a running capture its "capture stopped" marker in its own file before
    // options_ and the writers are replaced.
    Stop();
    options_ = options;
    writer_ = std::make_unique<CaptureWriter>();
    if (!writer_->Open(options.path, options.append, error)) {
        writer_.reset();
        return false;
    }
    // Queued, so OnWriterFailed runs later from the event loop, never inside a writer call this
    // object makes.
    connect(writer_.get(), &CaptureWriter::Failed, this, &CCaptureSession::OnWriterFailed, Qt::QueuedConnection);
    if (options.format == CaptureFormat::Raw && options.sentToSecondFile) {
        sentWriter_ = std::make_unique<CaptureWriter>();
        if (!sentWriter_->Open(SentPath(options.path), options.append, error)) {
            sentWriter_.reset();
            // If the sent file cannot be opened, the main writer is dropped too, so the capture
            // either has both files or does not start.
            writer_.reset();
            return false;
        }
        connect(sentWriter_.get(), &CaptureWriter::Failed, this, &CCaptureSession::OnWriterFailed, Qt::QueuedConnection);
    }
    // Every piece of line and row state starts fresh here, so nothing from an earlier capture
    // carries into the new file.
    running_ = true;
    stamps_ = StampFormatter(options.stamps);
    stamps_.SetOpened(port_.OpenedAt());
    afterCr_[Rx] = afterCr_[Tx] = false;
    lineDir_ = None;
    lineOpen_ = false;
    previousLine_ = {};
    lostBefore_ = false;
    hexDir_ = None;
    hexRow_.clear();
    hexOffset_[Rx] = hexOffset_[Tx] = 0;
    // Markers are written only in Text format; for Raw and hex dump these calls add nothing.
    Marker(QStringLiteral("capture started"), serial::ArrivalNow());
    if (port_.IsOpen())
        Marker(QStringLiteral("%1 is open").arg(PortText()), serial::ArrivalNow());
    // The start markers reach the writer before Started is signalled.
    Emit();
    emit Started();
    return true;
}

void CCaptureSession::Stop()
{
    if (!running_)
        return;
    // The open text line and any partial hex row are finished before the stop marker, and Emit
    // runs while the writer is still open, so nothing pending is lost.
    EndTextLine();
    FlushHexRow();
    Marker(QStringLiteral("capture stopped"), serial::ArrivalNow());
    Emit();
    running_ = false;
    writer_->Close();
    if (sentWriter_)
        sentWriter_->Close();
    emit Stopped();
}

void CCaptureSession::OnWriterFailed(const QString& message)
{
    if (!running_)
        return;
    // The other file (if any) keeps what it has; nothing more is written.
    running_ = false;
    // Pending formatted text is dropped, not handed to the closed writer.
    out_.clear();
    writer_->Close();
    if (sentWriter_)
        sentWriter_->Close();
    emit Failed(message);
    emit Stopped();
}

void CCaptureSession::Emit()
{
    if (!out_.isEmpty()) {
        // One Append per handler call, so the writer gets each handler's output in one piece.
        writer_->Append(out_);
        out_.clear();
    }
}

QString CCaptureSession::PortText() const
{
    const LineSettings& s = port_.Settings();
    // E.g. port 3, 9600 baud, parity 'N', 8 data bits and stopBits 1 give "COM3 9600 N 8 1"; a
    // stopBits of 15 prints as "1.5".
    return QStringLiteral("COM%1 %2 %3 %4 %5")
        .arg(s.port)
        .arg(s.baud)
        .arg(ParityText(s.parity))
        .arg(s.dataBits)
        .arg(s.stopBits == 15 ? QStringLiteral("1.5") : QString::number(s.stopBits));
}

void CCaptureSession::OnReceived(const QByteArray& bytes, const serial::ArrivalMarks& marks)
{
    if (!running_)
        return;
    switch (options_.format) {
    case CaptureFormat::Raw:
        // Raw skips out_ and the stamps: the bytes go to the writer untouched, and no Emit is
        // needed.
        writer_->Append(bytes);
        return;
    case CaptureFormat::HexDump:
        Hex(Rx, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    case CaptureFormat::Text:
        // Each part with the time it arrived, so a line starting inside a
        // read gets its own first byte's time.
        for (size_t i = 0; i < marks.size(); ++i) {
            // Each mark starts a part that runs to the next mark's offset or to the end; e.g. 10
            // bytes with marks at 0 and 6 give parts 0..5 and 6..9, each stamped with its own
            // mark's time.
            const int from = marks[i].offset;
            const int to = i + 1 < marks.size() ? marks[i + 1].offset : static_cast<int>(bytes.size());
            Text(Rx, bytes.constData() + from, to - from, marks[i].time);
        }
        // Without marks the whole read is stamped with the current time.
        if (marks.empty())
            Text(Rx, bytes.constData(), static_cast<int>(bytes.size()), serial::ArrivalNow());
        break;
    }
    Emit();
}

void CCaptureSession::OnSent(const QByteArray& bytes, const serial::ArrivalTime& time)
{
    if (!running_)
        return;
    switch (options_.format) {
    case CaptureFormat::Raw:
        // Without sentToSecondFile, a Raw capture does not record the sent bytes.
        if (sentWriter_)
            sentWriter_->Append(bytes);
        return;
    case CaptureFormat::HexDump:
        Hex(Tx, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    case CaptureFormat::Text:
        Text(Tx, bytes.constData(), static_cast<int>(bytes.size()), time);
        break;
    }
    Emit();
}

void CCaptureSession::OnOpened()
{
    // SinceOpen stamps count from the latest open, so a reconnect restarts that count.
    stamps_.SetOpened(port_.OpenedAt());
    if (!running_)
        return;
    // After a loss the next open is written as "reconnected", e.g. "COM3 9600 N 8 1 reconnected",
    // and is stamped with the port's open time, not with now; the flag is then cleared.
    Marker(QStringLiteral("%1 %2").arg(PortText(), lostBefore_ ? QStringLiteral("reconnected") : QStringLiteral("opened")),
           port_.OpenedAt());
    lostBefore_ = false;
    Emit();
}

void CCaptureSession::OnClosed(CloseReason reason)
{
    if (!running_)
        return;
    // A partial hex row is written now, so no row holds bytes from both sides of the close.
    FlushHexRow();
    // Only a DeviceLost close makes the next open read "reconnected".
    lostBefore_ = reason == CloseReason::DeviceLost;
    Marker(QStringLiteral("COM%1 %2").arg(port_.Settings().port).arg(lostBefore_ ? QStringLiteral("lost") : QStringLiteral("closed")),
           serial::ArrivalNow());
    Emit();
}

void CCaptureSession::OnSettings()
{
    if (!running_)
        return;
    Marker(QStringLiteral("%1 settings").arg(PortText()), serial::ArrivalNow());
    Emit();
}

void CCaptureSession::Marker(const QString& event, const serial::ArrivalTime& time)
{
    if (options_.format != CaptureFormat::Text)
        return;
    EndTextLine();
    // Stamped against the previous text line's time, but previousLine_ is not moved, so a
    // SincePrevious stamp on the next data line still counts from the last data line.
    out_ += stamps_.Format(time, previousLine_);
    out_ += " -- ";
    out_ += event.toUtf8();
    out_ += '\n';
}

void CCaptureSession::EndTextLine()
{
    // Only an open line needs its break; a second call adds nothing.
    if (lineOpen_)
        out_ += '\n';
    lineOpen_ = false;
    // What follows starts a new line on the screen's terms too.
    afterCr_[Rx] = afterCr_[Tx] = false;
}

void CCaptureSession::Text(Direction dir, const char* bytes, int count, const serial::ArrivalTime& time)
{
    if (count <= 0)
        return;
    // A change of direction closes the other side's line, so RX and TX text never share a line.
    if (lineOpen_ && lineDir_ != dir)
        EndTextLine();
    // As the screen shows it: CR breaks the line, LF too unless it follows
    // a CR, other control bytes and 127..255 by name.
    const std::array<QByteArray, 256>& names = Names();
    bool& afterCr = afterCr_[dir];
    for (int i = 0; i < count;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // afterCr_ is kept per direction between calls, so an LF right after a CR is swallowed
        // even across reads; e.g. "ab\r" then "\ncd" give the lines "ab" and "cd".
        if (c == 10 && afterCr) {
            afterCr = false;
            ++i;
            continue;
        }
        // A line's stamp and direction mark are written at its first shown byte, so a swallowed LF
        // starts no empty line.
        if (!lineOpen_) {
            stamps_.AppendTo(out_, time, previousLine_);
            out_ += ' ';
            out_ += DirectionMark[dir];
            out_ += ' ';
            previousLine_ = time;
            lineOpen_ = true;
            lineDir_ = dir;
        }
        // CR or LF ends the line; a lone LF, or a CR right after a CR, gives an empty stamped line
        // of its own.
        if (c == 13 || c == 10) {
            out_ += '\n';
            lineOpen_ = false;
            afterCr = c == 13;
            ++i;
            continue;
        }
        afterCr = false;
        if (c >= 32 && c <= 126) {
            // Printable runs are copied in one append, not byte by byte.
            int end = i + 1;
            while (end < count && static_cast<unsigned char>(bytes[end]) >= 32 && static_cast<unsigned char>(bytes[end]) <= 126)
                ++end;
            out_.append(bytes + i, end - i);
            i = end;
        } else {
            out_ += names[c];
            ++i;
        }
    }
}

void CCaptureSession::Hex(Direction dir, const char* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        // A change of direction flushes the partial row first; e.g. 20 RX bytes then 1 TX byte
        // give a full RX row at offset 0, then a 4-byte RX row at 16, and leave the TX byte
        // waiting.
        if (hexDir_ != dir) {
            FlushHexRow();
            hexDir_ = dir;
        }
        hexRow_ += bytes[i];
        if (hexRow_.size() == 16)
            FlushHexRow();
    }
}

void CCaptureSession::FlushHexRow()
{
    // Nothing is written before any byte, right after a flush, or while hexDir_ is None.
    if (hexRow_.isEmpty() || hexDir_ == None)
        return;
    static const char digits[] = "0123456789abcdef";
    // The largest row is 79 bytes: 8 offset digits, a space, the 2-letter mark, a space, 16
    // columns of 3, two bars, 16 characters and a newline.
    char line[96];
    int n = std::snprintf(line, sizeof line, "%08llx %s ", static_cast<unsigned long long>(hexOffset_[hexDir_]), DirectionMark[hexDir_]);
    for (int i = 0; i < 16; ++i) {
        if (i < hexRow_.size()) {
            const auto b = static_cast<unsigned char>(hexRow_[i]);
            line[n++] = digits[b >> 4];
            line[n++] = digits[b & 15];
        } else {
            // Short rows are padded so that their character column lines up with full rows.
            line[n++] = ' ';
            line[n++] = ' ';
        }
        line[n++] = ' ';
    }
    line[n++] = '|';
    for (char c : hexRow_)
        line[n++] = c >= 0x20 && c < 0x7F ? c : '.';
    line[n++] = '|';
    line[n++] = '\n';
    out_.append(line, n);
    // The offset grows by the bytes just written, so the next row of this direction starts where
    // this one ended.
    hexOffset_[hexDir_] += hexRow_.size();
    hexRow_.clear();
}

} // namespace velmora::lorvex::capture
