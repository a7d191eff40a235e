#include "wedge_setup/core/SetupFile.h"

#include "common/files/SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace velmora::keyloom {

namespace {

void PutWord(QByteArray& image, int offset, int value)
{
    image[offset] = static_cast<char>(value & 0xFF);
    image[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

unsigned Word(const QByteArray& image, int offset)
{
    return static_cast<uint8_t>(image[offset]) | (static_cast<unsigned>(static_cast<uint8_t>(image[offset + 1])) << 8);
}

} // namespace

QByteArray EncodeSetupFile(const SetupBlocks& blocks)
{
    QByteArray image(SetupFileSize, '\0');
    PutWord(image, 0, SetupFileVersion);
    PutWord(image, 2, SetupFileHeaderSize);
    PutWord(image, 4, ParameterBlock::Size);
    PutWord(image, 6, ParsingBlock::Size);
    image[8] = static_cast<char>(ParsingGroupCount);
    int offset = SetupFileHeaderSize;
    std::memcpy(image.data() + offset, blocks.Parameters.bytes.data(), ParameterBlock::Size);
    offset += ParameterBlock::Size;
    for (const auto& p : blocks.Parsing) {
        std::memcpy(image.data() + offset, p.bytes.data(), ParsingBlock::Size);
        offset += ParsingBlock::Size;
    }
    return image;
}

namespace {

// The length rule first (a file that breaks it and the version reports the
// length; a file too short for its header breaks it too), then the version.
bool CheckHeader(const QByteArray& header, qint64 length, QString& message)
{
    if (header.size() < SetupFileHeaderSize || length < SetupFileHeaderSize) {
        message = QString::fromLatin1(BadLengthMessage);
        return false;
    }
    const unsigned version = Word(header, 0);
    const unsigned headerSize = Word(header, 2);
    const unsigned parameterSize = Word(header, 4);
    const unsigned parsingSize = Word(header, 6);
    const unsigned parsingCount = static_cast<uint8_t>(header[8]);
    const qint64 declared = static_cast<qint64>(parsingCount) * parsingSize + parameterSize + headerSize;
    if (declared != length || length >= (qint64(1) << 32)) {
        message = QString::fromLatin1(BadLengthMessage);
        return false;
    }
    if (version != SetupFileVersion) {
        message = QString::fromLatin1(BadVersionMessage);
        return false;
    }
    // A header with other sizes can still add up to its length; its blocks
    // would then be read from the wrong places or only in part, so only the
    // standard layout is accepted.
    if (headerSize != SetupFileHeaderSize || parameterSize != ParameterBlock::Size || parsingSize != ParsingBlock::Size ||
        parsingCount != ParsingGroupCount) {
        message = QString::fromLatin1(BadLengthMessage);
        return false;
    }
    return true;
}

void CopyBlocks(const char* body, SetupBlocks& blocks)
{
    std::memcpy(blocks.Parameters.bytes.data(), body, ParameterBlock::Size);
    body += ParameterBlock::Size;
    for (auto& p : blocks.Parsing) {
        std::memcpy(p.bytes.data(), body, ParsingBlock::Size);
        body += ParsingBlock::Size;
    }
}

} // namespace

bool DecodeSetupFile(const QByteArray& image, SetupBlocks& blocks, QString& message)
{
    if (!CheckHeader(image.left(SetupFileHeaderSize), image.size(), message))
        return false;
    CopyBlocks(image.constData() + SetupFileHeaderSize, blocks);
    return true;
}

bool ReadSetupFile(const QString& path, CKeyloom_AT_SetupDocData& doc, QString& error)
{
    // Only a regular file is read, without waiting on a FIFO or a device and
    // never more than one byte past the only length a setup file can have.
    const files::ReadResult file = files::ReadFile(QFile::encodeName(path).toStdString(), SetupFileSize);
    if (!file) {
        error = QString::fromLatin1(ReadFailedMessage) + path;
        return false;
    }
    const QByteArray image = QByteArray::fromStdString(file.bytes);
    QString message;
    if (!CheckHeader(image.left(SetupFileHeaderSize), file.size, message)) {
        error = message + path;
        return false;
    }
    if (image.size() != SetupFileSize) {
        // The file shrank or grew while being read: nothing is taken.
        error = QString::fromLatin1(ReadFailedMessage) + path;
        return false;
    }
    SetupBlocks blocks;
    CopyBlocks(image.constData() + SetupFileHeaderSize, blocks);
    doc.Current = blocks;
    doc.MarkSavedCopy();
    doc.OpenedFromFile = 1;
    return true;
}

bool WriteSetupFile(const QString& path, CKeyloom_AT_SetupDocData& doc, QString& error)
{
    const QByteArray image = EncodeSetupFile(doc.Current);
    if (!files::SaveFile(QFile::encodeName(path).toStdString(), std::string_view(image.constData(), image.size()))) {
        error = QString::fromLatin1(SaveFailedMessage) + path;
        return false;
    }
    doc.MarkSavedCopy();
    return true;
}

} // namespace velmora::keyloom
