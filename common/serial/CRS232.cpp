/*
 * Implements the serial engine on POSIX. The owner's thread copies writes into a transmit ring of
 * RingSize bytes guarded by ringLock_, and TransmitWorker, woken through the dataQueued_ event,
 * hands the bytes to the device one chunk of at most ChunkSize at a time. With arrival stamping,
 * ReceiveWorker fills a receive ring under rxLock_ and records one ChunkStamp per device read;
 * ReadRing turns these into ArrivalMarks. Open starts the threads and Close joins them before the
 * rings and device are released; lost_ is shared by both workers and the owner.
 */
#include "common/serial/CRS232.h"

#include "common/serial/posix/PosixSerial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace velmora::serial {

// An auto-reset event that poll() can wait on together with the device.
class EventFd {
public:
    // EFD_NONBLOCK makes Reset return false instead of blocking when nothing was signalled.
    EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EventFd() { close(fd_); }
    int Fd() const { return fd_; }
    void Signal()
    {
        uint64_t one = 1;
        while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {}
    }
    // Consumes the signal; true when the event was signalled.
    bool Reset()
    {
        uint64_t value = 0;
        // Reading an eventfd returns the summed count and zeroes it, so several Signals since the
        // last Reset are consumed by one Reset.
        return read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    }

private:
    int fd_;
};

