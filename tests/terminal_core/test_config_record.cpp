/*
 * Checks the fixed-size configuration record and the document that loads, repairs, saves and
 * resets it. Tests read the record's raw bytes at fixed offsets to pin the file layout. They then
 * drive CLorvexDoc through opening files, reading from buffers, saving and the default-parameters
 * file, collecting each user message through the callback given to the document. The fixture
 * points HOME and XDG_CONFIG_HOME at a fresh temporary folder, and each file image starts from the
 * document's defaults with one edit.
 */
#include "terminal/core/CLorvexDoc.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using velmora::lorvex::CConfigRecord;
using velmora::lorvex::CLorvexDoc;
using velmora::lorvex::StartupOptions;
using velmora::testing::ScopedEnv;
using velmora::testing::TempDir;

namespace {

// Builds the value from the highest byte down, so the byte at offset is least significant. For
// example, 0x80 0x25 0x00 0x00 at 109 gives 0x2580, which is 9600.
uint32_t LittleEndianAt(const CConfigRecord& record, int offset, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | record.Raw()[offset + i];
    return value;
}

// The NUL-terminated UTF-16LE text at `offset`, decoded by hand.
std::u16string Utf16At(const CConfigRecord& record, int offset)
{
    std::u16string text;
    for (int i = offset;; i += 2) {
        const auto unit = static_cast<char16_t>(LittleEndianAt(record, i, 2));
        if (unit == 0)
            return text;
        text += unit;
    }
}

// A clean home, Documents and config folder for every test.
class ConfigTest : public ::testing::Test {
protected:
    // Members are built in declaration order. So dir_ exists before its path goes into HOME and
    // XDG_CONFIG_HOME, and messages_ exists before doc_, whose message callback appends to it.
    ConfigTest()
        : home_("HOME", dir_.Path()), xdg_("XDG_CONFIG_HOME", dir_.File("config")),
          doc_(options_, [this](const QString& m) { messages_.push_back(m); })
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    QString Path(const char* name) const { return QString::fromStdString(dir_.File(name)); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // A valid file image of the defaults, changed by `edit`.
    QByteArray Image(const std::function<void(CConfigRecord&)>& edit = {}) const
    {
        // Starting from the defaults copy makes the image valid unless the edit breaks the size or
        // version field, as InvalidFileTest does.
        CConfigRecord record = doc_.DefaultsCopy;
        if (edit)
            edit(record);
        return record.ToByteArray();
    }

    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv xdg_;
    StartupOptions options_;
    std::vector<QString> messages_;
    CLorvexDoc doc_;
};

TEST_F(ConfigTest, DefaultRecordHasTheGoldenBytes)
{
    const CConfigRecord& r = doc_.Record;
    // The first four bytes hold the record size, 32258 or 0x7E02, little-endian. That is also the
    // least file length the loader accepts.
    EXPECT_EQ(LittleEndianAt(r, 0, 4), 32258u);
    EXPECT_EQ(r.Raw()[0], 0x02);
    EXPECT_EQ(r.Raw()[1], 0x7E);
    // Offset 4 is the format version, which the loader accepts only as 3.
    EXPECT_EQ(LittleEndianAt(r, 4, 4), 3u);
    // Byte 108 is the port, per the accessor test. The bytes after it match the default 9600-N-8-1
    // settings.
    EXPECT_EQ(r.Raw()[108], 1);
    // 9600 = 0x2580 at the unaligned offset 109.
    EXPECT_EQ(r.Raw()[109], 0x80);
    EXPECT_EQ(r.Raw()[110], 0x25);
    EXPECT_EQ(r.Raw()[111], 0x00);
    EXPECT_EQ(r.Raw()[112], 0x00);
    EXPECT_EQ(r.Raw()[113], 'N');
    EXPECT_EQ(r.Raw()[114], 8);
    EXPECT_EQ(r.Raw()[115], 1);
    EXPECT_EQ(r.Raw()[116], 1);
    EXPECT_EQ(r.Raw()[117], 0);
    // Offset 118 is the two-byte screen font code, as the accessor test shows.
    EXPECT_EQ(LittleEndianAt(r, 118, 2), 10u);
    EXPECT_EQ(LittleEndianAt(r, 120, 2), 9u);
    // Byte 122 is the current set, 10 by default. It is the byte the customer save test reads back
    // from the file.
    EXPECT_EQ(r.Raw()[122], 10);
    // There is one byte per set for the 15 sets, nonzero only for sets 10 to 14.
    for (int set = 0; set < 15; ++set)
        EXPECT_EQ(r.Raw()[123 + set], set >= 10 ? 1 : 0) << set;
    // Button-free flags: set 0 has presets 1-5, set 2 presets 1-7 and 12, set 3 none.
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(r.Raw()[138 + b], b < 5 ? 0 : 1) << b;
        EXPECT_EQ(r.Raw()[138 + 24 + b], (b < 7 || b == 11) ? 0 : 1) << b;
        EXPECT_EQ(r.Raw()[138 + 36 + b], 1) << b;
    }
    // Set names are 52 bytes each from 318, which is 25 UTF-16 units plus the NUL.
    EXPECT_EQ(Utf16At(r, 318), u"Meterra SM");
    EXPECT_EQ(Utf16At(r, 318 + 52 * 3), u"Reserved for Future Use");
    EXPECT_EQ(Utf16At(r, 318 + 52 * 10), u"User Commands #1");
    EXPECT_EQ(Utf16At(r, 318 + 52 * 14), u"User Commands #5");
    // Set 1, button 3: label at 1098 + 480 + 2*40, command at 8298 + 1464 + 2*122.
    EXPECT_EQ(Utf16At(r, 1658), u"Commands Help");
    EXPECT_EQ(Utf16At(r, 10006), u"<H");
    // The last 2000 bytes, from 30258 up to the record size, are all zero.
    for (int i = 30258; i < 32258; ++i)
        ASSERT_EQ(r.Raw()[i], 0) << i;
    const QByteArray banner = r.Banner();
    EXPECT_FALSE(banner.isEmpty());
    EXPECT_LT(banner.size(), 100);
    // A fresh document starts with its record, defaults copy and saved copy equal, so it reports
    // no change.
    EXPECT_EQ(doc_.DefaultsCopy, doc_.Record);
    EXPECT_EQ(doc_.SavedCopy, doc_.Record);
    EXPECT_FALSE(doc_.IsChanged());
}

TEST_F(ConfigTest, AccessorsMatchTheOffsets)
{
    CConfigRecord r;
    r.SetBaudRate(115200);
    r.SetPortNumber(200);
    r.SetScreenFontCode(0x1234);
    r.SetButtonFree(14, 11, 1);
    r.SetButtonCommand(14, 11, "\\x1b");
    EXPECT_EQ(LittleEndianAt(r, 109, 4), 115200u);
    EXPECT_EQ(r.Raw()[108], 200);
    EXPECT_EQ(r.Raw()[118], 0x34);
    EXPECT_EQ(r.Raw()[119], 0x12);
    // Set 14, button 11 lands at 138 + 12 × 14 + 11 = 317, the last free flag before the set names
    // at 318.
    EXPECT_EQ(r.Raw()[317], 1);
    // A command takes 122 bytes (60 units plus the NUL), so a set of twelve takes 1464.
    EXPECT_EQ(Utf16At(r, 8298 + 1464 * 14 + 122 * 11), u"\\x1b");
    EXPECT_EQ(r.ButtonCommand(14, 11), QString("\\x1b"));
    // Out of range: nothing read, nothing written.
    const CConfigRecord before = r;
    r.SetButtonLabel(15, 0, "x");
    r.SetButtonLabel(0, 12, "x");
    r.SetUserSetFlag(-1, 1);
    EXPECT_EQ(r, before);
    EXPECT_TRUE(r.ButtonLabel(0, 12).isEmpty());
}

TEST_F(ConfigTest, TextsEndAtTheNulAndAreCutToTheirField)
{
    CConfigRecord r;
    r.SetButtonLabel(10, 0, "A long label text");
    r.SetButtonLabel(10, 0, "Short");
    EXPECT_EQ(r.ButtonLabel(10, 0), QString("Short"));
    // The tail of the longer text stays behind the NUL.
    EXPECT_EQ(Utf16At(r, CConfigRecord::LabelOffset(10, 0) + 12), u" label text");

    // Labels keep 19 units, names 25 and commands 60. Longer text is cut to leave room for the
    // NUL.
    r.SetButtonLabel(10, 1, QString(30, 'L'));
    EXPECT_EQ(r.ButtonLabel(10, 1), QString(19, 'L'));
    r.SetCommandSetName(10, QString(30, 'N'));
    EXPECT_EQ(r.CommandSetName(10), QString(25, 'N'));
    r.SetButtonCommand(10, 2, QString(70, 'C'));
    EXPECT_EQ(r.ButtonCommand(10, 2), QString(60, 'C'));
    // The neighbouring field is untouched.
    EXPECT_TRUE(r.ButtonCommand(10, 3).isEmpty());

    // A field without any NUL reads as the longest text it may hold.
    for (int i = 0; i < 2 * CConfigRecord::LabelUnits; i += 2)
        r.Raw()[CConfigRecord::LabelOffset(11, 0) + i] = 'Z';
    r.SetButtonLabel(11, 1, "next");
    // Reading stops at 19 units, so it never runs into "next" in the following field.
    EXPECT_EQ(r.ButtonLabel(11, 0), QString(19, 'Z'));
}

TEST_F(ConfigTest, PresetSetsAreAsTabled)
{
    const CConfigRecord& r = doc_.Record;
    EXPECT_EQ(r.CommandSetName(1), QString("Meterra Pro Interface"));
    EXPECT_EQ(r.CommandSetName(2), QString("Fieldhive Wireless"));
    EXPECT_EQ(r.CommandSetName(5), QString("Keyloom SP"));
    EXPECT_EQ(r.CommandSetName(6), QString("Keyloom AT"));
    EXPECT_EQ(r.CommandSetName(9), QString("Reserved for Future Use"));
    EXPECT_EQ(r.ButtonLabel(0, 4), QString("Stop Cont Rd"));
    EXPECT_EQ(r.ButtonCommand(1, 5), QString("<$232Test"));
    EXPECT_EQ(r.ButtonCommand(2, 0), QString("\\x1b*"));
    EXPECT_EQ(r.ButtonCommand(2, 11), QString("<$232Test   (For use with RS-232 Remote)"));
    EXPECT_EQ(r.ButtonLabel(5, 4), QString("Clear Text"));
    EXPECT_EQ(r.ButtonCommand(5, 4), QString("\"Clear Text\""));
    EXPECT_EQ(r.ButtonCommand(5, 0), QString("\\x1b\\x1b\\x1b<RS"));
    EXPECT_EQ(r.ButtonLabel(6, 6), QString("Commands Help"));
    EXPECT_EQ(r.ButtonLabel(6, 4), QString("Data in RxD Buffer"));
    // Index 7 is the eighth button, which is free in set 2, so it has no label.
    EXPECT_TRUE(r.ButtonLabel(2, 7).isEmpty());
    // Without a customer set or -A switch, the command set code stays 0xFF.
    EXPECT_EQ(options_.CommandSetCode, 0xFF);
}

struct CustomerCase {
    int code;
    const char* name;
    // This is the number of leading buttons that are fixed presets in the customer set.
    int presetButtons;
    int button;  // 0-based
    const char* label;
    const char* command;
};

class CustomerSetTest : public ::testing::TestWithParam<CustomerCase> {};

TEST_P(CustomerSetTest, TurnsSetNineIntoTheCustomerSet)
{
    const CustomerCase& c = GetParam();
    StartupOptions options;
    options.CustomerSetCode = c.code;
    CLorvexDoc doc(options);
    const CConfigRecord& r = doc.Record;
    // A customer code puts that customer's set into slot 9 and sets CommandSetCode to 9.
    EXPECT_EQ(options.CommandSetCode, 9);
    EXPECT_EQ(r.CommandSetName(9), QString(c.name));
    // The customer set is not flagged as a user set, and only its first presetButtons buttons are
    // fixed.
    EXPECT_EQ(r.UserSetFlag(9), 0);
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(r.ButtonFree(9, b), b < c.presetButtons ? 0 : 1) << b;
    EXPECT_EQ(r.ButtonLabel(9, c.button), QString(c.label));
    EXPECT_EQ(r.ButtonCommand(9, c.button), QString(c.command));
    // The defaults copy holds the customer set too, so returning to defaults keeps it.
    EXPECT_EQ(doc.DefaultsCopy, r);
}

INSTANTIATE_TEST_SUITE_P(Table, CustomerSetTest, ::testing::Values(
    CustomerCase{1, "RS-232 Remote with ATZB", 4, 2, "Setup Mode", "\\x1b\\x1b\\x1b\\x1b\\x1b"},
    CustomerCase{2, "RS-232 Remote with LX2.4", 6, 2, "RS-232 Gage Test",
                 "<$232Test   (For use with RS-232 Remote with LX2.4 Radio)"},
    CustomerCase{3, "Digital Remote with LX2.4", 2, 1, "Warm Start", "<W"},
    CustomerCase{4, "Fieldhive Base", 7, 6, "Command Help", "<BH"},
    CustomerCase{5, "QVANT Wireless", 2, 1, "Version", "<V"},
    CustomerCase{6, "Keyloom AT", 7, 6, "Commands Help", "<H"},
    CustomerCase{7, "Meterra Pro Interface", 9, 8, "Gages", "<T"}),
    [](const auto& info) { return "code" + std::to_string(info.param.code); });

struct InvalidCase {
    const char* name;
    // This is how many bytes of the image are written. sizeField and version replace those header
    // fields.
    int length;
    int32_t sizeField;
    int32_t version;
};

class InvalidFileTest : public ConfigTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidFileTest, GivesTheReadMessageAndTheDefaults)
{
    const InvalidCase& c = GetParam();
    QByteArray bytes = Image([&](CConfigRecord& r) {
        r.SetRecordSize(c.sizeField);
        r.SetFormatVersion(c.version);
        // Port 7 would show up if the file were loaded despite being invalid.
        r.SetPortNumber(7);
    });
    // Resize cuts the image to length, or keeps all 32258 bytes when length equals the record
    // size.
    bytes.resize(c.length);
    const QString path = Path("bad.lvx");
    WriteFile(path, bytes);

