// Kept apart: <asm/termbits.h> clashes with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

// ioctl is declared here by hand rather than through a libc header.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace velmora::serial::posix {

bool SetCustomSpeed(int fd, unsigned baud)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // Clears the output and input rate fields (input sits IBSHIFT higher) and sets BOTHER in both,
    // so the kernel uses the plain numbers in c_ispeed and c_ospeed.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

unsigned ReadSpeed(int fd)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

} // namespace velmora::serial::posix
