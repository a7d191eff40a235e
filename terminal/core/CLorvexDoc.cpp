/*
 * Builds the terminal's configuration record from built-in preset command sets, reads and writes
 * it as fixed-size .lvx files, and layers command-line overrides on top. LoadDefaultConfiguration
 * fills Record and snapshots it into DefaultsCopy and SavedCopy, and ReadConfiguration overlays a
 * file but restores every preset field from DefaultsCopy, so the defaults must be built before any
 * read. OpenConfiguration and LoadStartupConfiguration both read through the exclusive-lock
 * ReadFile, and SaveConfiguration moves SavedCopy only when the write succeeded. The shared
 * StartupOptions object is both read and written here, and failures reach the user only through
 * the message sink.
 */
#include "terminal/core/CLorvexDoc.h"

#include "common/files/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::lorvex {

// These checks chain the record layout: button-free flags, set names, labels, commands and the
// reserved area follow each other with no gap or overlap and end exactly at Size, so a
// CConfigRecord count or offset that breaks the chain fails to compile.
static_assert(CConfigRecord::OffButtonFree + CConfigRecord::SetCount * CConfigRecord::ButtonCount == CConfigRecord::OffSetNames);
static_assert(CConfigRecord::SetNameOffset(CConfigRecord::SetCount) == CConfigRecord::OffLabels);
static_assert(CConfigRecord::LabelOffset(CConfigRecord::SetCount, 0) == CConfigRecord::OffCommands);
static_assert(CConfigRecord::CommandOffset(CConfigRecord::SetCount, 0) == CConfigRecord::OffReserved);
static_assert(CConfigRecord::OffReserved + CConfigRecord::ReservedBytes == CConfigRecord::Size);

