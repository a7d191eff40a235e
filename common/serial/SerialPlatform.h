// The small interface between the serial engine and the operating system.
// posix/ implements it with termios and ioctl; FakeModemPort adds modem
// lines for tests on pseudo-terminals, which have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace velmora::serial {

// The complete line-settings block the engine builds from its five settings.
// Field names and values follow the classic device-control block, so the
// block can be checked without a real UART.
struct LineSettingsBlock {
    enum Parity : uint8_t { NoParity = 0, OddParity = 1, EvenParity = 2, MarkParity = 3, SpaceParity = 4 };
    enum StopBits : uint8_t { OneStopBit = 0, OneHalfStopBits = 1, TwoStopBits = 2 };

    uint32_t baudRate = 9600;
    bool binary = true;
    bool parityCheck = true;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    bool dtrEnable = true;  // DTR raised when the block is applied
    bool rtsEnable = true;  // RTS raised when the block is applied
    bool txContinueOnXoff = true;
    bool outX = false;
    bool inX = false;
    uint16_t xonLim = 100;
    uint16_t xoffLim = 100;
    uint8_t byteSize = 8;
    Parity parity = NoParity;
    StopBits stopBits = OneStopBit;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorChar = static_cast<char>(0xFF);
    char eofChar = 0x0D;
    char evtChar = static_cast<char>(0xFF);
};

// Modem status bits, in the values both programs test.
inline constexpr uint32_t MS_CTS_ON = 0x10;
inline constexpr uint32_t MS_DSR_ON = 0x20;
inline constexpr uint32_t MS_RING_ON = 0x40;
inline constexpr uint32_t MS_RLSD_ON = 0x80;

// One open serial device. All calls are non-blocking.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    virtual bool Configure(const LineSettingsBlock& block) = 0;
    // Bytes waiting to be read / still queued for output; -1 when the query fails.
    virtual int InQueue() = 0;
    virtual int OutQueue() = 0;
    // Reads what is there, at most `max`. Returns the count, 0 when nothing
    // waits, -1 when the device is gone (far end closed, adapter unplugged).
    virtual ssize_t ReadSome(void* buffer, size_t max) = 0;
    // Writes what the driver takes now. Returns the count (0 when the driver
    // is full) or -1 when the device is gone or the write failed.
    virtual ssize_t WriteSome(const void* data, size_t length) = 0;
    // The descriptor to poll for readability and writability.
    virtual int PollFd() const = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetDtr(bool on) = 0;
    // MS_* bits; 0 when the device has no modem lines.
    virtual uint32_t ModemStatus() = 0;
    // Drops what was received and not read yet, down to the driver (or, for
    // a network port, the server's buffer). A device without such a buffer
    // has nothing to drop.
    virtual void PurgeInput() {}
};

// Opens devices by port number (the n of COMn).
class SerialPlatform {
public:
    virtual ~SerialPlatform() = default;
    // nullptr when the port does not exist or another program holds it,
    // with errno telling why (ENOENT, EBUSY, EACCES...).
    virtual std::unique_ptr<SerialDevice> Open(int portNumber) = 0;
};

// The platform used by engines created without an explicit one: the POSIX
// layer over the serial port map, unless a test installed another.
std::shared_ptr<SerialPlatform> DefaultPlatform();
void SetDefaultPlatform(std::shared_ptr<SerialPlatform> platform);

} // namespace velmora::serial
