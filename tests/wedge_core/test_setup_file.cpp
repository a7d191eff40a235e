/*
 * Tests WriteSetupFile, ReadSetupFile and EncodeSetupFile on the 496-byte file: a 32-byte header,
 * the 128-byte parameter block, then three 112-byte parsing blocks in group order. Patterned and
 * PatternedImage give bytes position-dependent values, so a misplaced block shows both ways:
 * saving must produce the hand-built image and reading that image must restore the blocks. The
 * tests also pin the state a save or open leaves in CKeyloom_AT_SetupDocData, and that a rejected
 * or unreadable file leaves the blocks and that state as they were, with the expected error text.
 */
#include "wedge_setup/core/SetupFile.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <gtest/gtest.h>


using namespace velmora::keyloom;
using velmora::testing::TempDir;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty array, which then fails the size or content checks.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every byte different, reserved and preset bytes included.
SetupBlocks Patterned()
{
    SetupBlocks b;
    for (int i = 0; i < ParameterBlock::Size; ++i)
        b.Parameters.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < ParsingBlock::Size; ++i)
            b.Parsing[static_cast<size_t>(g)].bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3 + g * 50 + 2);
    return b;
}

// The file of Patterned(), built by hand: the header (version 1, header 32,
// parameter block 128, parsing block 112, three of them), the parameter
// block, then the parsing blocks of groups 1, 2 and 3, each byte by its
// pattern, so a block written in the wrong place or order shows.
QByteArray PatternedImage()
{
    // The header fields are little-endian 16-bit values, 0x20, 0x80 and 0x70 giving 32, 128 and
    // 112.
    QByteArray image = QByteArray::fromHex("0100200080007000") + QByteArray(1, 3) + QByteArray(23, 0);
    for (int i = 0; i < 128; ++i)
        image += static_cast<char>(static_cast<uint8_t>(i * 7 + 1));
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 112; ++i)
            image += static_cast<char>(static_cast<uint8_t>(i * 3 + g * 50 + 2));
    return image;
}

QString Path(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir.File(name));
}

} // namespace

TEST(SetupFile, SavedFileIsTheHeaderAndTheFourBlocks)
{
    TempDir dir;
    CKeyloom_AT_SetupDocData doc;
    doc.SetFactoryDefaults();
    QString error;
    const QString path = Path(dir, "defaults.KLom_AT");
    ASSERT_TRUE(WriteSetupFile(path, doc, error)) << error.toStdString();
    const QByteArray image = ReadAll(path);
    // 32 + 128 + 3 * 112 = 496.
    ASSERT_EQ(image.size(), 496);
    QByteArray header = QByteArray::fromHex("0100200080007000") + QByteArray(1, 3) + QByteArray(23, 0);
    EXPECT_EQ(image.left(32), header);
    EXPECT_EQ(image.mid(32, 128), QByteArray(reinterpret_cast<const char*>(doc.Current.Parameters.bytes.data()), 128));
    // Offset 384 is 32 + 128 + 2 * 112, where group 3's block starts.
    EXPECT_EQ(image.mid(384, 112), QByteArray(reinterpret_cast<const char*>(doc.Current.Parsing[2].bytes.data()), 112));
    // A successful save sets SavedCompareState to -1 and makes SavedCopy equal to Current.
    EXPECT_EQ(doc.SavedCompareState, -1);
    EXPECT_EQ(doc.SavedCopy, doc.Current);
    // Whole or nothing: no temporary file is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files), QStringList{QStringLiteral("defaults.KLom_AT")});
}

TEST(SetupFile, SaveAndReopenReproduceEveryByte)
{
    TempDir dir;
    CKeyloom_AT_SetupDocData saved;
    saved.Current = Patterned();
    QString error;
    const QString path = Path(dir, "all.KLom_AT");
    ASSERT_TRUE(WriteSetupFile(path, saved, error));

    CKeyloom_AT_SetupDocData opened;
    // A changed value marked as the device copy lets the test show that opening replaces Current
    // and SavedCopy but leaves the device comparison alone.
    opened.Parameters().SetGapTimeMs(999);
    opened.MarkDeviceCopy();
    ASSERT_TRUE(ReadSetupFile(path, opened, error)) << error.toStdString();
    EXPECT_EQ(opened.Current, Patterned());
    EXPECT_EQ(opened.SavedCopy, Patterned());
    EXPECT_EQ(opened.SavedCompareState, -1);
    EXPECT_EQ(opened.OpenedFromFile, 1);
    EXPECT_EQ(opened.DeviceCompareState, -1);  // the device copy is not touched
    // The opened blocks differ from the recorded device copy, so DiffersFromDevice reports 1.
    EXPECT_EQ(opened.DiffersFromDevice(), 1);
    // The file written by the save equals the hand-built image byte for byte.
    EXPECT_EQ(ReadAll(path), PatternedImage());
}