namespace {

// The banner goes into every default record; the two names below are also compared against the
// current set's name after a read.
const char* const Banner = "Lorvex serial test terminal configuration - Velmora Systems";
const char* const ReservedName = "Reserved for Future Use";
const char* const LinkcordName = "Linkcord";

// PutPresetButtons subtracts one from the screen number, so button 12 lands at index 11.
struct PresetButton {
    int button;  // 1 to 12, as on the screen
    const char* label;
    const char* command;
};

// One name per set index 0 to 14; LoadDefaultConfiguration flags sets 10 to 14 as user sets.
const char* const DefaultSetNames[CConfigRecord::SetCount] = {
    "Meterra SM", "Meterra Pro Interface", "Fieldhive Wireless", ReservedName, ReservedName,
    "Keyloom SP", "Keyloom AT", ReservedName, ReservedName, ReservedName,
    "User Commands #1", "User Commands #2", "User Commands #3", "User Commands #4", "User Commands #5"};

// Only sets 0, 1, 2, 5 and 6 get preset buttons, and numbers need not be contiguous: Set2 fills
// buttons 1 to 7 and 12, leaving 8 to 11 free.
const PresetButton Set0[] = {
    {1, "Copyright", "*"}, {2, "Help", "H"}, {3, "Read Gage", "R"}, {4, "Begin Cont Rd", "B"}, {5, "Stop Cont Rd", "S"}};
const PresetButton Set1[] = {
    {1, "Copyright", "<*"}, {2, "Chan 1 Copyright", "<G*01"}, {3, "Commands Help", "<H"},
    {4, "Warm Start", "<W"}, {5, "Blink Chan LEDs", "<GL*"}, {6, "RS-232 Gage Test", "<$232Test"},
    {7, "Read Chan 1", "<RA"}, {8, "Read All", "<R*"}, {9, "Gages", "<T"}};
const PresetButton Set2[] = {
    {1, "Copyright", "\\x1b*"}, {2, "Normal Mode", "<RN"}, {3, "Setup Mode", "<RS"},
    {4, "All Data Info", "<RS<#D"}, {5, "Listen on Ch 14", "<RS<#C14"}, {6, "Listen on Ch 21", "<RS<#C21"},
    {7, "Help", "<H:<BH"}, {12, "RS-232 Gage Test", "<$232Test   (For use with RS-232 Remote)"}};
const PresetButton Set5[] = {
    {1, "Enter Info Mode", "\\x1b\\x1b\\x1b<RS"}, {2, "Exit Info Mode", "<RN"}, {3, "Copyright", "<*"},
    {4, "Restart", "<W"}, {5, "Clear Text", "\"Clear Text\""}};
const PresetButton Set6[] = {
    {1, "Copyright", "<*"}, {2, "Version Number", "<V"}, {3, "Blink LEDs", "<L"}, {4, "Warm Start", "<W"},
    {5, "Data in RxD Buffer", "<D"}, {6, "RS-232 Gage Test", "<$232Test"}, {7, "Commands Help", "<H"}};

// These tables go into set 9, replacing its default, when a customer code is given.
const PresetButton Customer1[] = {
    {1, "Copyright", "\\x1b*"}, {2, "Normal Mode", "<RN"}, {3, "Setup Mode", "\\x1b\\x1b\\x1b\\x1b\\x1b"},
    {4, "Warm Start", "\\x1bW"}};
const PresetButton Customer2[] = {
    {1, "Copyright", "<*"}, {2, "Warm Start", "<W"},
    {3, "RS-232 Gage Test", "<$232Test   (For use with RS-232 Remote with LX2.4 Radio)"},
    {4, "Send Test Packet", "<RFT"}, {5, "Data in RxD Buffer", "<D"}, {6, "Command Help", "<H"}};
const PresetButton Customer3[] = {{1, "Copyright", "<*"}, {2, "Warm Start", "<W"}};
const PresetButton Customer4[] = {
    {1, "Copyright", "\\x1b*"}, {2, "Normal Mode", "<RN"}, {3, "Setup Mode", "<RS"},
    {4, "All Data Info", "<RS<#D"}, {5, "Listen on Ch 14", "<RS<#C14"}, {6, "Listen on Ch 21", "<RS<#C21"},
    {7, "Command Help", "<BH"}};
const PresetButton Customer5[] = {{1, "Copyright", "<*"}, {2, "Version", "<V"}};

struct PresetSet {
    const PresetButton* buttons;
    int count;
};

// N is deduced from the array, so a PresetSet's count always matches its table.
template <size_t N>
constexpr PresetSet Preset(const PresetButton (&buttons)[N])
{
    return {buttons, static_cast<int>(N)};
}

struct CustomerVariant {
    const char* name;
    PresetSet buttons;
};

// Indexed by CustomerSetCode minus one, so codes 1 to 7 pick an entry; the last two reuse the Set6
// and Set1 tables.
const CustomerVariant Customers[7] = {
    {"RS-232 Remote with ATZB", Preset(Customer1)},
    {"RS-232 Remote with LX2.4", Preset(Customer2)},
    {"Digital Remote with LX2.4", Preset(Customer3)},
    {"Fieldhive Base", Preset(Customer4)},
    {"QVANT Wireless", Preset(Customer5)},
    {"Keyloom AT", Preset(Set6)},
    {"Meterra Pro Interface", Preset(Set1)}};

// Marks each listed button used and writes its label and command; unlisted buttons keep their
// current state, which in the defaults is free.
void PutPresetButtons(CConfigRecord& record, int set, const PresetSet& preset)
{
    for (int i = 0; i < preset.count; ++i) {
        const PresetButton& b = preset.buttons[i];
        record.SetButtonFree(set, b.button - 1, 0);
        record.SetButtonLabel(set, b.button - 1, QString::fromLatin1(b.label));
        record.SetButtonCommand(set, b.button - 1, QString::fromLatin1(b.command));
    }
}

// Copies the raw bytes of one field.
void CopyField(CConfigRecord& to, const CConfigRecord& from, int offset, int bytes)
{
    // Copying raw bytes instead of calling a setter keeps every byte of the field, including those
    // after the text, identical to the defaults copy.
    std::copy_n(from.Raw().begin() + offset, bytes, to.Raw().begin() + offset);
}

} // namespace