namespace {

// Guards defaultPlatform, which DefaultPlatform and SetDefaultPlatform share across threads.
std::mutex platformMutex;
std::shared_ptr<SerialPlatform> defaultPlatform;

uint64_t NowMs()
{
    using namespace std::chrono;
    // Monotonic milliseconds, so every timeout here is unaffected by changes to the wall clock.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A poll interrupted by a signal restarts with the full timeout, so one call can wait longer than
// timeoutMs; callers bound each wait themselves.
int PollRetry(pollfd* fds, nfds_t count, int timeoutMs)
{
    for (;;) {
        int r = poll(fds, count, timeoutMs);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

// Any of these in revents, together with an empty input queue, is taken as the device having gone
// away.
constexpr short GoneEvents = POLLHUP | POLLERR | POLLNVAL;

} // namespace

ArrivalTime ArrivalNow()
{
    using namespace std::chrono;
    return { duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count(),
             duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() };
}

std::shared_ptr<SerialPlatform> DefaultPlatform()
{
    std::lock_guard lock(platformMutex);
    // Created on first use, so a SetDefaultPlatform before the first engine means the POSIX
    // platform is never built.
    if (!defaultPlatform)
        defaultPlatform = std::make_shared<posix::PosixSerialPlatform>();
    return defaultPlatform;
}

void SetDefaultPlatform(std::shared_ptr<SerialPlatform> platform)
{
    std::lock_guard lock(platformMutex);
    defaultPlatform = std::move(platform);
}

// The platform is fixed at construction; a later SetDefaultPlatform does not reach an existing
// engine.
CRS232::CRS232() : CRS232(DefaultPlatform()) {}

// The four events live as long as the engine, so repeated Open/Close cycles reuse them.
CRS232::CRS232(std::shared_ptr<SerialPlatform> platform)
    : platform_(std::move(platform)), dataQueued_(std::make_unique<EventFd>()), stopRequest_(std::make_unique<EventFd>()),
      readerStop_(std::make_unique<EventFd>()), arrived_(std::make_unique<EventFd>())
{
}

CRS232::~CRS232()
{
    Close();
}

LineSettingsBlock CRS232::BuildLineSettings(int baud, int parity, int dataBits, int stopBits)
{
    static constexpr int rates[] = { 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200 };
    LineSettingsBlock b;
    // Only rates in the table pass: 115200 stays 115200, while 250000 becomes 9600.
    b.baudRate = std::find(std::begin(rates), std::end(rates), baud) != std::end(rates) ? static_cast<uint32_t>(baud) : 9600;
    // Only the low byte is kept and the value is not range-checked; 8 gives 8.
    b.byteSize = static_cast<uint8_t>(dataBits & 0xFF);
    // Only upper-case letters match, so 'e' gives no parity.
    switch (parity) {
    case 'E': b.parity = LineSettingsBlock::EvenParity; break;
    case 'O': b.parity = LineSettingsBlock::OddParity; break;
    case 'M': b.parity = LineSettingsBlock::MarkParity; break;
    case 'S': b.parity = LineSettingsBlock::SpaceParity; break;
    default: b.parity = LineSettingsBlock::NoParity; break;
    }
    // The code 15 stands for one and a half stop bits; 0, 1 or 3 all give one.
    b.stopBits = stopBits == 2 ? LineSettingsBlock::TwoStopBits
        : stopBits == 15       ? LineSettingsBlock::OneHalfStopBits
                               : LineSettingsBlock::OneStopBit;
    return b;
}

bool CRS232::Open()
{
    // Set before anything can fail, so PortName names the attempted port even after a failed Open;
    // PortNumber 3 gives "COM3".
    portName_ = "COM" + std::to_string(PortNumber);
    // Shut a port that is still open down completely first.
    Close();
    // Transmit indices and counters restart so nothing from the previous session is sent or
    // counted; DroppedBytes then counts from this Open.
    ringRead_ = ringWrite_ = ringCount_ = 0;
    lost_ = false;
    dropped_ = 0;
    // The platform leaves errno telling why a device could not be opened.
    errno = 0;
    device_ = platform_->Open(PortNumber);
    if (!device_) {
        // open_ stays false, so a later Close returns at once.
        openError_ = OpenErrorFromErrno(errno);
        return false;
    }
    openError_ = OpenError::None;
    open_ = true;
    // The transmit ring must exist before the worker starts, since TransmitWorker copies out of
    // it.
    txRing_ = std::make_unique<unsigned char[]>(RingSize);
    // The first block applied raises both lines.
    rtsHigh_ = dtrHigh_ = true;
    // open_ is already true, so the settings reach the device; Open returns true whatever
    // Configure reports.
    ApplyLineSettings();
    // Leftover signals from the previous session are cleared; a stale stop request would end the
    // new worker at once.
    dataQueued_->Reset();
    stopRequest_->Reset();
    // The worker starts only after the device is open and configured, since it takes the device's
    // descriptor once on entry.
    worker_ = std::thread(&CRS232::TransmitWorker, this);
    // stampArrivals_ is read only here, which is why SetArrivalStamping waits for the next Open.
    if (stampArrivals_) {
        rxRing_ = std::make_unique<unsigned char[]>(RingSize);
        stamps_ = std::make_unique<ChunkStamp[]>(StampCapacity);
        rxRead_ = rxWrite_ = rxCount_ = 0;
        rxTaken_ = 0;
        stampFirst_ = stampCount_ = 0;
        readerStop_->Reset();
        arrived_->Reset();
        // From here on Read, Waiting and ArrivalFd serve from the receive ring.
        receiving_ = true;
        reader_ = std::thread(&CRS232::ReceiveWorker, this);
    }
    return true;
}

bool CRS232::OpenPort(int port, int baud, char parity, int dataBits, int stopBits)
{
    PortNumber = port;
    BaudRate = baud;
    Parity = parity;
    DataBits = dataBits;
    StopBits = stopBits;
    return Open();
}

void CRS232::Close()
{
    if (!open_)
        return;
    // The transmit worker is stopped and joined first, then the reader, so neither uses the rings
    // or device_ after they are released below; bytes still queued for sending are discarded.
    if (worker_.joinable()) {
        stopRequest_->Signal();
        worker_.join();
    }
    if (reader_.joinable()) {
        readerStop_->Signal();
        reader_.join();
    }
    receiving_ = false;
    rxRing_.reset();
    stamps_.reset();
    // Both lines are dropped on the device before it is released.
    device_->SetDtr(false);
    device_->SetRts(false);
    device_.reset();
    open_ = false;
    txRing_.reset();
}

bool CRS232::ApplyLineSettings()
{
    // dcb_ is rebuilt even for a closed port; the short-circuit below then returns false without
    // touching the device.
    dcb_ = BuildLineSettings(BaudRate, Parity, DataBits, StopBits);
    // A new baud rate must not raise a line the owner dropped: the block
    // asks for the levels the lines have now.
    dcb_.rtsEnable = rtsHigh_;
    dcb_.dtrEnable = dtrHigh_;
    return open_ && device_->Configure(dcb_);
}

void CRS232::MarkLost()
{
    lost_ = true;
}

int CRS232::InQueueCount()
{
    if (!open_)
        return 0;
    // With the reader running, bytes taken before a loss stay readable, so lost_ is tested only on
    // the direct path.
    if (receiving_)
        return Waiting();
    if (lost_)
        return 0;
    // A failed driver query is reported as 0 here, whereas Waiting passes the negative value on.
    return std::max(device_->InQueue(), 0);
}

int CRS232::Waiting()
{
    if (receiving_) {
        std::lock_guard lock(rxLock_);
        return rxCount_;
    }
    return device_->InQueue();
}

int CRS232::ArrivalFd() const
{
    // Without stamping this is the device's own descriptor; with it, the arrived_ event, which the
    // reader signals only while ownerWaits_ is set.
    return receiving_ ? arrived_->Fd() : device_->PollFd();
}

int CRS232::Read(void* buffer, unsigned maxLength)
{
    return ReadStamped(buffer, maxLength, nullptr);
}

int CRS232::ReadStamped(void* buffer, unsigned maxLength, ArrivalMarks* marks)
{
    if (marks)
        marks->clear();
    if (!open_ || maxLength == 0)
        return 0;
    // Clamping to RingSize keeps the conversion of a large unsigned length to int from turning
    // negative.
    if (receiving_)
        return ReadRing(static_cast<unsigned char*>(buffer), static_cast<int>(std::min<unsigned>(maxLength, RingSize)), marks);
    if (lost_)
        return 0;
    int waiting = device_->InQueue();
    if (waiting <= 0) {
        // Nothing waits, or the query failed (a hung-up tty fails it with
        // EIO): find out whether the device is still there.
        unsigned char probe;
        // A failed zero-length read is taken as loss, telling an empty line from a vanished
        // device.
        if (device_->ReadSome(&probe, 0) < 0)
            MarkLost();
        return 0;
    }
    ssize_t n = device_->ReadSome(buffer, std::min<size_t>(static_cast<size_t>(waiting), maxLength));
    if (n < 0) {
        MarkLost();
        return 0;
    }
    if (marks && n > 0)
        marks->push_back({ 0, ArrivalNow() });
    return static_cast<int>(n);
}

int CRS232::ReadRing(unsigned char* out, int maxLength, ArrivalMarks* marks)
{
    std::lock_guard lock(rxLock_);
    // Bytes are numbered from Open: rxTaken_ is the number of the first byte read now. Example:
    // rxTaken_ 100, n 50, stamps at 90, 120 and 160 give marks at offsets 0 (from 90) and 20 (from
    // 120); 160 lies past the read and stops the scan.
    const int n = std::min(rxCount_, maxLength);
    if (n == 0)
        return 0;
    const uint64_t first = rxTaken_;
    const uint64_t end = first + static_cast<uint64_t>(n);
    if (marks) {
        for (int i = 0; i < stampCount_; ++i) {
            const ChunkStamp& s = stamps_[(stampFirst_ + i) % StampCapacity];
            if (s.offset >= end)
                break;
            const int offset = s.offset <= first ? 0 : static_cast<int>(s.offset - first);
            if (offset == 0 && !marks->empty())
                marks->back().time = s.time;  // a later chunk that starts before this read
            else
                marks->push_back({ offset, s.time });
        }
    }
    // At most two runs around the ring end: rxRead_ 65530 with n 10 copies 6 bytes, then 4 from
    // index 0.
    for (int done = 0; done < n;) {
        const int run = std::min(n - done, RingSize - rxRead_);
        std::memcpy(out + done, &rxRing_[rxRead_], static_cast<size_t>(run));
        rxRead_ = (rxRead_ + run) % RingSize;
        done += run;
    }
    rxCount_ -= n;
    rxTaken_ = end;
    // Keep the stamp of the first unread byte; drop those before it.
    while (stampCount_ > 1 && stamps_[(stampFirst_ + 1) % StampCapacity].offset <= rxTaken_) {
        stampFirst_ = (stampFirst_ + 1) % StampCapacity;
        --stampCount_;
    }
    return n;
}

// deadlineMs is absolute on the NowMs clock; each wait is capped at 1000 ms, so the checks above
// it are repeated at least once a second.
bool CRS232::ReadOneByte(unsigned char& byte, uint64_t deadlineMs)
{
    for (;;) {
        // Bytes the reader took before the device went away are still read.
        if (!open_)
            return false;
        if (Waiting() > 0 && Read(&byte, 1) == 1)
            return true;
        if (lost_)
            return false;
        uint64_t now = NowMs();
        if (now >= deadlineMs)
            return false;
        // Wait for the next byte instead of spinning.
        pollfd p { ArrivalFd(), POLLIN, 0 };
        // ownerWaits_ is raised before Waiting is checked again: a chunk stored before the check
        // is seen here, and one stored after it finds ownerWaits_ set and signals arrived_.
        if (receiving_) {
            ownerWaits_ = true;
            if (Waiting() == 0 && !lost_)
                PollRetry(&p, 1, static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1000)));
            ownerWaits_ = false;
            // Consuming the signal keeps the next wait from returning at once for a chunk already
            // counted.
            arrived_->Reset();
            continue;
        }
        // A readable device just loops back to Read; a hang-up with nothing left queued ends the
        // wait as a loss.
        if (PollRetry(&p, 1, static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1000))) > 0 && (p.revents & GoneEvents)
            && device_->InQueue() <= 0) {
            MarkLost();
            return false;
        }
    }
}

