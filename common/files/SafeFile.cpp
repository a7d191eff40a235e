#include "common/files/SafeFile.h"

#include <algorithm>
#include <array>
#include <deque>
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

// The names of a path, without empty ones and ".".
std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

// Walks the path one name at a time, as the kernel does, applying the rule
// above to every link met on the way (a link to a folder too), so the rule
// holds whether the system enforces it or not. Folders are held open only
// for searching, so a folder that may be searched but not listed still
// works.
FileResult FindTarget(const std::string& path, SaveTarget& target)
{
    if (path.empty())
        return Fail(FileFailure::System, ENOENT, path);
    if (path.back() == '/')
        return Fail(FileFailure::NotRegular, EISDIR, path);
    std::deque<std::string> rest = Components(path);
    const bool absolute = path.front() == '/';
    Fd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked = absolute ? "" : ".";
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        const std::string here = walked == "." ? name : walked + "/" + name;
        if (!folder.Valid())
            return Fail(FileFailure::System, errno, here);
        struct stat st {};
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last)
                return Fail(FileFailure::System, errno, here);
            target.name = name;
            target.shown = here;
            target.existing = false;
            target.folder = std::move(folder);
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > MaxLinks)
                return Fail(FileFailure::System, ELOOP, path);
            struct stat folderSt {};
            if (::fstat(folder.Get(), &folderSt) != 0)
                return Fail(FileFailure::System, errno, here);
            if (!MayFollow(folderSt, st))
                return Fail(FileFailure::ForeignLink, EACCES, here);
            std::array<char, 4096> buffer{};
            const ssize_t n = ::readlinkat(folder.Get(), name.c_str(), buffer.data(), buffer.size());
            if (n < 0)
                return Fail(FileFailure::System, errno, here);
            if (n == 0 || static_cast<size_t>(n) >= buffer.size())
                return Fail(FileFailure::System, n == 0 ? ENOENT : ENAMETOOLONG, here);
            const std::string link(buffer.data(), static_cast<size_t>(n));
            std::deque<std::string> parts = Components(link);
            if (link.back() == '/' || parts.empty())
                parts.push_back(".");  // names a folder
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (link.front() == '/') {
                folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                walked = "";
            }
            continue;
        }
        if (last) {
            if (!S_ISREG(st.st_mode))
                return Fail(FileFailure::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0, here);
            target.name = name;
            target.shown = here;
            target.existing = true;
            target.st = st;
            target.folder = std::move(folder);
            return {};
        }
        if (!S_ISDIR(st.st_mode))
            return Fail(FileFailure::System, ENOTDIR, here);
        folder = Fd(::openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked = here;
    }
    // Only "." after a link: a folder.
    return Fail(FileFailure::NotRegular, EISDIR, path);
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
    // The folder again, readable this time so that it can be synced; one
    // that may be searched but not read is used as it is, unsynced.
    if (Fd readable(::openat(target.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); readable.Valid())
        target.folder = std::move(readable);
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
