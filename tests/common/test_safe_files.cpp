// Saving and reading through the shared safe writer and reader: what is
// refused (and left exactly as it was), what is still followed and saved,
// and reads that must neither hang nor read without limit.
#include "common/files/SafeFile.h"
#include "common/serial/PortMap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::files {
namespace {

using velmora::testing::TempDir;

// Reads the whole file as bytes, embedded NULs included; yields an empty string when the file
// cannot be opened.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is closed and flushed at the end of this statement, before the
// caller's next step reads or saves the file.
void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects every entry name, "." and ".." included; a folder that cannot be opened gives an empty
// set rather than a failure.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

uid_t NobodyUid()
{
    // Falls back to a fixed id when the system has no entry of that name, so the root-only cases
    // can still hand links to a user other than the one running the test.
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

// What a refused save must leave as it was: the folder's names, and the
// kind and content of whatever the path named.
struct Snapshot {
    std::set<std::string> names;
    // Only the file-type bits of the mode, so a permission change alone does not count; stays 0
    // when lstat fails, as for a path that does not exist.
    mode_t kind = 0;
    // Empty unless the path itself is a symbolic link.
    std::string linkTarget;
    // Content of the victim file, read again on each snapshot so a write through any link shows
    // up.
    std::string victim;

    bool operator==(const Snapshot&) const = default;
};

// One save target: `make` builds it in `dir` and returns the path to save
// to; `victim` is a file whose content must survive (may be empty).
struct RefusedCase {
    const char* name;
    // Cases that chown a link or create a device node can only be built as root and are skipped
    // otherwise.
    bool needsRoot;
    FileFailure expected;
    std::function<std::string(const TempDir& dir)> make;
};

Snapshot Take(const TempDir& dir, const std::string& target, const std::string& folder)
{
    Snapshot s;
    if (folder != "/dev")  // the system's device folder changes under other programs
        s.names = Listing(folder);
    struct stat st {};
    // lstat, not stat: the kind recorded is that of the link itself when the path is one, so
    // replacing a link with a file is seen as a change.
    if (::lstat(target.c_str(), &st) == 0)
        s.kind = st.st_mode & S_IFMT;
    char buf[4096];
    // readlink does not NUL-terminate and returns -1 for anything that is not a link, hence the
    // explicit length and the n > 0 check.
    const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf);
    if (n > 0)
        s.linkTarget.assign(buf, static_cast<size_t>(n));
    s.victim = Slurp(dir.File("victim.txt"));
    return s;
}

// A folder others can write to, like /tmp.
std::string SharedFolder(const TempDir& dir, uid_t owner = 0)
{
    // mkdir's mode is cut by the umask, so the chmod below sets the permissions exactly, adding
    // the sticky bit to world-writable.
    const std::string shared = dir.File("shared");
    ::mkdir(shared.c_str(), 0777);
    ::chmod(shared.c_str(), 01777);
    if (owner != 0) {
        // Changing the owner needs root; only a root-only case passes a non-zero owner.
        EXPECT_EQ(::chown(shared.c_str(), owner, owner), 0);
    }
    return shared;
}

class RefusedSave : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSave, IsRefusedAndNothingChanges)
{
    const RefusedCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root (chown of a link, mknod)";
    TempDir dir;
    Put(dir.File("victim.txt"), "the victim's notes\n");
    const std::string target = c.make(dir);
    // The folder is everything before the last slash; for "dir/sub/" that is "dir/sub", for
    // "/dev/null" it is "/dev".
    const std::string folder = target.substr(0, target.rfind('/'));
    // The snapshot is taken after the case is built and before the save, so only what SaveFile
    // does can make the two differ.
    const Snapshot before = Take(dir, target, folder);

    const FileResult result = SaveFile(target, "new content");