// Defaults are built at once, so all three records are valid and IsChanged is false before any
// file; a customer code already changes options.CommandSetCode here.
CLorvexDoc::CLorvexDoc(StartupOptions& options, MessageSink sink)
    : options_(options), sink_(std::move(sink))
{
    LoadDefaultConfiguration();
}

void CLorvexDoc::Report(const QString& message) const
{
    // Without a sink the message is dropped.
    if (sink_)
        sink_(message);
}

void CLorvexDoc::LoadDefaultConfiguration()
{
    auto& raw = Record.Raw();
    // Zeroes everything from the banner to the end so nothing from an earlier file survives into
    // the defaults.
    std::fill(raw.begin() + CConfigRecord::OffBanner, raw.end(), uint8_t(0));
    Record.SetRecordSize(CConfigRecord::Size);
    Record.SetFormatVersion(CConfigRecord::Version);
    Record.SetBanner(Banner);
    Record.SetPortNumber(1);
    Record.SetBaudRate(9600);
    Record.SetParity('N');
    Record.SetDataBits(8);
    Record.SetStopBits(1);
    Record.SetWrap(1);
    Record.SetSendLf(0);
    Record.SetScreenFontCode(10);
    Record.SetPrinterFontSize(9);
    Record.SetCurrentSet(10);

    for (int set = 0; set < CConfigRecord::SetCount; ++set) {
        // User sets keep what a file holds; ReadConfiguration restores all others from these
        // defaults.
        Record.SetUserSetFlag(set, set >= 10 ? 1 : 0);
        Record.SetCommandSetName(set, QString::fromLatin1(DefaultSetNames[set]));
        // All buttons start free; PutPresetButtons then marks only the preset ones used.
        for (int button = 0; button < CConfigRecord::ButtonCount; ++button)
            Record.SetButtonFree(set, button, 1);
    }
    PutPresetButtons(Record, 0, Preset(Set0));
    PutPresetButtons(Record, 1, Preset(Set1));
    PutPresetButtons(Record, 2, Preset(Set2));
    PutPresetButtons(Record, 5, Preset(Set5));
    PutPresetButtons(Record, 6, Preset(Set6));

    // Any other code, including 0, leaves set 9 as the default. CommandSetCode 9 makes
    // ApplyCommandLineOptions select the customer set and LoadStartupConfiguration skip the
    // default-parameters file.
    if (options_.CustomerSetCode >= 1 && options_.CustomerSetCode <= 7) {
        const CustomerVariant& customer = Customers[options_.CustomerSetCode - 1];
        Record.SetCommandSetName(CustomerSet, QString::fromLatin1(customer.name));
        PutPresetButtons(Record, CustomerSet, customer.buttons);
        options_.CommandSetCode = CustomerSet;
    }

    // Both copies are taken last so they include the customer set.
    DefaultsCopy = Record;
    SavedCopy = Record;
}

