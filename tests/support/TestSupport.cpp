/*
 * Implements the shared test helpers as objects that set something up in their constructor and
 * undo it in their destructor: a temporary folder, an environment variable, a raw pseudo-terminal
 * pair, a private port map and sysfs tree, and a device the current user cannot open. PtyPair's
 * Send and Receive loop over write and read with poll, so short transfers and EAGAIN are handled
 * inside them.
 */
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace velmora::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in this writable copy with a unique suffix and creates
    // the folder with mode 0700.
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    // Whether the variable existed is kept apart from its value, so the destructor can either
    // restore the old value or unset the variable.
    if (const char* old = getenv(name)) {
        had_ = true;
        old_ = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

PtyPair::PtyPair()
{
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    slavePath_ = name;
    termios t {};
    // Both ends are made raw, so no line discipline echoes, translates line endings or buffers
    // lines between the engine and the test.
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    CloseMaster();
    if (slave_ >= 0)
        close(slave_);
}

void PtyPair::Send(const std::string& bytes)
{
    Send(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void PtyPair::Send(const std::vector<unsigned char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A partial write advances `done`; EAGAIN, EINTR or a zero return waits up to 100 ms for
        // room and then tries again, and any other error throws.
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error(std::string("pty write: ") + strerror(errno));
        } else {
            pollfd p { master_, POLLOUT, 0 };
            poll(&p, 1, 100);
        }
    }
}

std::vector<unsigned char> PtyPair::Receive(size_t count, std::chrono::milliseconds timeout)
{
    std::vector<unsigned char> out;
    auto last = Clock::now();
    while (out.size() < count) {
        // The time-out counts from the last byte received, not from the call: with 2000 ms, a byte
        // every second keeps the read going until `count` bytes have arrived.
        auto left = timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
        if (left.count() <= 0)
            break;
        pollfd p { master_, POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0 || !(p.revents & POLLIN))
            continue;
        unsigned char buf[4096];
        ssize_t n = read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            last = Clock::now();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return out;
}

std::vector<unsigned char> PtyPair::ReceiveUntilQuiet(std::chrono::milliseconds quiet)
{
    // Half of SIZE_MAX serves as a count that is never reached, so only the quiet time ends the
    // read.
    return Receive(static_cast<size_t>(-1) / 2, quiet);
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

TestPortMap::TestPortMap()
    : mapEnv_("VELMORA_SERIAL_MAP", map_.Path()), sysEnv_("VELMORA_SERIAL_SYSFS", sys_.Path())
{
}

void TestPortMap::Link(int portNumber, const std::string& devicePath) const
{
    fs::path link = fs::path(map_.Path()) / ("com" + std::to_string(portNumber));
    std::error_code ec;
    // Any earlier link for this number is removed first, because create_symlink fails on an
    // existing name.
    fs::remove(link, ec);
    fs::create_symlink(devicePath, link);
}

void TestPortMap::Unlink(int portNumber) const
{
    std::error_code ec;
    fs::remove(fs::path(map_.Path()) / ("com" + std::to_string(portNumber)), ec);
}

NoAccessScope::NoAccessScope(const std::string& device, const std::vector<std::string>& readable) : device_(device)
{
    struct stat st {};
    if (stat(device.c_str(), &st) != 0)
        throw std::runtime_error("stat " + device + ": " + strerror(errno));
    // Only the permission bits are saved, so the destructor gives the device back its exact old
    // mode.
    deviceMode_ = st.st_mode & 07777;
    for (const std::string& folder : readable)
        chmod(folder.c_str(), 0755);
    chmod(device.c_str(), 0);
    if (geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        // The group is changed before the user because, once the effective user is nobody, the
        // process can no longer change its group; the destructor reverses the order.
        if (setegid(nobody) != 0 || seteuid(nobody) != 0)
            throw std::runtime_error(std::string("cannot act as nobody: ") + strerror(errno));
        switchedUser_ = true;
    }
}

NoAccessScope::~NoAccessScope()
{
    if (switchedUser_) {
        if (seteuid(0) != 0 || setegid(0) != 0)
            std::abort();  // the rest of the run would test the wrong user
    }
    // The mode is restored only after the user is root again, since nobody cannot chmod a device
    // it does not own.
    chmod(device_.c_str(), static_cast<mode_t>(deviceMode_));
}

std::string ToString(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    // The file is read word by word, so `key` must include its colon, as in "VmRSS:"; the number
    // that follows it is returned.
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

} // namespace velmora::testing
