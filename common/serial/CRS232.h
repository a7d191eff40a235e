// The serial port engine: one engine owns one port for one owner.
// The owner's thread queues bytes and polls for received ones; a worker
// thread drains the transmit ring to the driver.
#pragma once

#include "common/serial/ArrivalTime.h"
#include "common/serial/OpenFailure.h"
#include "common/serial/SerialPlatform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

namespace velmora::serial {

class EventFd;

class CRS232 {
public:
    static constexpr int RingSize = 65536;
    static constexpr int ChunkSize = 16384;

    CRS232();
    explicit CRS232(std::shared_ptr<SerialPlatform> platform);
    virtual ~CRS232();
    CRS232(const CRS232&) = delete;
    CRS232& operator=(const CRS232&) = delete;

    // Public settings, set before Open or before ApplyLineSettings.
    int PortNumber = 1;
    int BaudRate = 9600;
    int Parity = 'N';
    int DataBits = 8;
    int StopBits = 1;

    bool Open();
    bool OpenPort(int port, int baud, char parity, int dataBits, int stopBits);
    void Close();
    bool IsOpen() const { return open_; }
    // Configures the open port from the five settings. Opening raises RTS
    // and DTR; later blocks keep the levels SetRTS/SetDTR gave them.
    bool ApplyLineSettings();

    // With arrival stamping on (it takes effect at the next Open), a reader
    // thread takes bytes from the device as they come into a receive ring
    // of RingSize bytes and notes when each chunk arrived; Read then serves
    // from that ring, and bytes that came before the device went away are
    // still read after DeviceLost. Off, reads go to the driver directly.
    void SetArrivalStamping(bool on) { stampArrivals_ = on; }
    bool ArrivalStamping() const { return stampArrivals_; }

    int InQueueCount();
    int Read(void* buffer, unsigned maxLength);
    // Read, and when `marks` is given it gets when each part of the bytes
    // read arrived (the time of the read itself without arrival stamping).
    int ReadStamped(void* buffer, unsigned maxLength, ArrivalMarks* marks);
    int ReadBytes(void* buffer, int count, unsigned timeoutMs);
    int ReadUntil(char* buffer, int maxLength, unsigned timeoutMs, char terminator);
    // Throws input away until the line has been quiet for `quietMs`; true
    // then. It starts by having the device drop what it holds (the
    // driver's queue; a network port's server its buffer). A line that never goes quiet (another kind of device streaming
    // data) would hold the caller forever: with `limitMs` > 0 it gives up
    // after that long and returns false, as it does for a lost device.
    bool DiscardInput(unsigned quietMs, unsigned limitMs = 0);

    bool Write(const void* data, int length);
    bool WriteString(const char* text);
    // Bytes queued by Write that the transmit worker has not handed to the
    // driver yet: a long send waits for room instead of overflowing.
    int OutQueueCount();

    void SetRTS(bool on);
    void SetDTR(bool on);
    uint32_t GetModemStatus();

    // Why the last Open failed (None after a successful one).
    OpenError LastOpenError() const { return openError_; }

    // "COM%d" of the last Open.
    const std::string& PortName() const { return portName_; }
    // The block the last ApplyLineSettings built.
    const LineSettingsBlock& LineSettings() const { return dcb_; }
    // True once the open device went away (far end closed, adapter
    // unplugged). Reads then return 0 and writes are dropped; the owner
    // should Close and show itself off-line.
    bool DeviceLost() const { return lost_.load(); }
    // Bytes dropped because the transmit ring was full, since the last Open,
    // and the text that reports it ("COM3 TxD buffer overflow"); empty when
    // nothing was dropped.
    uint64_t DroppedBytes() const { return dropped_.load(); }
    std::string OverflowText() const;

    // Builds the line-settings block from five settings (unknown baud rates
    // give 9600, lower-case or unknown parity letters none, stop code 2 two,
    // 15 one and a half, anything else one).
    static LineSettingsBlock BuildLineSettings(int baud, int parity, int dataBits, int stopBits);

private:
    struct ChunkStamp {
        uint64_t offset;  // of the chunk's first byte among all received ones
        ArrivalTime time;
    };
    static constexpr int StampCapacity = 4096;

    void TransmitWorker();
    void ReceiveWorker();
    int ReadRing(unsigned char* out, int maxLength, ArrivalMarks* marks);
    // Bytes a read would find now, and a descriptor that turns readable
    // when more may have come.
    int Waiting();
    int ArrivalFd() const;
    bool ReadOneByte(unsigned char& byte, uint64_t deadlineMs);
    void MarkLost();

    std::shared_ptr<SerialPlatform> platform_;
    std::string portName_;
    std::thread worker_;
    int ringRead_ = 0;
    int ringWrite_ = 0;
    int ringCount_ = 0;
    std::unique_ptr<EventFd> dataQueued_;
    std::unique_ptr<EventFd> stopRequest_;
    std::binary_semaphore ringLock_{1};
    LineSettingsBlock dcb_;
    bool open_ = false;
    // The levels the owner last gave RTS and DTR on the open port.
    bool rtsHigh_ = true;
    bool dtrHigh_ = true;
    std::unique_ptr<SerialDevice> device_;
    std::unique_ptr<unsigned char[]> txRing_;
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> dropped_{0};
    OpenError openError_ = OpenError::None;

    // Receive side with arrival stamping: the reader fills, the owner
    // empties; indices, counts and stamps under rxLock_. The reader writes
    // only the free part of the ring and the owner reads only the filled
    // part, so the copies themselves run without the lock.
    bool stampArrivals_ = false;
    bool receiving_ = false;  // the reader runs for the open port
    std::thread reader_;
    std::unique_ptr<EventFd> readerStop_;
    std::unique_ptr<EventFd> arrived_;
    std::atomic<bool> ownerWaits_{false};
    std::mutex rxLock_;
    std::unique_ptr<unsigned char[]> rxRing_;
    int rxRead_ = 0;
    int rxWrite_ = 0;
    int rxCount_ = 0;
    uint64_t rxTaken_ = 0;  // bytes the owner has read since Open
    std::unique_ptr<ChunkStamp[]> stamps_;
    int stampFirst_ = 0;
    int stampCount_ = 0;
};

} // namespace velmora::serial