// The timeout applies per byte, since start moves after each byte: with 100 ms, bytes arriving 90
// ms apart are all read. Returns the count read, which may be short.
int CRS232::ReadBytes(void* buffer, int count, unsigned timeoutMs)
{
    auto* out = static_cast<unsigned char*>(buffer);
    int i = 0;
    uint64_t start = NowMs();
    while (i < count && NowMs() - start < timeoutMs) {
        unsigned char b;
        if (!ReadOneByte(b, start + timeoutMs))
            break;
        out[i++] = b;
        start = NowMs();
    }
    return i;
}

// The NUL goes after up to maxLength characters, so the buffer must hold maxLength + 1 bytes.
// Reading "OK\n" with terminator '\n' returns 3 and leaves "OK\n" followed by a NUL.
int CRS232::ReadUntil(char* buffer, int maxLength, unsigned timeoutMs, char terminator)
{
    int i = 0;
    uint64_t start = NowMs();
    while (i < maxLength && NowMs() - start < timeoutMs) {
        unsigned char b;
        if (!ReadOneByte(b, start + timeoutMs))
            break;
        buffer[i] = static_cast<char>(b);
        if (buffer[i] == terminator) {
            buffer[i + 1] = '\0';
            return i + 1;
        }
        ++i;
        start = NowMs();
    }
    buffer[i] = '\0';
    return i;
}

