#include "common/files/SafeFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::files {

namespace {

// The kernel gives up after 40 links in one lookup; so do we.
constexpr int MaxLinks = 40;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

FileResult Fail(FileFailure failure, int errnum, const std::string& where)
{
    FileResult r;
    r.failure = failure;
    r.errnum = errnum;
    r.where = where;
    return r;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The rule of fs.protected_symlinks: in a sticky, world-writable folder a
// link is followed only by its owner or when the folder's owner owns it.
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The folder (open) and name a save replaces, links followed under the rule
// above; `existing` tells whether a regular file is there.
struct SaveTarget {
    Fd folder;
    std::string name;
    std::string shown;  // the path as far as it was followed, for messages
    bool existing = false;
    struct stat st {};
};

FileResult FindTarget(const std::string& path, SaveTarget& target)
{
    if (path.empty())
        return Fail(FileFailure::System, ENOENT, path);
    std::string folderPart, name;
    SplitPath(path, folderPart, name);
    std::string shown = path;
    Fd base;
    int baseFd = AT_FDCWD;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        if (name.empty() || name == "." || name == "..")
            return Fail(FileFailure::NotRegular, EISDIR, shown);
        Fd folder(::openat(baseFd, folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.Valid())
            return Fail(FileFailure::System, errno, shown);
        struct stat st {};
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return Fail(FileFailure::System, errno, shown);
            target.folder = std::move(folder);
            target.name = name;
            target.shown = shown;
            target.existing = false;
            return {};
        }
        if (S_ISREG(st.st_mode)) {
            target.folder = std::move(folder);
            target.name = name;
            target.shown = shown;
            target.existing = true;
            target.st = st;
            return {};
        }
        if (!S_ISLNK(st.st_mode))
            return Fail(FileFailure::NotRegular, 0, shown);
        struct stat folderSt {};
        if (::fstat(folder.Get(), &folderSt) != 0)
            return Fail(FileFailure::System, errno, shown);
        if (!MayFollow(folderSt, st))
            return Fail(FileFailure::ForeignLink, EACCES, shown);
        std::array<char, 4096> buffer{};
        const ssize_t n = ::readlinkat(folder.Get(), name.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return Fail(FileFailure::System, errno, shown);
        if (static_cast<size_t>(n) >= buffer.size())
            return Fail(FileFailure::System, ENAMETOOLONG, shown);
        const std::string link(buffer.data(), static_cast<size_t>(n));
        // A relative link is resolved from the folder that holds it.
        shown = link[0] == '/' ? link : (shown.rfind('/') == std::string::npos ? link : shown.substr(0, shown.rfind('/') + 1) + link);
        SplitPath(link, folderPart, name);
        base = std::move(folder);
        baseFd = base.Get();
    }
    return Fail(FileFailure::System, ELOOP, path);
}

bool WriteAll(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TempName(const std::string& name)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string tail;
    for (int i = 0; i < 8; ++i)
        tail += letters[random() % (sizeof(letters) - 1)];
    return "." + name + "." + tail;
}

} // namespace

std::string FileResult::Reason() const
{
    if (failure == FileFailure::None)
        return {};
    const std::string named = where.empty() || where == path ? path : path + " (" + where + ")";
    switch (failure) {
    case FileFailure::None:
        return {};
    case FileFailure::ForeignLink:
        return named + ": a link owned by another user in a shared folder; not followed";
    case FileFailure::NotRegular:
        return named + ": not a regular file";
    case FileFailure::Busy:
        return named + ": in use by another program";
    case FileFailure::System:
        break;
    }
    return named + ": " + std::strerror(errnum);
}

namespace {

FileResult Save(const std::string& path, std::string_view data, const SaveOptions& options)
{
    SaveTarget target;
    if (FileResult found = FindTarget(path, target); !found)
        return found;
    const int folder = target.folder.Get();

    // An existing file must be ours to write (and, where asked, not held by
    // another program); it is opened without following a link swapped in
    // meanwhile and without waiting, and must still be the regular file seen.
    Fd existing;
    if (target.existing) {
        existing = Fd(::openat(folder, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing.Valid())
            return Fail(FileFailure::System, errno, target.shown);
        struct stat st {};
        if (::fstat(existing.Get(), &st) != 0)
            return Fail(FileFailure::System, errno, target.shown);
        if (!S_ISREG(st.st_mode) || st.st_ino != target.st.st_ino || st.st_dev != target.st.st_dev)
            return Fail(FileFailure::NotRegular, 0, target.shown);
        if (options.lockExisting && ::flock(existing.Get(), LOCK_EX | LOCK_NB) != 0)
            return Fail(FileFailure::Busy, errno, target.shown);
        target.st = st;
    }

    std::string tempName;
    Fd temp;
    for (int attempt = 0; attempt < 100 && !temp.Valid(); ++attempt) {
        tempName = TempName(target.name);
        temp = Fd(::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           target.existing ? 0600 : 0666));
        if (!temp.Valid() && errno != EEXIST)
            return Fail(FileFailure::System, errno, target.shown);
    }
    if (!temp.Valid())
        return Fail(FileFailure::System, EEXIST, target.shown);

    auto discard = [&](int errnum) {
        temp.Reset();
        ::unlinkat(folder, tempName.c_str(), 0);
        return Fail(FileFailure::System, errnum, target.shown);
    };
    if (target.existing) {
        // The new file keeps the old one's permissions (and, for root, its owner).
        if (::geteuid() == 0)
            (void)::fchown(temp.Get(), target.st.st_uid, target.st.st_gid);
        if (::fchmod(temp.Get(), target.st.st_mode & 07777) != 0)
            return discard(errno);
    }
    if (!WriteAll(temp.Get(), data) || ::fsync(temp.Get()) != 0)
        return discard(errno);
    if (::close(temp.Release()) != 0) {
        const int errnum = errno;
        ::unlinkat(folder, tempName.c_str(), 0);
        return Fail(FileFailure::System, errnum, target.shown);
    }
    if (::renameat(folder, tempName.c_str(), folder, target.name.c_str()) != 0) {
        const int errnum = errno;
        ::unlinkat(folder, tempName.c_str(), 0);
        return Fail(FileFailure::System, errnum, target.shown);
    }
    // The rename lives in the folder: without this a power cut can leave
    // neither the old file nor the new one. Some file systems cannot sync a
    // folder (EINVAL); the file itself is in place either way.
    (void)::fsync(folder);
    return {};
}

} // namespace

FileResult SaveFile(const std::string& path, std::string_view data, const SaveOptions& options)
{
    FileResult result = Save(path, data, options);
    result.path = path;
    return result;
}

ReadResult ReadFile(const std::string& path, std::size_t limit, const ReadOptions& options)
{
    ReadResult result;
    auto fail = [&](FileFailure failure, int errnum) {
        static_cast<FileResult&>(result) = Fail(failure, errnum, path);
        result.path = path;
        result.bytes.clear();
        return result;
    };
    // Looked at before opening: opening a device can have effects of its
    // own (a serial port raises its lines).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(FileFailure::System, errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileFailure::NotRegular, 0);
    Fd fd(::open(path.c_str(), (options.exclusive ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return fail(FileFailure::System, errno);
    if (::fstat(fd.Get(), &st) != 0)
        return fail(FileFailure::System, errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileFailure::NotRegular, 0);
    if (options.exclusive && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return fail(FileFailure::Busy, errno);
    result.size = st.st_size;
    const std::size_t want = limit + 1;
    result.bytes.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.Get(), result.bytes.data() + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileFailure::System, errno);
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    result.bytes.resize(got);
    return result;
}

} // namespace velmora::files