    EXPECT_EQ(result.failure, c.expected) << result.Reason();
    EXPECT_FALSE(result.Reason().empty());
    EXPECT_NE(result.Reason().find(target), std::string::npos) << "the message names the path: " << result.Reason();
    // Compares names, kind, link text and victim content all at once through the defaulted
    // equality.
    EXPECT_TRUE(Take(dir, target, folder) == before) << "something changed on disk";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedSave,
    ::testing::Values(
        RefusedCase{"AnotherUsersLinkInStickyFolder", true, FileFailure::ForeignLink,
                    [](const TempDir& dir) {
                        // The link lives in a sticky world-writable folder and points at the
                        // victim; lchown below changes the link's own owner, not the victim's.
                        const std::string link = SharedFolder(dir) + "/setup.KLom_AT";
                        EXPECT_EQ(::symlink(dir.File("victim.txt").c_str(), link.c_str()), 0);
                        EXPECT_EQ(::lchown(link.c_str(), NobodyUid(), NobodyUid()), 0);
                        return link;
                    }},
        RefusedCase{"AnotherUsersDanglingLinkInStickyFolder", true, FileFailure::ForeignLink,
                    [](const TempDir& dir) {
                        const std::string link = SharedFolder(dir) + "/setup.KLom_AT";
                        // The link's target does not exist yet, so a save that followed it would
                        // create a new file and change the victim folder's listing.
                        EXPECT_EQ(::symlink(dir.File("planted.txt").c_str(), link.c_str()), 0);
                        EXPECT_EQ(::lchown(link.c_str(), NobodyUid(), NobodyUid()), 0);
                        return link;
                    }},
        // A link to a folder is a link too: the file is not written
        // through another user's link to a folder.
        RefusedCase{"AnotherUsersFolderLinkInStickyFolder", true, FileFailure::ForeignLink,
                    [](const TempDir& dir) {
                        const std::string link = SharedFolder(dir) + "/notes";
                        EXPECT_EQ(::symlink(dir.Path().c_str(), link.c_str()), 0);
                        EXPECT_EQ(::lchown(link.c_str(), NobodyUid(), NobodyUid()), 0);
                        // The link is not the last name in the path here but a folder on the way
                        // to it.
                        return link + "/victim.txt";
                    }},
        RefusedCase{"Fifo", false, FileFailure::NotRegular,
                    [](const TempDir& dir) {
                        const std::string fifo = dir.File("fifo.lvx");
                        EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
                        return fifo;
                    }},
        RefusedCase{"OwnLinkToFifo", false, FileFailure::NotRegular,
                    [](const TempDir& dir) {
                        EXPECT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
                        // A relative target is resolved against the link's own folder, so this
                        // points at dir/fifo.
                        EXPECT_EQ(::symlink("fifo", dir.File("link.lvx").c_str()), 0);
                        return dir.File("link.lvx");
                    }},
        RefusedCase{"DeviceNode", true, FileFailure::NotRegular,
                    [](const TempDir& dir) {
                        const std::string node = dir.File("full");
                        // Creating a character device node takes root, so this case is skipped for
                        // other users.
                        EXPECT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);  // like /dev/full
                        return node;
                    }},
        RefusedCase{"SystemDeviceNode", false, FileFailure::NotRegular, [](const TempDir&) { return std::string("/dev/null"); }},
        RefusedCase{"Folder", false, FileFailure::NotRegular,
                    [](const TempDir& dir) {
                        ::mkdir(dir.File("sub").c_str(), 0755);
                        return dir.File("sub");
                    }},
        RefusedCase{"FolderWithSlash", false, FileFailure::NotRegular,
                    [](const TempDir& dir) {
                        ::mkdir(dir.File("sub").c_str(), 0755);
                        // With the trailing slash the computed folder is the subfolder itself, so
                        // the check also covers files appearing inside it.
                        return dir.File("sub/");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Saves that go through: the file appears (or is replaced) with the new
// content, a followed link stays a link to the new file.
struct AllowedCase {
    const char* name;
    bool needsRoot;
    // Returns {path to save to, path where the content must land}.
    std::function<std::pair<std::string, std::string>(const TempDir& dir)> make;
};

class AllowedSave : public ::testing::TestWithParam<AllowedCase> {};

TEST_P(AllowedSave, WritesTheFile)
{
    const AllowedCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root (chown of a link)";
    TempDir dir;
    // Most cases return the same path twice; for links the second path is where the link finally
    // leads.
    const auto [path, lands] = c.make(dir);
    struct stat before {};
    // Recorded before the save so the check after it can confirm a followed link is still a link
    // and not replaced by a regular file.
    const bool wasLink = ::lstat(path.c_str(), &before) == 0 && S_ISLNK(before.st_mode);

    // The length form keeps the embedded NUL: "new", NUL, "content" is 3 + 1 + 7 = 11 bytes, where
    // a plain C string would stop after 3.
    const FileResult result = SaveFile(path, std::string("new\0content", 11));

    ASSERT_TRUE(result) << result.Reason();
    EXPECT_EQ(Slurp(lands), std::string("new\0content", 11));
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(S_ISLNK(after.st_mode), wasLink);
    // No temporary file left behind next to the content.
    const std::string folder = lands.substr(0, lands.rfind('/'));
    for (const auto& name : Listing(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // "." has size 1 and ".." is excluded by name, so any other name starting with a dot counts as
    // left over.
    for (const auto& name : Listing(folder))
        EXPECT_FALSE(name.size() > 1 && name[0] == '.' && name != "..") << "left over: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AllowedSave,
    ::testing::Values(
        AllowedCase{"MissingFile", false,
                    [](const TempDir& dir) { return std::pair{dir.File("new.lvx"), dir.File("new.lvx")}; }},
        AllowedCase{"RegularFile", false,
                    [](const TempDir& dir) {
                        // The 26-byte old content is longer than the 11 new bytes, so a save that
                        // did not truncate would leave a tail and fail the exact comparison.
                        Put(dir.File("old.lvx"), "old content that is longer");
                        return std::pair{dir.File("old.lvx"), dir.File("old.lvx")};
                    }},
        AllowedCase{"OwnLinkInStickyFolder", false,
                    [](const TempDir& dir) {
                        Put(dir.File("mine.txt"), "old");
                        // The link keeps the test user's ownership, so no root is needed and
                        // following it is expected.
                        const std::string link = SharedFolder(dir) + "/setup.KLom_AT";
                        EXPECT_EQ(::symlink(dir.File("mine.txt").c_str(), link.c_str()), 0);
                        return std::pair{link, dir.File("mine.txt")};
                    }},
        AllowedCase{"OwnRelativeLinkChain", false,
                    [](const TempDir& dir) {
                        ::mkdir(dir.File("sub").c_str(), 0755);
                        Put(dir.File("sub/real.lvx"), "old");
                        // two leads to one, which leads to sub/real.lvx, each relative target
                        // resolved against dir.
                        EXPECT_EQ(::symlink("sub/real.lvx", dir.File("one").c_str()), 0);
                        EXPECT_EQ(::symlink("one", dir.File("two").c_str()), 0);
                        return std::pair{dir.File("two"), dir.File("sub/real.lvx")};
                    }},
        AllowedCase{"OwnLinkToFolderInStickyFolder", false,
                    [](const TempDir& dir) {
                        ::mkdir(dir.File("docs").c_str(), 0755);
                        const std::string link = SharedFolder(dir) + "/docs";
                        // Resolved from the shared folder, "../docs/" reaches dir/docs.
                        EXPECT_EQ(::symlink("../docs/", link.c_str()), 0);
                        return std::pair{link + "/setup.KLom_AT", dir.File("docs/setup.KLom_AT")};
                    }},
        AllowedCase{"ParentFolderNames", false,
                    [](const TempDir& dir) {
                        ::mkdir(dir.File("a").c_str(), 0755);
                        ::mkdir(dir.File("a/b").c_str(), 0755);
                        // The ".." and "." components collapse, so the content must land in
                        // a/b/x.lvx.
                        return std::pair{dir.File("a/b/../b/./x.lvx"), dir.File("a/b/x.lvx")};
                    }},
        AllowedCase{"OwnDanglingLink", false,
                    [](const TempDir& dir) {
                        // Following a dangling link creates its target; the link itself must
                        // remain.
                        EXPECT_EQ(::symlink("later.lvx", dir.File("link.lvx").c_str()), 0);
                        return std::pair{dir.File("link.lvx"), dir.File("later.lvx")};
                    }},
        // The kernel's rule lets a link through when the sticky folder's
        // owner owns it, and applies only in sticky world-writable folders.
        AllowedCase{"FolderOwnersLinkInStickyFolder", true,
                    [](const TempDir& dir) {
                        Put(dir.File("target.txt"), "old");
                        ::chmod(dir.Path().c_str(), 0755);
                        // Here the shared folder and the link have the same owner, the case the
                        // rule above lets through.
                        const std::string link = SharedFolder(dir, NobodyUid()) + "/setup.KLom_AT";
                        EXPECT_EQ(::symlink(dir.File("target.txt").c_str(), link.c_str()), 0);
                        EXPECT_EQ(::lchown(link.c_str(), NobodyUid(), NobodyUid()), 0);
                        return std::pair{link, dir.File("target.txt")};
                    }},
        AllowedCase{"AnotherUsersLinkInFolderWithoutStickyBit", true,
                    [](const TempDir& dir) {
                        Put(dir.File("target.txt"), "old");
                        ::mkdir(dir.File("open").c_str(), 0777);
                        ::chmod(dir.File("open").c_str(), 0777);
                        const std::string link = dir.File("open/setup.KLom_AT");
                        EXPECT_EQ(::symlink(dir.File("target.txt").c_str(), link.c_str()), 0);
                        EXPECT_EQ(::lchown(link.c_str(), NobodyUid(), NobodyUid()), 0);
                        return std::pair{link, dir.File("target.txt")};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeSave, KeepsThePermissionsOfTheFileItReplaces)
{
    TempDir dir;
    const std::string path = dir.File("kept.lvx");
    Put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SaveFile(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masks off the type bits and compares the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeSave, AFileHeldByAnotherProgramIsNotReplacedWhenLockingIsAsked)
{
    TempDir dir;
    const std::string path = dir.File("held.lvx");
    Put(path, "held");
    // flock locks belong to the open file description, so the save's own open of the same file
    // conflicts with this one even within one process.
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // Succeeds at once since nothing else holds the file yet.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const FileResult result = SaveFile(path, "new", SaveOptions{.lockExisting = true});
    EXPECT_EQ(result.failure, FileFailure::Busy);
    // The refused save must leave the old content in place.
    EXPECT_EQ(Slurp(path), "held");
    ::close(holder);
    // Closing the descriptor releases the lock, so the same save now goes through.
    EXPECT_TRUE(SaveFile(path, "new", SaveOptions{.lockExisting = true}));
    EXPECT_EQ(Slurp(path), "new");
}

TEST(SafeSave, AMissingFolderIsASystemFailureNamingThePath)
{
    TempDir dir;
    const std::string path = dir.File("no/such/folder/file.lvx");
    const FileResult result = SaveFile(path, "x");
    EXPECT_EQ(result.failure, FileFailure::System);
    // The failure keeps the errno of the system call that failed.
    EXPECT_EQ(result.errnum, ENOENT);
    EXPECT_NE(result.Reason().find(path), std::string::npos);
}

// Read sources that are not regular files are answered at once; a regular
// file is read only up to the limit plus one byte.
struct ReadCase {
    const char* name;
    std::function<std::string(const TempDir& dir)> make;
    std::size_t limit;
    FileFailure expected;
    std::size_t bytesRead;  // when accepted
    // The whole file size as reported, which may exceed the bytes read.
    long long size;         // when accepted
};

class SafeRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SafeRead, AnswersWithoutHangingOrReadingWithoutLimit)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = c.make(dir);
    const ReadResult result = ReadFile(path, c.limit);
    EXPECT_EQ(result.failure, c.expected) << result.Reason();
    if (c.expected == FileFailure::None) {
        EXPECT_EQ(result.bytes.size(), c.bytesRead);
        EXPECT_EQ(result.size, c.size);
    } else {
        // A refused or failed read hands back no partial content.
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_NE(result.Reason().find(path), std::string::npos) << result.Reason();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SafeRead,
    ::testing::Values(
        ReadCase{"FifoWithoutWriter",
                 [](const TempDir& dir) {
                     // Opening a FIFO for reading with no writer would block, so the reader must
                     // refuse it without waiting for a writer.
                     EXPECT_EQ(::mkfifo(dir.File("fifo.KLom_AT").c_str(), 0666), 0);
                     return dir.File("fifo.KLom_AT");
                 },
                 496, FileFailure::NotRegular, 0, 0},
        ReadCase{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, 496, FileFailure::NotRegular, 0, 0},
        ReadCase{"Folder", [](const TempDir& dir) { return dir.Path(); }, 496, FileFailure::NotRegular, 0, 0},
        ReadCase{"Missing", [](const TempDir& dir) { return dir.File("none"); }, 496, FileFailure::System, 0, 0},
        ReadCase{"OversizeFile",
                 [](const TempDir& dir) {
                     Put(dir.File("big"), std::string(100000, 'x'));
                     return dir.File("big");
                 },
                 496, FileFailure::None, 497, 100000},
        ReadCase{"ExactSize",
                 [](const TempDir& dir) {
                     Put(dir.File("exact"), std::string(496, 'x'));
                     return dir.File("exact");
                 },
                 496, FileFailure::None, 496, 496},
        ReadCase{"OwnLinkToFile",
                 [](const TempDir& dir) {
                     Put(dir.File("real"), "abc");
                     EXPECT_EQ(::symlink("real", dir.File("link").c_str()), 0);
                     return dir.File("link");
                 },
                 496, FileFailure::None, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeRead, AFifoWithAWriterIsRefusedToo)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The reader end is opened first: opening a FIFO write-only without blocking fails when no
    // reader has it open.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // Data is waiting in the FIFO, so a reader that only checked for an empty source would be
    // fooled; the type alone must decide.
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    EXPECT_EQ(ReadFile(fifo, 10).failure, FileFailure::NotRegular);
    ::close(writer);
    ::close(reader);
}

TEST(SafeRead, ExclusiveReadRefusesAFileAnotherProgramHolds)
{
    TempDir dir;
    const std::string path = dir.File("held.lvx");
    Put(path, "held");
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(ReadFile(path, 10, ReadOptions{.exclusive = true}).failure, FileFailure::Busy);
    // A plain read of the same file succeeds while the lock is held.
    EXPECT_TRUE(ReadFile(path, 10));  // a plain read takes no lock
    ::close(holder);
    const ReadResult after = ReadFile(path, 10, ReadOptions{.exclusive = true});
    ASSERT_TRUE(after);
    EXPECT_EQ(after.bytes, "held");
}

} // namespace
} // namespace velmora::files

namespace velmora::files {
namespace {

// The port map reads a small sysfs attribute of every tty through the safe
// reader: a FIFO or a device in its place is neither waited on nor read
// without limit, and the port is still found.
TEST(PortMapSysfs, ATypeThatIsNoRegularFileDoesNotHoldTheScanUp)
{
    TempDir root;
    ::mkdir(root.File("sys").c_str(), 0755);
    ::mkdir(root.File("dev").c_str(), 0755);
    const char* kinds[] = {"fifo", "zero"};
    for (const char* name : kinds) {
        const std::string tty = root.File("sys/tty") + name;
        ::mkdir(tty.c_str(), 0755);
        ::mkdir((tty + "/device").c_str(), 0755);
        std::ofstream(root.File("dev/tty") + name) << "";
    }
    // The type attribute of one tty is a FIFO with no writer, which a blocking open would wait on
    // forever.
    ASSERT_EQ(::mkfifo(root.File("sys/ttyfifo/type").c_str(), 0644), 0);
    // The other's type attribute leads to an endless source.
    ASSERT_EQ(::symlink("/dev/zero", root.File("sys/ttyzero/type").c_str()), 0);

    serial::PortMapPaths paths;
    paths.mapFolder = root.File("map");
    paths.sysClassTty = root.File("sys");
    paths.devDir = root.File("dev");
    // This folder is never created, so discovery cannot rely on it.
    paths.byIdDir = root.File("dev/serial/by-id");
    serial::PortMap map(paths);
    // Discovery must finish and succeed despite the two unreadable attributes.
    ASSERT_TRUE(map.Discover());
    // Both ports are still found, and the test expects them numbered 1 and 2 with fifo before
    // zero.
    EXPECT_EQ(map.DevicePath(1), root.File("dev/ttyfifo"));
    EXPECT_EQ(map.DevicePath(2), root.File("dev/ttyzero"));
}

} // namespace
} // namespace velmora::files