    EXPECT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::Invalid);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Unable to read the Lorvex configuration file:     \n     " + path + "     ");
    // A rejected file resets the record to the defaults and marks the default configuration
    // active, instead of leaving the record as it was.
    EXPECT_EQ(doc_.Record, doc_.DefaultsCopy);
    EXPECT_EQ(doc_.DefaultConfigActive, 1);
    EXPECT_FALSE(doc_.IsChanged());
}

// A file is rejected when it is shorter than 32258 bytes or its size field is not 32258. It is
// also rejected when the whole four-byte version is not 3, so high bits set beside 3 fail.
INSTANTIATE_TEST_SUITE_P(Table, InvalidFileTest, ::testing::Values(
    InvalidCase{"OneByteShort", 32257, 32258, 3},
    InvalidCase{"Empty", 0, 32258, 3},
    InvalidCase{"Version2", 32258, 32258, 2},
    InvalidCase{"Version4", 32258, 32258, 4},
    InvalidCase{"VersionHighBits", 32258, 32258, 0x00010003},
    InvalidCase{"SizeField", 32258, 32257, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, LongerFileLoadsItsFirstRecord)
{
    QByteArray bytes = Image([](CConfigRecord& r) { r.SetPortNumber(7); });
    // The byte past the record is ignored, since only the first 32258 bytes are read.
    bytes.append('\x55');
    const QString path = Path("long.lvx");
    WriteFile(path, bytes);
    EXPECT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::Opened);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(doc_.Record.PortNumber(), 7);
    EXPECT_EQ(doc_.DefaultConfigActive, 0);
    // A successful open stores the path in the options and clears DefaultConfigActive.
    EXPECT_EQ(options_.ConfigPath, path);
    EXPECT_FALSE(doc_.IsChanged());
}

TEST_F(ConfigTest, PresetsAreRestoredAndFreeButtonsKept)
{
    QBuffer buffer;
    buffer.setData(Image([](CConfigRecord& r) {
        r.SetButtonLabel(1, 2, "Hacked");
        r.SetButtonCommand(1, 2, "X");
        r.SetButtonFree(1, 2, 1);
        r.SetCommandSetName(1, "Renamed");
        r.SetButtonLabel(1, 9, "Mine");
        r.SetButtonCommand(1, 9, "<M");
        r.SetCommandSetName(11, "Bench");
        r.SetButtonLabel(11, 0, "Go");
    }));
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(doc_.ReadConfiguration(buffer));
    const CConfigRecord& r = doc_.Record;
    // Reading puts preset set 1's name, its button 2 label and command, and that button's free
    // flag back from the built-in table. Button 9 of set 1 and user set 11 keep their edits.
    EXPECT_EQ(r.ButtonLabel(1, 2), QString("Commands Help"));
    EXPECT_EQ(r.ButtonCommand(1, 2), QString("<H"));
    EXPECT_EQ(r.ButtonFree(1, 2), 0);
    EXPECT_EQ(r.CommandSetName(1), QString("Meterra Pro Interface"));
    EXPECT_EQ(r.ButtonLabel(1, 9), QString("Mine"));
    EXPECT_EQ(r.ButtonCommand(1, 9), QString("<M"));
    EXPECT_EQ(r.CommandSetName(11), QString("Bench"));
    EXPECT_EQ(r.ButtonLabel(11, 0), QString("Go"));
    // The saved copy is taken after the repair, so the repaired record does not count as changed.
    EXPECT_EQ(doc_.SavedCopy, r);
}

struct ReservedCase {
    const char* name;
    int current;           // current-set byte in the file
    int renamed;           // user set renamed "Linkcord", or -1
    int expectedCurrent;
    int emptiedSet;        // -1: nothing emptied
};

class ReservedSetTest : public ConfigTest, public ::testing::WithParamInterface<ReservedCase> {};

TEST_P(ReservedSetTest, ReservedCurrentSetFallsBackToSetZero)
{
    const ReservedCase& c = GetParam();
    QBuffer buffer;
    buffer.setData(Image([&](CConfigRecord& r) {
        r.SetCurrentSet(static_cast<uint8_t>(c.current));
        if (c.renamed >= 0) {
            r.SetCommandSetName(c.renamed, "Linkcord");
            r.SetButtonLabel(c.renamed, 0, "Link");
        }
    }));
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(doc_.ReadConfiguration(buffer));
    const CConfigRecord& r = doc_.Record;
    EXPECT_EQ(r.CurrentSet(), c.expectedCurrent);
    if (c.emptiedSet >= 0) {
        EXPECT_TRUE(r.CommandSetName(c.emptiedSet).isEmpty());
        EXPECT_EQ(r.UserSetFlag(c.emptiedSet), 0);
        for (int b = 0; b < 12; ++b) {
            EXPECT_EQ(r.ButtonFree(c.emptiedSet, b), 0);
            EXPECT_TRUE(r.ButtonLabel(c.emptiedSet, b).isEmpty());
        }
    }
    if (c.renamed >= 0 && c.emptiedSet != c.renamed) {
        EXPECT_EQ(r.CommandSetName(c.renamed), QString("Linkcord"));
        EXPECT_EQ(r.ButtonLabel(c.renamed, 0), QString("Link"));
        EXPECT_EQ(r.UserSetFlag(c.renamed), 1);
    }
}

// A current-set byte of 3, 9, or a user set renamed Linkcord falls back to set 0 and empties that
// set: no name, user flag 0, all twelve free flags 0 and no labels. A renamed set that is not
// current keeps its content. A byte above 14 falls back to set 0 with no set emptied.
INSTANTIATE_TEST_SUITE_P(Table, ReservedSetTest, ::testing::Values(
    ReservedCase{"ReservedThree", 3, -1, 0, 3},
    ReservedCase{"ReservedNine", 9, -1, 0, 9},
    ReservedCase{"LinkcordCurrent", 12, 12, 0, 12},
    ReservedCase{"LinkcordNotCurrent", 11, 12, 11, -1},
    ReservedCase{"UserSetKept", 14, -1, 14, -1},
    ReservedCase{"PresetKept", 2, -1, 2, -1},
    ReservedCase{"ByteAboveFourteen", 200, -1, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, PortAndSettingsSurviveASaveAndALoad)
{
    doc_.Record.SetPortNumber(150);
    doc_.Record.SetBaudRate(19200);
    doc_.Record.SetParity('E');
    doc_.Record.SetStopBits(15);
    // The euro sign and the escape text must survive the round trip as UTF-16.
    doc_.Record.SetButtonCommand(13, 4, QString::fromUtf16(u"\u20ac\\x0d"));
    EXPECT_TRUE(doc_.IsChanged());
    const QString path = Path("port.lvx");
    ASSERT_TRUE(doc_.SaveConfiguration(path));
    EXPECT_FALSE(doc_.IsChanged());
    // The file holds exactly the record's bytes.
    EXPECT_EQ(ReadFile(path), doc_.Record.ToByteArray());

    StartupOptions options;
    CLorvexDoc other(options);
    ASSERT_EQ(other.OpenConfiguration(path), CLorvexDoc::OpenResult::Opened);
    EXPECT_EQ(other.Record, doc_.Record);
    EXPECT_EQ(other.Record.PortNumber(), 150);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(QString::fromStdString(dir_.Path())).entryList(QDir::Files), QStringList{"port.lvx"});
}

TEST_F(ConfigTest, CustomerSaveWritesTheRememberedSet)
{
    options_.CustomerSetCode = 1;
    doc_.LoadDefaultConfiguration();
    ASSERT_EQ(options_.CommandSetCode, 9);
    doc_.ApplyCommandLineOptions();
    // With a customer set, applying the options makes set 9 current and remembers the previous
    // current set, 10.
    EXPECT_EQ(doc_.RememberedCommandSet, 10);
    EXPECT_EQ(doc_.Record.CurrentSet(), 9);

    const QString path = Path("customer.lvx");
    ASSERT_TRUE(doc_.SaveConfiguration(path));
    EXPECT_EQ(doc_.Record.CurrentSet(), 9);
    // The file stores the remembered set at byte 122 while the open record keeps 9, so reopening
    // the file starts on set 10.
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(path).at(122)), 10);

    ASSERT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::Opened);
    EXPECT_EQ(doc_.Record.CurrentSet(), 10);
    // Opening a file drops the customer and command set codes, so CommandSetCode goes back to
    // 0xFF.
    EXPECT_EQ(options_.CustomerSetCode, 0);
    EXPECT_EQ(options_.CommandSetCode, 0xFF);
    // Without a customer set, set 9 is the reserved one again.
    EXPECT_EQ(doc_.Record.CommandSetName(9), QString("Reserved for Future Use"));
}