bool CLorvexDoc::ReadConfiguration(QIODevice& file)
{
    auto& raw = Record.Raw();
    qint64 total = 0;
    // A read may return fewer bytes than asked, so it repeats until Size bytes arrive or a read
    // returns 0 or -1; a short file leaves total below Size and is rejected.
    while (total < CConfigRecord::Size) {
        const qint64 got = file.read(reinterpret_cast<char*>(raw.data()) + total, CConfigRecord::Size - total);
        if (got <= 0)
            break;
        total += got;
    }

    const bool valid = total == CConfigRecord::Size && Record.RecordSize() == CConfigRecord::Size &&
                       Record.FormatVersion() == CConfigRecord::Version;
    if (!valid) {
        // Rebuilding the defaults discards the partial bytes already read into Record.
        LoadDefaultConfiguration();
    } else {
        // A file can never change the presets.
        for (int set = 0; set < CConfigRecord::SetCount; ++set) {
            // Sets that are not user sets get their name from the defaults, so a customer set 9
            // keeps the customer name whatever the file says.
            if (DefaultsCopy.UserSetFlag(set) == 1)
                continue;
            CopyField(Record, DefaultsCopy, CConfigRecord::SetNameOffset(set), 2 * CConfigRecord::SetNameUnits);
            for (int button = 0; button < CConfigRecord::ButtonCount; ++button) {
                // A preset set's free buttons keep the file's contents, so users can fill spare
                // buttons; used preset buttons are forced back to the defaults and marked used.
                // Field lengths are doubled because each unit takes two bytes.
                if (DefaultsCopy.ButtonFree(set, button) == 1)
                    continue;
                Record.SetButtonFree(set, button, 0);
                CopyField(Record, DefaultsCopy, CConfigRecord::LabelOffset(set, button), 2 * CConfigRecord::LabelUnits);
                CopyField(Record, DefaultsCopy, CConfigRecord::CommandOffset(set, button), 2 * CConfigRecord::CommandUnits);
            }
        }
        // Nothing may index past the fifteen sets.
        if (Record.CurrentSet() >= CConfigRecord::SetCount)
            Record.SetCurrentSet(0);
    }
    // Taken before the cleanup below, so when that cleanup changes the record IsChanged reports
    // true and the user is offered to save.
    SavedCopy = Record;

    // Example: a file whose current set is 3, still named as reserved, leaves set 0 current and
    // set 3 with flag 0, no name, and every button used but empty.
    if (options_.CustomerSetCode == 0) {
        const int current = Record.CurrentSet();
        const QString name = Record.CommandSetName(current);
        if (name == QLatin1String(ReservedName) || name == QLatin1String(LinkcordName)) {
            Record.SetCurrentSet(0);
            Record.SetUserSetFlag(current, 0);
            Record.ClearCommandSetName(current);
            for (int button = 0; button < CConfigRecord::ButtonCount; ++button) {
                Record.SetButtonFree(current, button, 0);
                Record.ClearButtonLabel(current, button);
                Record.ClearButtonCommand(current, button);
            }
        }
    }
    // An invalid file returns false with the defaults in Record and SavedCopy.
    return valid;
}

void CLorvexDoc::NewConfiguration()
{
    // Resetting both codes before rebuilding means no customer set is built into the new defaults.
    DefaultConfigActive = 1;
    options_.CommandSetCode = OptionNotGiven;
    options_.CustomerSetCode = 0;
    LoadDefaultConfiguration();
}