TEST(SetupFile, ReadsTheBlocksFromTheirPlaces)
{
    TempDir dir;
    const QString path = Path(dir, "golden.KLom_AT");
    WriteAll(path, PatternedImage());
    CKeyloom_AT_SetupDocData opened;
    QString error;
    ASSERT_TRUE(ReadSetupFile(path, opened, error)) << error.toStdString();
    EXPECT_EQ(opened.Current.Parameters.bytes[0], 1);
    EXPECT_EQ(opened.Current.Parameters.bytes[127], static_cast<uint8_t>(127 * 7 + 1));
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(opened.Current.Parsing[static_cast<size_t>(g)].bytes[0], g * 50 + 2) << "group " << g + 1;
        EXPECT_EQ(opened.Current.Parsing[static_cast<size_t>(g)].bytes[111], static_cast<uint8_t>(111 * 3 + g * 50 + 2)) << "group " << g + 1;
    }
    EXPECT_EQ(opened.Current, Patterned());
}

TEST(SetupFile, BadFilesAreRejectedWithTheirMessageAndLeaveTheBlocks)
{
    // Each bad image starts from a correct encoding and changes one thing.
    const QByteArray good = EncodeSetupFile(Patterned());
    QByteArray version2 = good;
    version2[0] = 2;
    QByteArray bothWrong = good + QByteArray(1, 0);
    // Both one byte too long and version 2; the length message is expected, so length is checked
    // before version.
    bothWrong[0] = 2;
    // Sizes that add up to 496 but are not the standard layout.
    QByteArray oddSizes = good;
    oddSizes[4] = 64;       // parameter block 64
    oddSizes[6] = static_cast<char>(0x85);  // parsing blocks 133 x 3 = 399; 32 + 64 + 399 = 495
    oddSizes[7] = 0;
    oddSizes[2] = 33;       // header 33: 496
    QByteArray longOdd = good + QByteArray(112, 7);
    // With the header saying four blocks the lengths agree with the file size, yet anything but
    // three parsing blocks is rejected as a bad length.
    longOdd[8] = 4;          // four parsing blocks: 608 bytes, lengths agree
    struct Case {
        const char* what;
        QByteArray image;
        const char* message;
    };
    const Case cases[] = {
        {"version 2", version2, BadVersionMessage},
        {"497 bytes", good + QByteArray(1, 0), BadLengthMessage},
        {"empty", QByteArray(), BadLengthMessage},
        {"31 bytes", good.left(31), BadLengthMessage},
        {"length before version", bothWrong, BadLengthMessage},
        {"other sizes, same total", oddSizes, BadLengthMessage},
        {"four parsing blocks", longOdd, BadLengthMessage},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const QString path = Path(dir, "bad.KLom_AT");
        WriteAll(path, c.image);
        CKeyloom_AT_SetupDocData doc;
        // The changed value makes Current differ from a default-constructed document, so seeing it
        // unchanged after the failed read means something.
        doc.Parameters().SetMinPacketSize(9);
        const SetupBlocks before = doc.Current;
        QString error;
        EXPECT_FALSE(ReadSetupFile(path, doc, error)) << c.what;
        // The error is the message constant followed directly by the path.
        EXPECT_EQ(error, QString::fromLatin1(c.message) + path) << c.what;
        EXPECT_EQ(doc.Current, before) << c.what;
        EXPECT_EQ(doc.OpenedFromFile, 0) << c.what;
        // SavedCompareState stays 0 on failure, unlike the -1 a successful save or open sets.
        EXPECT_EQ(doc.SavedCompareState, 0) << c.what;
    }
}

TEST(SetupFile, MissingFileAndUnwritableFolder)
{
    TempDir dir;
    CKeyloom_AT_SetupDocData doc;
    QString error;
    const QString missing = Path(dir, "none.KLom_AT");
    EXPECT_FALSE(ReadSetupFile(missing, doc, error));
    // A file that does not exist gives the read message in the same message-plus-path form.
    EXPECT_EQ(error, QStringLiteral("Unable to read the Keyloom AT configuration file:\n\n") + missing);

    const QString nowhere = Path(dir, "no/such/folder/x.KLom_AT");
    doc.Parameters().SetGapTimeMs(1234);
    // The failed save leaves SavedCompareState at 0 and SavedCopy unchanged, so it still differs
    // from Current with the new gap time.
    EXPECT_FALSE(WriteSetupFile(nowhere, doc, error));
    EXPECT_EQ(error, QStringLiteral("Unable to save the Keyloom AT configuration file:\n\n") + nowhere);
    EXPECT_EQ(doc.SavedCompareState, 0);
    EXPECT_NE(doc.SavedCopy, doc.Current);
}