TEST_F(ConfigTest, CommandLineOptionsReplaceTheRecordsSettings)
{
    options_.PortOption = 4;
    options_.BaudOption = 57600;
    options_.ParityOption = 'O';
    options_.DataBitsOption = 7;
    options_.StopBitsOption = 2;
    doc_.ApplyCommandLineOptions();
    EXPECT_EQ(doc_.Record.PortNumber(), 4);
    EXPECT_EQ(doc_.Record.BaudRate(), 57600);
    EXPECT_EQ(doc_.Record.Parity(), 'O');
    EXPECT_EQ(doc_.Record.DataBits(), 7);
    EXPECT_EQ(doc_.Record.StopBits(), 2);
    EXPECT_EQ(doc_.Record.CurrentSet(), 10);
    // Without -A, the current set stays 10 and RememberedCommandSet stays -1.
    EXPECT_EQ(doc_.RememberedCommandSet, -1);
}

TEST_F(ConfigTest, MissingFileGivesTheFindMessage)
{
    const QString path = Path("none.lvx");
    doc_.Record.SetPortNumber(9);
    EXPECT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::Missing);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Cannot find the Lorvex file to be opened:     \n\n" + path + "     ");
    // The port edit is lost because a missing file also resets the record to the defaults.
    EXPECT_EQ(doc_.Record, doc_.DefaultsCopy);
    EXPECT_EQ(doc_.DefaultConfigActive, 1);
}