bool CRS232::DiscardInput(unsigned quietMs, unsigned limitMs)
{
    // With the reader running, bytes already in the receive ring are untouched by this purge; the
    // loop below reads them out.
    if (open_ && !lost_)
        device_->PurgeInput();
    const uint64_t start = NowMs();
    uint64_t last = start;
    unsigned char scratch[100];
    // last moves with each byte read, so the loop ends quietMs after the final byte: with 50 ms
    // and bytes at 0 and 30 ms, it returns true near 80 ms. A quietMs of 0 skips the loop.
    for (uint64_t now = last; now - last < quietMs; now = NowMs()) {
        if (!open_ || lost_)
            return false;
        if (limitMs > 0 && now - start >= limitMs)
            return false;
        int waiting = Waiting();
        if (waiting > 0) {
            if (Read(scratch, static_cast<unsigned>(std::min(waiting, 100))) > 0)
                last = NowMs();
            continue;
        }
        // The wait ends at whichever comes first, the end of the quiet period or the overall
        // limit.
        uint64_t until = last + quietMs;
        if (limitMs > 0)
            until = std::min(until, start + limitMs);
        pollfd p { ArrivalFd(), POLLIN, 0 };
        if (receiving_) {
            ownerWaits_ = true;
            if (Waiting() == 0)
                PollRetry(&p, 1, static_cast<int>(until > now ? until - now : 0));
            ownerWaits_ = false;
            arrived_->Reset();
            continue;
        }
        PollRetry(&p, 1, static_cast<int>(until > now ? until - now : 0));
        if ((p.revents & GoneEvents) && device_->InQueue() <= 0)
            MarkLost();
    }
    return open_ && !lost_;
}

