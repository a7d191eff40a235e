/*
 * Opens ports named by the port map and drives them through termios and ioctl. Open looks up the
 * path and sends network URLs to the network device and everything else to OpenDevice. OpenDevice
 * opens the node non-blocking, checks that it is a tty not held by another program, marks it
 * exclusive and wraps the descriptor in PosixSerialDevice. That object owns the descriptor until
 * it is destroyed, when exclusivity is dropped and the descriptor closed. Configure puts the line
 * in raw mode; reads and writes then return 0 when nothing can move and -1 on error or hang-up.
 */
#include "common/serial/posix/PosixSerial.h"

#include "common/serial/PortMap.h"
#include "common/serial/net/NetDevice.h"
#include "common/serial/net/NetUrl.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace velmora::serial::posix {

namespace {

// Only the listed standard rates have B-constants; any other rate, such as 14400, gives 0, and
// Configure then sets it through termios2.
speed_t SpeedConstant(uint32_t baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;  // no constant: set through termios2
    }
}

class PosixSerialDevice : public SerialDevice {
public:
    explicit PosixSerialDevice(int fd) : fd_(fd) {}
    ~PosixSerialDevice() override
    {
        ioctl(fd_, TIOCNXCL);  // the next owner may open it again
        close(fd_);
    }

    bool Configure(const LineSettingsBlock& b) override
    {
        termios t {};
        if (tcgetattr(fd_, &t) != 0)
            return false;
        // cfmakeraw clears echo, canonical input and output processing first; the edits that
        // follow then set the line format from the block.
        cfmakeraw(&t);
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);  // bytes with errors pass unchanged
        // CLOCAL makes the port ignore the modem control lines; CREAD turns the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        switch (b.byteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        // Any byteSize other than 5, 6 or 7 gives 8 data bits.
        default: t.c_cflag |= CS8; break;
        }
        switch (b.parity) {
        case LineSettingsBlock::OddParity: t.c_cflag |= PARENB | PARODD; break;
        case LineSettingsBlock::EvenParity: t.c_cflag |= PARENB; break;
        case LineSettingsBlock::MarkParity: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case LineSettingsBlock::SpaceParity: t.c_cflag |= PARENB | CMSPAR; break;
        // Any other parity value leaves PARENB clear, so no parity bit is sent or checked.
        default: break;
        }
        if (b.stopBits != LineSettingsBlock::OneStopBit)
            t.c_cflag |= CSTOPB;  // with 5 data bits the UART makes this one and a half
        // With VMIN and VTIME both 0, read returns at once with whatever is queued, possibly
        // nothing.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        // Example: a baud rate of 14400 gives 0, so termios gets B9600 as a placeholder and
        // SetCustomSpeed then sets 14400. The custom speed has to follow tcsetattr, or the
        // placeholder would overwrite it.
        speed_t speed = SpeedConstant(b.baudRate);
        cfsetispeed(&t, speed ? speed : B9600);
        cfsetospeed(&t, speed ? speed : B9600);
        bool ok = tcsetattr(fd_, TCSANOW, &t) == 0;
        if (ok && !speed)
            ok = SetCustomSpeed(fd_, b.baudRate);
        // A false flag leaves that line as it was; the results of these calls do not change the
        // returned value.
        if (b.rtsEnable)
            SetRts(true);
        if (b.dtrEnable)
            SetDtr(true);
        return ok;
    }

    // Bytes received but not yet read, or -1 when the query fails.
    int InQueue() override
    {
        int n = 0;
        return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
    }

    // Bytes written but not yet sent, or -1 when the query fails.
    int OutQueue() override
    {
        int n = 0;
        return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
    }

    ssize_t ReadSome(void* buffer, size_t max) override
    {
        // Only EINTR restarts the read.
        for (;;) {
            ssize_t n = read(fd_, buffer, max);
            if (n > 0)
                return n;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return 0;
            // A read of 0 with no hang-up just means nothing has arrived, so 0 is returned; a
            // hang-up or any other error gives -1.
            return n == 0 && !HungUp() ? 0 : -1;
        }
    }

    ssize_t WriteSome(const void* data, size_t length) override
    {
        for (;;) {
            ssize_t n = write(fd_, data, length);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            // EAGAIN means the output buffer is full, so 0 bytes were accepted, which is not an
            // error.
            return errno == EAGAIN ? 0 : -1;
        }
    }

    int PollFd() const override { return fd_; }

    void PurgeInput() override { tcflush(fd_, TCIFLUSH); }

    bool SetRts(bool on) override { return ModemBit(TIOCM_RTS, on); }
    bool SetDtr(bool on) override { return ModemBit(TIOCM_DTR, on); }

    // Translates the kernel's modem bits into MS_ flags; a failed query returns 0, the same as all
    // lines low.
    uint32_t ModemStatus() override
    {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) != 0)
            return 0;
        uint32_t s = 0;
        if (bits & TIOCM_CTS) s |= MS_CTS_ON;
        if (bits & TIOCM_DSR) s |= MS_DSR_ON;
        if (bits & TIOCM_RI) s |= MS_RING_ON;
        if (bits & TIOCM_CD) s |= MS_RLSD_ON;
        return s;
    }

private:
    bool ModemBit(int bit, bool on)
    {
        // TIOCMBIS sets and TIOCMBIC clears only the bit given, leaving the other modem lines
        // alone.
        return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }

    bool HungUp() const
    {
        pollfd p { fd_, POLLIN, 0 };
        // A poll with zero timeout reports hang-up, error or a bad descriptor without waiting.
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    int fd_;
};

} // namespace

std::unique_ptr<SerialDevice> OpenDevice(const std::string& path)
{
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK stops open from
    // waiting for carrier and stays in effect for later reads and writes.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;  // errno from open: ENOENT, EACCES, EBUSY...
    int exclusive = 0;
    // Not a tty, held under a lock by another program, or made exclusive by
    // one (root passes TIOCEXCL, so ask for it explicitly).
    int error = 0;
    if (!isatty(fd))
        error = ENOTTY;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive))
        error = EBUSY;
    if (error) {
        close(fd);
        // errno is set after close so that close cannot overwrite it; the caller sees ENOTTY or
        // EBUSY.
        errno = error;
        return nullptr;
    }
    // From here on, other non-root opens of the node fail with EBUSY until the destructor issues
    // TIOCNXCL.
    ioctl(fd, TIOCEXCL);
    return std::make_unique<PosixSerialDevice>(fd);
}

std::unique_ptr<SerialDevice> PosixSerialPlatform::Open(int portNumber)
{
    std::string path = PortMap().DevicePath(portNumber);
    if (path.empty()) {
        // OpenErrorFromErrno maps ENOENT to NotInstalled.
        errno = ENOENT;
        return nullptr;
    }
    if (net::IsNetworkUrl(path))
        return net::OpenNetworkDevice(path);
    return OpenDevice(path);
}

} // namespace velmora::serial::posix