bool CLorvexDoc::ReadFile(const QString& path, bool& opened)
{
    // Opened for reading and writing with an exclusive lock, so that a file
    // another program holds (or a read-only file) is not taken, as the
    // terminal has always required; only a regular file, never waited on,
    // and no more read than a record holds.
    const files::ReadResult file =
        files::ReadFile(QFile::encodeName(path).toStdString(), CConfigRecord::Size, files::ReadOptions{.exclusive = true});
    // A failed open returns false with Record unchanged, holding whatever the caller loaded.
    opened = static_cast<bool>(file);
    if (!opened)
        return false;
    QByteArray bytes = QByteArray::fromStdString(file.bytes);
    // Cuts anything past one record so ReadConfiguration never sees trailing bytes.
    bytes.truncate(CConfigRecord::Size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadConfiguration(buffer);
}

CLorvexDoc::OpenResult CLorvexDoc::OpenConfiguration(const QString& path)
{
    // Both codes are reset before the defaults are built, so the command-line and customer sets
    // are dropped even when the open fails.
    options_.ConfigPath = path;
    options_.CommandSetCode = OptionNotGiven;
    options_.CustomerSetCode = 0;
    LoadDefaultConfiguration();

    // Each message is the constant, the path, then five blanks.
    const QString tail = path + QLatin1String(FiveBlanks);
    // A directory counts as missing, and no open is tried.
    if (!QFileInfo(path).isFile()) {
        DefaultConfigActive = 1;
        Report(QLatin1String(MsgCannotFind) + tail);
        return OpenResult::Missing;
    }
    bool opened = false;
    const bool valid = ReadFile(path, opened);
    if (!opened) {
        DefaultConfigActive = 1;
        Report(QLatin1String(MsgCannotOpen) + tail);
        return OpenResult::CannotOpen;
    }
    if (!valid) {
        DefaultConfigActive = 1;
        Report(QLatin1String(MsgCannotRead) + tail);
        return OpenResult::Invalid;
    }
    DefaultConfigActive = 0;
    return OpenResult::Opened;
}

bool CLorvexDoc::SaveConfiguration(const QString& path)
{
    const QString message = QLatin1String(MsgCannotSave) + path + QLatin1String(FiveBlanks);

    QByteArray bytes = Record.ToByteArray();
    // Example: the file had current set 4 and the command line chose set 9, so
    // RememberedCommandSet is 4; the file gets 4 while Record, and afterwards SavedCopy, keep 9.
    if (RememberedCommandSet != -1 && Record.CurrentSet() == CustomerSet)
        bytes[CConfigRecord::OffCurrentSet] = static_cast<char>(RememberedCommandSet);

    // An existing file must be ours to write: a regular file, not read-only,
    // not held by another program (the lock is kept until the new content
    // is in place); another user's link in a shared folder is not followed.
    if (!files::SaveFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()),
                         files::SaveOptions{.lockExisting = true})) {
        Report(message);
        return false;
    }
    SavedCopy = Record;
    return true;
}

bool CLorvexDoc::LoadStartupConfiguration()
{
    // KeepDefaultFile stays true when the file exists but a customer set skips it, and after a
    // read it is true only when that read failed.
    LoadDefaultConfiguration();
    const QString path = DefaultParametersPath();
    const bool exists = QFileInfo(path).isFile();
    KeepDefaultFile = exists;
    if (options_.CommandSetCode == CustomerSet || !exists)
        return false;
    bool opened = false;
    const bool read = ReadFile(path, opened);
    KeepDefaultFile = !read;
    return read;
}

bool CLorvexDoc::SaveDefaultParameters()
{
    // The mkpath result is not checked; a folder that cannot be made shows up as a failed save
    // with its message.
    QDir().mkpath(DefaultParametersFolder());
    return SaveConfiguration(DefaultParametersPath());
}

// These change Record but not SavedCopy, so an option that changes a value makes IsChanged true.
// The baud option is compared with -1 instead of OptionNotGiven.
void CLorvexDoc::ApplyCommandLineOptions()
{
    if (options_.PortOption != OptionNotGiven)
        Record.SetPortNumber(options_.PortOption);
    if (options_.ParityOption != OptionNotGiven)
        Record.SetParity(static_cast<char>(options_.ParityOption));
    if (options_.DataBitsOption != OptionNotGiven)
        Record.SetDataBits(options_.DataBitsOption);
    if (options_.StopBitsOption != OptionNotGiven)
        Record.SetStopBits(options_.StopBitsOption);
    if (options_.BaudOption != -1)
        Record.SetBaudRate(options_.BaudOption);
    if (options_.CommandSetCode != OptionNotGiven) {
        // The set being replaced is kept so SaveConfiguration can write it in place of a customer
        // set 9.
        RememberedCommandSet = Record.CurrentSet();
        Record.SetCurrentSet(options_.CommandSetCode);
    } else {
        RememberedCommandSet = -1;
    }
}

QString CLorvexDoc::DefaultParametersFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is known.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QLatin1String("/Velmora/Lorvex");
}

QString CLorvexDoc::DefaultParametersPath()
{
    return DefaultParametersFolder() + QLatin1String("/_Default_Parameters.lvx");
}

} // namespace velmora::lorvex
