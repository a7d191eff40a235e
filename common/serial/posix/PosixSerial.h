// The POSIX serial layer: termios and ioctl on a tty device node named by
// the port map.
#pragma once

#include "common/serial/SerialPlatform.h"

namespace velmora::serial::posix {

class PosixSerialPlatform : public SerialPlatform {
public:
    std::unique_ptr<SerialDevice> Open(int portNumber) override;
};

// Opens a tty device node exclusively; nullptr when it is missing, not a
// tty, or held by another program.
std::unique_ptr<SerialDevice> OpenDevice(const std::string& path);

// Speeds that have no B-constant (14400) go through termios2.
bool SetCustomSpeed(int fd, unsigned baud);
// The output speed of a tty in bits per second (0 when unknown).
unsigned ReadSpeed(int fd);

} // namespace velmora::serial::posix
