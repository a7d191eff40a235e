// Feeds arbitrary files to the setup file reader, both from memory and
// through a real file. Whatever it accepts is a standard 496-byte version-1
// file whose blocks it took byte for byte; whatever it refuses leaves the
// blocks as they were and names the length or the version; both ways agree.
#include "wedge_setup/core/SetupFile.h"

#include <QByteArray>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace velmora::keyloom;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int memoryFile = -1;
QString memoryPath;

// Blocks no file holds, to see whether a refusal touched them.
SetupBlocks Sentinel()
{
    SetupBlocks b;
    b.Parameters.bytes.fill(0xA5);
    for (auto& p : b.Parsing)
        p.bytes.fill(0x5A);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    memoryFile = memfd_create("setup-file", MFD_CLOEXEC);
    memoryPath = QStringLiteral("/proc/self/fd/%1").arg(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray image;
    if (data[0] & 0x80) {
        // The whole file from the input.
        image = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    } else {
        // A valid file patched at an offset, and maybe cut short or made
        // longer, so that short inputs reach the accepting path too.
        image = EncodeSetupFile(SetupBlocks::FactoryDefaults());
        if (size >= 3) {
            const size_t offset = (data[1] | data[2] << 8) % SetupFileSize;
            for (size_t i = 3; i < size && offset + i - 3 < static_cast<size_t>(image.size()); ++i)
                image[static_cast<qsizetype>(offset + i - 3)] = static_cast<char>(data[i]);
        }
        if (data[0] & 0x40)
            image.chop(data[0] & 0x3F);
        else if (data[0] & 0x20)
            image.append(data[0] & 0x1F, '\0');
    }

    SetupBlocks blocks = Sentinel();
    QString message;
    const bool accepted = DecodeSetupFile(image, blocks, message);
    if (accepted) {
        Check(image.size() == SetupFileSize);
        const QByteArray again = EncodeSetupFile(blocks);
        // Everything but the reserved header bytes comes back the same.
        Check(again.left(9) == image.left(9));
        Check(again.mid(SetupFileHeaderSize) == image.mid(SetupFileHeaderSize));
    } else {
        Check(blocks == Sentinel());
        Check(message == QLatin1String(BadLengthMessage) || message == QLatin1String(BadVersionMessage));
    }

    // The same bytes as a file on disk.
    Check(ftruncate(memoryFile, 0) == 0);
    Check(pwrite(memoryFile, image.constData(), static_cast<size_t>(image.size()), 0) == image.size());
    CKeyloom_AT_SetupDocData doc;
    doc.Current = Sentinel();
    QString error;
    const bool read = ReadSetupFile(memoryPath, doc, error);
    Check(read == accepted);
    if (read) {
        Check(doc.Current == blocks && doc.SavedCopy == blocks && doc.OpenedFromFile == 1);
    } else {
        Check(doc.Current == Sentinel() && doc.OpenedFromFile == 0);
        Check(error == message + memoryPath);
    }
    return 0;
}