bool CRS232::Write(const void* data, int length)
{
    if (!open_ || length < 1)
        return false;
    if (lost_)
        return false;  // nothing can be queued for a device that is gone
    const auto* bytes = static_cast<const unsigned char*>(data);
    ringLock_.acquire();
    // Bytes that do not fit are dropped; the rest go in order, in at most
    // two runs around the end of the ring.
    int copied = std::min(length, RingSize - ringCount_);
    for (int done = 0; done < copied;) {
        int run = std::min(copied - done, RingSize - ringWrite_);
        std::memcpy(&txRing_[ringWrite_], bytes + done, static_cast<size_t>(run));
        ringWrite_ = (ringWrite_ + run) % RingSize;
        done += run;
    }
    ringCount_ += copied;
    ringLock_.release();
    if (copied < length)
        dropped_ += static_cast<uint64_t>(length - copied);
    dataQueued_->Signal();
    return true;
}

int CRS232::OutQueueCount()
{
    ringLock_.acquire();
    const int count = ringCount_;
    ringLock_.release();
    return count;
}

bool CRS232::WriteString(const char* text)
{
    return Write(text, static_cast<int>(strlen(text)));
}

std::string CRS232::OverflowText() const
{
    return dropped_ ? portName_ + " TxD buffer overflow" : std::string();
}

void CRS232::SetRTS(bool on)
{
    if (!open_)
        return;
    rtsHigh_ = on;
    device_->SetRts(on);
}

void CRS232::SetDTR(bool on)
{
    if (!open_)
        return;
    dtrHigh_ = on;
    device_->SetDtr(on);
}

uint32_t CRS232::GetModemStatus()
{
    return open_ ? device_->ModemStatus() : 0;
}

