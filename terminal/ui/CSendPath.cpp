/*
 * Sends prepared text and typed keys to the port and echoes the prepared text on the screen.
 * Transmit takes each code's low byte and either hands the bytes to the long sender under the
 * loaded pacing or writes them to the session, then always echoes the full code list. Local
 * commands and user commands are escape-converted before reaching Transmit; only local commands go
 * paced.
 */
#include "terminal/ui/CSendPath.h"

#include "terminal/core/CAsciiText.h"
#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/LongSend.h"
#include "terminal/transfer/core/TransferSettings.h"
#include "terminal/ui/CVideoScreen.h"

namespace velmora::lorvex {

CSendPath::CSendPath(CPortSession& session, CVideoScreen& screen)
    : session_(session), screen_(screen), longSend_(std::make_unique<transfer::LongSend>(session))
{
}

CSendPath::~CSendPath() = default;

void CSendPath::Transmit(const std::vector<uint16_t>& codes, bool paced)
{
    if (!codes.empty()) {
        QByteArray bytes(static_cast<qsizetype>(codes.size()), Qt::Uninitialized);
        // Keeps only the low byte: code 0x1F41 goes out as 0x41.
        for (size_t i = 0; i < codes.size(); ++i)
            bytes[static_cast<qsizetype>(i)] = static_cast<char>(codes[i] & 0xFF);
        // One write takes at most what fits the engine's transmit ring and
        // drops the rest: a long text goes through a raw transfer.
        if (!paced || !longSend_->Take(bytes, transfer::LoadPacing()))
            session_.Write(bytes);
    }
    // The echo runs even when the list is empty or nothing was written.
    screen_.AppendTransmitted(static_cast<int>(codes.size()), codes.data());
}

void CSendPath::SendLocalCommands(const QString& commandText, bool sendLf)
{
    QString text = commandText;
    // The replace runs before escapes are converted, so "a\rb" becomes "a\r\nb", but an escaped
    // carriage return is not doubled.
    if (sendLf)
        text.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    Transmit(ConvertEscapes(text), true);
}

CSendPath::UserCommandResult CSendPath::SendUserCommand(const QString& command)
{
    if (command.isEmpty())
        return UserCommandResult::Empty;
    // The comparison is on the raw text, so the escape-converted form of the special text is sent
    // instead.
    if (command == QLatin1String(ClearTextCommand))
        return UserCommandResult::ClearText;
    Transmit(ConvertEscapes(command));
    return UserCommandResult::Sent;
}

void CSendPath::SendTyped(int keyCode)
{
    // Only the low byte is written, and nothing is echoed.
    const char byte = static_cast<char>(keyCode & 0xFF);
    session_.Write(QByteArrayView(&byte, 1));
}

} // namespace velmora::lorvex
