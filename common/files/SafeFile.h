// Saving and reading small files safely: a save replaces a regular file (or
// creates a missing one) whole or not at all and survives a power cut; a
// read takes only a regular file, never waits on a FIFO or a device, and
// never reads more than the caller can use. No Qt: the port map uses it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::files {

enum class FileFailure {
    None,
    ForeignLink,  // a link another user planted in a shared sticky folder
    NotRegular,   // a FIFO, device node, socket or folder
    Busy,         // held by another program (exclusive lock taken)
    System,       // the system refused: see errnum
};

struct FileResult {
    FileFailure failure = FileFailure::None;
    int errnum = 0;  // errno for System (and for the others where one applies)
    std::string path;   // the path asked for
    std::string where;  // the path the failure is about (where a link led; else the same)

    explicit operator bool() const { return failure == FileFailure::None; }
    // One line saying why, for tools that explain their refusals.
    std::string Reason() const;
};

struct SaveOptions {
    // Take an exclusive lock on an existing file (flock, non-blocking) and
    // keep it until the new content is in place: a file another program
    // holds is not replaced.
    bool lockExisting = false;
};

// Writes `data` to `path` through a temporary file in the target's folder:
// write, fsync, rename over the target, fsync the folder. A link is
// followed (the new file replaces its target, the link stays) unless it lies
// in a sticky, world-writable folder and belongs neither to this user nor to
// the folder's owner - the rule the kernel applies to the links it follows.
// Only a missing path or a regular file is replaced; an existing file keeps
// its permission bits. On failure nothing on disk has changed.
FileResult SaveFile(const std::string& path, std::string_view data, const SaveOptions& options = {});

struct ReadOptions {
    // Open for reading and writing with an exclusive lock (flock,
    // non-blocking): a read-only file or one another program holds is
    // refused, as the terminal's configuration files require.
    bool exclusive = false;
};

struct ReadResult : FileResult {
    std::string bytes;     // at most limit + 1 bytes of the file
    long long size = 0;    // the file's size as the system reports it
};

// Reads at most `limit` + 1 bytes of a regular file (so a caller sees that
// a file is longer than it can be). FIFOs, devices and folders are refused
// without reading, and opening never waits.
ReadResult ReadFile(const std::string& path, std::size_t limit, const ReadOptions& options = {});

} // namespace velmora::files