// Waits for a stop or data, then drains the ring. ringLock_ is held only while a chunk is filled,
// so Write can queue more while the device write is under way.
void CRS232::TransmitWorker()
{
    auto chunk = std::make_unique<unsigned char[]>(ChunkSize);
    // Taken once: device_ is not replaced while the worker runs, since Close joins it first.
    const int deviceFd = device_->PollFd();
    for (;;) {
        pollfd events[2] = { { stopRequest_->Fd(), POLLIN, 0 }, { dataQueued_->Fd(), POLLIN, 0 } };
        PollRetry(events, 2, -1);
        if (stopRequest_->Reset())
            return;  // a stop request wins over queued data
        dataQueued_->Reset();

        ringLock_.acquire();
        while (ringCount_ > 0) {
            // Room in the driver: at most one chunk beyond what it still holds.
            int queued = std::max(device_->OutQueue(), 0);
            int room = ChunkSize - queued;
            int moved = 0;
            while (moved < room && ringCount_ > 0) {
                int run = std::min({ room - moved, ringCount_, RingSize - ringRead_ });
                std::memcpy(&chunk[moved], &txRing_[ringRead_], static_cast<size_t>(run));
                ringRead_ = (ringRead_ + run) % RingSize;
                ringCount_ -= run;
                moved += run;
            }
            ringLock_.release();

            // One write in flight: send the whole chunk, waiting for the driver
            // to take it, unless a stop request comes first.
            int sent = 0;
            // With nothing moved, one pass writes nothing and polls for up to 10 ms before the
            // driver is asked again.
            bool waitForRoom = moved == 0;
            while (sent < moved || waitForRoom) {
                ssize_t n = lost_ ? -1 : (moved ? device_->WriteSome(chunk.get() + sent, static_cast<size_t>(moved - sent)) : 0);
                if (n < 0) {
                    MarkLost();  // the chunk is lost; the owner learns it from DeviceLost()
                    break;
                }
                sent += static_cast<int>(n);
                if (sent == moved && !waitForRoom)
                    break;
                pollfd w[2] = { { stopRequest_->Fd(), POLLIN, 0 }, { deviceFd, POLLOUT, 0 } };
                // With a chunk in flight the wait for POLLOUT has no timeout; only a stop request
                // or a device event ends it.
                PollRetry(w, 2, waitForRoom ? 10 : -1);
                if (stopRequest_->Reset())
                    return;
                if ((w[1].revents & GoneEvents) && !(w[1].revents & POLLOUT)) {
                    MarkLost();
                    break;
                }
                waitForRoom = false;
            }

            // The lock is retaken before the loop tests ringCount_, and is still held on leaving
            // it until the release below.
            ringLock_.acquire();
            if (lost_) {
                // Nothing will reach a device that is gone: drop what waits.
                ringRead_ = ringWrite_;
                ringCount_ = 0;
            }
        }
        ringLock_.release();
    }
}

void CRS232::ReceiveWorker()
{
    const int deviceFd = device_->PollFd();
    for (;;) {
        int at;
        int space;
        {
            std::lock_guard lock(rxLock_);
            at = rxWrite_;
            // Only the free run up to the ring end is offered, so a read never wraps: rxWrite_
            // 65000 with rxCount_ 1000 leaves 64536 free but offers 536.
            space = std::min(RingSize - rxCount_, RingSize - rxWrite_);
        }
        // A full ring leaves the rest in the driver until the owner reads.
        pollfd p[2] = { { readerStop_->Fd(), POLLIN, 0 }, { deviceFd, POLLIN, 0 } };
        // With the ring full only the stop event is watched, for 10 ms, before space is checked
        // again.
        PollRetry(p, space > 0 ? 2 : 1, space > 0 ? -1 : 10);
        if (p[0].revents & POLLIN)
            return;
        if (space == 0 || !(p[1].revents & (POLLIN | GoneEvents)))
            continue;
        // The moment the reader learnt of the bytes is their arrival.
        const ArrivalTime time = ArrivalNow();
        const ssize_t n = device_->ReadSome(&rxRing_[at], static_cast<size_t>(space));
        // Zero bytes with a hang-up means the device is gone; zero bytes alone is a spurious wake
        // and is skipped.
        if (n < 0 || (n == 0 && (p[1].revents & GoneEvents))) {
            MarkLost();
            // The waiting owner is woken so it sees lost_ rather than sleeping out its timeout.
            if (ownerWaits_)
                arrived_->Signal();
            return;
        }
        if (n == 0)
            continue;
        {
            std::lock_guard lock(rxLock_);
            // With the stamp list full (an owner that has not read for
            // thousands of chunks), the chunk joins the previous one.
            if (stampCount_ < StampCapacity) {
                // The stamp holds the chunk's first byte counted from Open: rxTaken_ 150 with 30
                // unread bytes gives 180.
                stamps_[(stampFirst_ + stampCount_) % StampCapacity] = { rxTaken_ + static_cast<uint64_t>(rxCount_), time };
                ++stampCount_;
            }
            // The modulo returns rxWrite_ to 0 when the chunk ends exactly at the ring end.
            rxWrite_ = (at + static_cast<int>(n)) % RingSize;
            rxCount_ += static_cast<int>(n);
        }
        if (ownerWaits_)
            arrived_->Signal();
    }
}

} // namespace velmora::serial
