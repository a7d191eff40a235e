// Every writer and reader of the programs' files goes through the safe
// writer and reader: the terminal's configuration files, the setup files
// (setup utility and keyloom-at) and keyloom_sim --file. Save targets that
// are not the user's regular files are refused with the documented message
// naming the path and nothing changed; read sources that are not regular
// files are answered at once.
#include "terminal/core/CLorvexDoc.h"
#include "wedge_setup/core/SetupFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using velmora::testing::TempDir;
using namespace velmora;

// Reads the whole file as bytes; yields an empty string when nothing could be read.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses lstat, so a link reports its own type and not its target's; a missing path gives 0.
mode_t Kind(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Falls back to 65534 when there is no "nobody" entry.
uid_t Nobody()
{
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

// A writer under test: saves to `path`, returns the message it gave (empty
// on success).
struct Writer {
    const char* name;
    std::function<QString(const QString& path)> save;
};

QString SaveSetup(const QString& path)
{
    keyloom::CKeyloom_AT_SetupDocData doc;
    QString error;
    // Saves default setup data and returns an empty string on success or the writer's error text.
    return keyloom::WriteSetupFile(path, doc, error) ? QString() : error;
}

QString SaveTerminal(const QString& path)
{
    lorvex::StartupOptions options;
    QString message;
    // The document reports messages through this callback; the text is kept but returned only when
    // SaveConfiguration fails.
    lorvex::CLorvexDoc doc(options, [&](const QString& m) { message = m; });
    return doc.SaveConfiguration(path) ? QString() : message;
}

struct Target {
    const char* name;
    // True for targets whose setup needs root: changing a link's owner, or mknod.
    bool needsRoot;
    std::function<std::string(const TempDir& dir)> make;  // the path to save to
};

const Writer Writers[] = {{"SetupFile", SaveSetup}, {"TerminalConfiguration", SaveTerminal}};

const Target Targets[] = {
    {"AnotherUsersLinkInStickyFolder", true,
     [](const TempDir& dir) {
         const std::string shared = dir.File("tmp");
         ::mkdir(shared.c_str(), 0777);
         ::chmod(shared.c_str(), 01777);
         const std::string link = shared + "/setup.file";
         ::symlink(dir.File("victim.txt").c_str(), link.c_str());
         // lchown changes the owner of the link itself, so it belongs to another user while it
         // still points at victim.txt.
         EXPECT_EQ(::lchown(link.c_str(), Nobody(), Nobody()), 0);
         return link;
     }},
    {"Fifo", false,
     [](const TempDir& dir) {
         ::mkfifo(dir.File("fifo").c_str(), 0666);
         return dir.File("fifo");
     }},
    {"DeviceNode", true,
     [](const TempDir& dir) {
         EXPECT_EQ(::mknod(dir.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
         return dir.File("full");
     }},
    {"Folder", false,
     [](const TempDir& dir) {
         ::mkdir(dir.File("folder").c_str(), 0755);
         return dir.File("folder");
     }},
};

class RefusedTarget : public ::testing::TestWithParam<std::tuple<Writer, Target>> {};

TEST_P(RefusedTarget, IsRefusedWithTheMessageAndNothingChanges)
{
    const auto& [writer, target] = GetParam();
    // Skipping before make runs keeps the privileged calls from failing their EXPECTs.
    if (target.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root (a link owned by another user, mknod)";
    TempDir dir;
    {
        // The inner block closes the stream, so the victim's text is on disk before the target is
        // made.
        std::ofstream(dir.File("victim.txt")) << "the victim's notes\n";
    }
    const std::string path = target.make(dir);
    // Recorded before saving, so the test can tell that the save neither replaced nor removed the
    // target.
    const mode_t kind = Kind(path);

    const QString message = writer.save(QString::fromStdString(path));

    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QString::fromStdString(path))) << message.toStdString();
    EXPECT_EQ(Kind(path), kind);
    // The victim file is unchanged, so the link in the sticky folder was not followed.
    EXPECT_EQ(Slurp(dir.File("victim.txt")), "the victim's notes\n");
}

// Runs 2 writers × 4 targets = 8 cases, named for example "SetupFile_Fifo".
INSTANTIATE_TEST_SUITE_P(Writers, RefusedTarget, ::testing::Combine(::testing::ValuesIn(Writers), ::testing::ValuesIn(Targets)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Here the process making the link owns it, so each writer must write through it: the path stays a
// link and the file it names is no longer empty.
TEST(FileUsers, TheUsersOwnLinkIsStillFollowedByEveryWriter)
{
    for (const Writer& writer : Writers) {
        TempDir dir;
        const std::string shared = dir.File("tmp");
        ::mkdir(shared.c_str(), 01777);
        ::chmod(shared.c_str(), 01777);
        ASSERT_EQ(::symlink(dir.File("mine.file").c_str(), (shared + "/link").c_str()), 0);
        EXPECT_TRUE(writer.save(QString::fromStdString(shared + "/link")).isEmpty()) << writer.name;
        EXPECT_EQ(Kind(shared + "/link"), S_IFLNK) << writer.name;
        EXPECT_FALSE(Slurp(dir.File("mine.file")).empty()) << writer.name;
    }
}

// A reader under test: reads `path`, returns the message it gave.
struct Reader {
    const char* name;
    std::function<QString(const QString& path)> read;
};

QString ReadSetup(const QString& path)
{
    keyloom::CKeyloom_AT_SetupDocData doc;
    QString error;
    return keyloom::ReadSetupFile(path, doc, error) ? QString() : error;
}

QString ReadTerminal(const QString& path)
{
    lorvex::StartupOptions options;
    QString message;
    lorvex::CLorvexDoc doc(options, [&](const QString& m) { message = m; });
    // The reader's message is returned whether or not the open succeeded; it is empty only when
    // nothing was reported.
    doc.OpenConfiguration(path);
    return message;
}

struct Source {
    const char* name;
    std::function<std::string(const TempDir& dir)> make;
};

const Reader Readers[] = {{"SetupFile", ReadSetup}, {"TerminalConfiguration", ReadTerminal}};

// Each source must get a message at once: a FIFO would block a plain open until a writer came, and
// /dev/zero never ends.
const Source Sources[] = {
    {"Fifo",
     [](const TempDir& dir) {
         ::mkfifo(dir.File("fifo").c_str(), 0666);
         return dir.File("fifo");
     }},
    {"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }},
    {"Folder", [](const TempDir& dir) { return dir.Path(); }},
    {"Oversize",
     [](const TempDir& dir) {
         // Far larger than any of the files: answered from its length.
         std::ofstream(dir.File("big"), std::ios::binary) << std::string(8 << 20, '\x01');
         return dir.File("big");
     }},
};

class RefusedSource : public ::testing::TestWithParam<std::tuple<Reader, Source>> {};

TEST_P(RefusedSource, IsAnsweredWithTheMessage)
{
    const auto& [reader, source] = GetParam();
    TempDir dir;
    const std::string path = source.make(dir);
    const QString message = reader.read(QString::fromStdString(path));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QString::fromStdString(path))) << message.toStdString();
}

// 2 readers × 4 sources = 8 cases.
INSTANTIATE_TEST_SUITE_P(Readers, RefusedSource, ::testing::Combine(::testing::ValuesIn(Readers), ::testing::ValuesIn(Sources)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(FileUsers, SetupFileOfTheRightSizeStillReadsAndTooLongOneReportsItsLength)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("ok.KLom_AT"));
    ASSERT_TRUE(SaveSetup(path).isEmpty());
    EXPECT_TRUE(ReadSetup(path).isEmpty());
    {
        // Adding one byte makes the saved file longer than the size it had, which the reader must
        // reject.
        std::ofstream(dir.File("ok.KLom_AT"), std::ios::app | std::ios::binary) << 'x';
    }
    // The whole message is exactly BadLengthMessage followed by the path.
    EXPECT_EQ(ReadSetup(path), QString::fromLatin1(keyloom::BadLengthMessage) + path);
}

} // namespace