TEST_F(ConfigTest, FileHeldByAnotherProgramCannotBeOpened)
{
    const QString path = Path("held.lvx");
    WriteFile(path, Image([](CConfigRecord& r) { r.SetPortNumber(5); }));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // This process holds an exclusive non-blocking flock, and both the document's open and its
    // later save fail while it is held.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::CannotOpen);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Unable to open the Lorvex Configuration file:     \n\n" + path + "     ");
    // The record holds the defaults' port 1, not the file's port 5.
    EXPECT_EQ(doc_.Record.PortNumber(), 1);

    // Saving over it fails too, and leaves it whole.
    doc_.Record.SetPortNumber(8);
    const CConfigRecord saved = doc_.SavedCopy;
    EXPECT_FALSE(doc_.SaveConfiguration(path));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], "Unable to save the Lorvex parameters in the file:     \n\n" + path + "     ");
    EXPECT_EQ(doc_.SavedCopy, saved);
    EXPECT_EQ(doc_.Record.PortNumber(), 8);
    ::close(fd);
    // Once the lock is released, the file still has port 5 at byte 108, so the failed save wrote
    // nothing.
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(path).at(108)), 5);
}

TEST_F(ConfigTest, ReadOnlyFileCannotBeOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop the super-user";
    const QString path = Path("ro.lvx");
    WriteFile(path, Image());
    // With the file at mode 0444, OpenConfiguration reports CannotOpen.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_EQ(doc_.OpenConfiguration(path), CLorvexDoc::OpenResult::CannotOpen);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(ConfigTest, SaveIntoAMissingFolderFailsAndChangesNothing)
{
    const QString path = Path("no-such-folder/x.lvx");
    doc_.Record.SetWrap(0);
    const CConfigRecord record = doc_.Record;
    const CConfigRecord saved = doc_.SavedCopy;
    // A failed save changes neither the record nor the saved copy, so the edit still counts as a
    // change.
    EXPECT_FALSE(doc_.SaveConfiguration(path));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Unable to save the Lorvex parameters in the file:     \n\n" + path + "     ");
    EXPECT_EQ(doc_.Record, record);
    EXPECT_EQ(doc_.SavedCopy, saved);
    EXPECT_TRUE(doc_.IsChanged());
}

TEST_F(ConfigTest, DefaultParametersFileCarriesTheConfiguration)
{
    // The path is built under HOME, which the fixture points at the temporary folder.
    EXPECT_EQ(CLorvexDoc::DefaultParametersPath(),
              QString::fromStdString(dir_.Path()) + "/Documents/Velmora/Lorvex/_Default_Parameters.lvx");
    // No file exists yet, so startup loading reports false.
    EXPECT_FALSE(doc_.LoadStartupConfiguration());

    doc_.Record.SetSendLf(1);
    // The test creates no Documents folder beforehand, so saving creates the folders on the way to
    // the file.
    ASSERT_TRUE(doc_.SaveDefaultParameters());
    EXPECT_TRUE(QFile::exists(CLorvexDoc::DefaultParametersPath()));

    StartupOptions options;
    CLorvexDoc next(options);
    EXPECT_TRUE(next.LoadStartupConfiguration());
    EXPECT_EQ(next.Record.SendLf(), 1);
    // Loading the default-parameters file keeps the document unnamed, with DefaultConfigActive 1,
    // and unchanged.
    EXPECT_EQ(next.DefaultConfigActive, 1);
    EXPECT_FALSE(next.IsChanged());

    // A customer set skips the file.
    StartupOptions customer;
    customer.CustomerSetCode = 6;
    CLorvexDoc third(customer);
    // With a customer set, startup loading skips the file and keeps the built-in defaults, with
    // the customer set in slot 9.
    EXPECT_FALSE(third.LoadStartupConfiguration());
    EXPECT_EQ(third.Record.SendLf(), 0);
    EXPECT_EQ(third.Record.CommandSetName(9), QString("Keyloom AT"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ConfigTest, InvalidDefaultParametersFileIsSkippedSilently)
{
    // The folder must exist before the bad 100-byte file can be written where startup loading
    // looks.
    QDir().mkpath(CLorvexDoc::DefaultParametersFolder());
    WriteFile(CLorvexDoc::DefaultParametersPath(), QByteArray(100, 'x'));
    // Unlike OpenConfiguration, startup loading rejects a bad file without any message and keeps
    // the defaults.
    EXPECT_FALSE(doc_.LoadStartupConfiguration());
    EXPECT_EQ(doc_.Record, doc_.DefaultsCopy);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ConfigTest, NewDropsTheCommandLineSets)
{
    options_.CustomerSetCode = 2;
    doc_.LoadDefaultConfiguration();
    // Marking the document as named lets the test see New set the flag back.
    doc_.DefaultConfigActive = 0;
    // New drops the customer and command set codes from the options, so set 9 becomes the reserved
    // set again and DefaultConfigActive returns to 1.
    doc_.NewConfiguration();
    EXPECT_EQ(options_.CustomerSetCode, 0);
    EXPECT_EQ(options_.CommandSetCode, 0xFF);
    EXPECT_EQ(doc_.DefaultConfigActive, 1);
    EXPECT_EQ(doc_.Record.CommandSetName(9), QString("Reserved for Future Use"));
}

} // namespace
