// A save survives a power cut: the new file's data reaches the disk before
// the rename, and the folder holding the rename is synced after it. The
// system calls are observed by interposing them in this test program.
#include "common/files/SafeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct Event {
    std::string what;  // "fsync-file", "fsync-folder", "rename"
    ino_t inode = 0;
};

bool recording = false;
std::vector<Event> events;

} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    if (recording) {
        struct stat st {};
        ::fstat(fd, &st);
        events.push_back({S_ISDIR(st.st_mode) ? "fsync-folder" : "fsync-file", st.st_ino});
    }
    return real(fd);
}

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName)
{
    using Real = int (*)(int, const char*, int, const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat"));
    if (recording)
        events.push_back({"rename", 0});
    return real(oldFolder, oldName, newFolder, newName);
}

namespace velmora::files {
namespace {

TEST(SaveDurability, SyncsTheDataThenRenamesThenSyncsTheFolder)
{
    velmora::testing::TempDir dir;
    ::mkdir(dir.File("docs").c_str(), 0755);
    struct stat folder {};
    ASSERT_EQ(::stat(dir.File("docs").c_str(), &folder), 0);
    // Through a link into the folder: the folder synced is the target's.
    ASSERT_EQ(::symlink("docs/setup.KLom_AT", dir.File("link").c_str()), 0);

    events.clear();
    recording = true;
    const FileResult result = SaveFile(dir.File("link"), "content");
    recording = false;
    ASSERT_TRUE(result) << result.Reason();

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].what, "fsync-file");
    EXPECT_EQ(events[1].what, "rename");
    EXPECT_EQ(events[2].what, "fsync-folder");
    EXPECT_EQ(events[2].inode, folder.st_ino);
}

} // namespace
} // namespace velmora::files
