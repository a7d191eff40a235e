#include "common/serial/net/NetDevice.h"

#include "common/serial/net/NetUrl.h"
#include "common/serial/net/TelnetCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora::serial::net {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex failuresMutex;
std::map<std::string, std::string> failures;  // by address as the map entry gives it

void SetFailure(const std::string& url, const std::string& text)
{
    std::lock_guard lock(failuresMutex);
    if (text.empty())
        failures.erase(url);
    else
        failures[url] = text;
}

// Received data held for the reader; beyond this the socket is left alone,
// so TCP's own flow control holds the server back as a full UART would.
constexpr size_t MaxBufferedInput = 65536;
// Answers owed to a server that does not read them: beyond this its bytes
// are left in the socket too, so a server repeating requests without end
// cannot make us hold an ever-growing queue of answers.
constexpr size_t MaxPendingOutput = 65536;
// How long a purge waits for the server's answer before it goes on.
constexpr std::chrono::milliseconds PurgeAnswerLimit { 500 };

int RemainingMs(Clock::time_point deadline)
{
    // Rounded up: a wait never ends before its deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool ContainsNoCase(const std::string& text, const std::string& word)
{
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    return it != text.end();
}

class NetSerialDevice : public SerialDevice {
public:
    NetSerialDevice(int fd, bool telnet) : fd_(fd), telnet_(telnet) {}

    ~NetSerialDevice() override
    {
        std::lock_guard lock(mutex_);
        Flush();
        // Tell the server we are done, and take what it still sent, so the
        // close is orderly rather than a reset that may drop our last bytes.
        shutdown(fd_, SHUT_WR);
        char scratch[4096];
        for (int i = 0; i < 16 && recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {}
        close(fd_);
    }

    bool Configure(const LineSettingsBlock& block) override
    {
        std::lock_guard lock(mutex_);
        if (telnet_) {
            codec_.Configure(block, out_);
            Flush();
        }
        return !closed_;
    }

    int InQueue() override
    {
        std::lock_guard lock(mutex_);
        Pump();
        return static_cast<int>(Buffered());
    }

    int OutQueue() override
    {
        std::lock_guard lock(mutex_);
        Flush();
        return static_cast<int>(out_.size());
    }

    ssize_t ReadSome(void* buffer, size_t max) override
    {
        std::lock_guard lock(mutex_);
        Pump();
        const size_t n = std::min(Buffered(), max);
        if (n == 0)
            return closed_ && Buffered() == 0 ? -1 : 0;
        std::memcpy(buffer, in_.data() + inHead_, n);
        inHead_ += n;
        if (inHead_ == in_.size()) {
            in_.clear();
            inHead_ = 0;
        }
        return static_cast<ssize_t>(n);
    }

    ssize_t WriteSome(const void* data, size_t length) override
    {
        std::lock_guard lock(mutex_);
        Flush();
        if (closed_)
            return -1;
        if (!out_.empty() || length == 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (!telnet_)
            return Send(bytes, length);
        const std::string wire = TelnetCodec::EncodeData(bytes, length);
        const ssize_t sent = Send(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
        if (sent < 0)
            return -1;
        // Count the data bytes whose encoding went out. A doubled 0xFF the
        // socket took only half of counts too: its second half waits in
        // out_ and goes first next time, so a pair is never split by data.
        size_t taken = 0;
        size_t pos = 0;
        const auto k = static_cast<size_t>(sent);
        while (taken < length && pos < k) {
            const size_t width = bytes[taken] == telnet::IAC ? 2 : 1;
            if (pos + width > k)
                out_ += static_cast<char>(telnet::IAC);
            pos += width;
            ++taken;
        }
        return static_cast<ssize_t>(taken);
    }

    int PollFd() const override { return fd_; }

    // The server drops what its port received and has not sent yet; what
    // was already decoded here goes too. Bytes on the way in the network
    // still arrive: the caller's wait for a quiet line takes them. A server
    // may carry the purge out later than it read it, so the answer is
    // awaited (for a bounded time): a purge still pending when the next
    // request goes out would swallow the device's reply to it.
    void PurgeInput() override
    {
        std::lock_guard lock(mutex_);
        in_.clear();
        inHead_ = 0;
        if (!telnet_ || !codec_.ComPortAgreed())
            return;
        const int before = codec_.Unanswered(comport::PURGE_DATA);
        codec_.Purge(comport::PURGE_RECEIVE, out_);
        Flush();
        const auto deadline = Clock::now() + PurgeAnswerLimit;
        while (!closed_ && codec_.Unanswered(comport::PURGE_DATA) > before) {
            const int wait = RemainingMs(deadline);
            if (wait == 0)
                break;
            pollfd p { fd_, POLLIN, 0 };
            poll(&p, 1, wait);
            Pump();
        }
        in_.clear();
        inHead_ = 0;
    }

    bool SetRts(bool on) override
    {
        std::lock_guard lock(mutex_);
        if (telnet_) {
            codec_.SetRts(on, out_);
            Flush();
        }
        return !closed_;
    }

    bool SetDtr(bool on) override
    {
        std::lock_guard lock(mutex_);
        if (telnet_) {
            codec_.SetDtr(on, out_);
            Flush();
        }
        return !closed_;
    }

    uint32_t ModemStatus() override
    {
        std::lock_guard lock(mutex_);
        Pump();
        return telnet_ ? codec_.ModemStatus() : 0;
    }

    // Opening: sends the client's options and waits until the server has
    // settled the COM-PORT option and spoken it, has closed, or `deadline`
    // passed (a server that never answers gets the settings once it does).
    // False when the server closed the connection.
    bool Negotiate(Clock::time_point deadline)
    {
        std::lock_guard lock(mutex_);
        out_ += codec_.Start();
        Flush();
        for (;;) {
            Pump();
            if (closed_)
                return false;
            if (codec_.ComPortSettled() && (codec_.HeardFromComPort() || !codec_.ComPortAgreed()))
                return true;
            const int wait = RemainingMs(deadline);
            if (wait == 0)
                return true;
            pollfd p { fd_, POLLIN, 0 };
            poll(&p, 1, wait);
        }
    }

    // What the server sent as data while it refused the connection.
    std::string BufferedText() const { return in_.substr(inHead_); }

private:
    size_t Buffered() const { return in_.size() - inHead_; }

    void Lost()
    {
        closed_ = true;
        // Both directions shut: poll() now reports a hang-up, which is how
        // the engine's waits learn that the device is gone.
        shutdown(fd_, SHUT_RDWR);
    }

    // Takes what the socket holds (up to the input limit) through the codec.
    void Pump()
    {
        uint8_t buffer[16384];
        while (!closed_ && Buffered() < MaxBufferedInput && out_.size() < MaxPendingOutput) {
            const size_t room = std::min(sizeof buffer, MaxBufferedInput - Buffered());
            const ssize_t n = recv(fd_, buffer, room, MSG_DONTWAIT);
            if (n > 0) {
                QuickAck();
                if (inHead_ > 0 && inHead_ == in_.size()) {
                    in_.clear();
                    inHead_ = 0;
                } else if (inHead_ > MaxBufferedInput) {
                    in_.erase(0, inHead_);
                    inHead_ = 0;
                }
                if (telnet_)
                    codec_.Feed(buffer, static_cast<size_t>(n), in_, out_);
                else
                    in_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                if (static_cast<size_t>(n) < room)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            Lost();  // 0: the server closed; otherwise reset or another error
        }
        Flush();
    }

    // Acknowledges what came at once rather than after the delayed-ACK
    // timer: a server that holds small writes until its last one is
    // acknowledged (Nagle) would otherwise answer each request of a
    // request-and-answer exchange up to 40 ms late. Linux turns quick ACKs
    // off again by itself, hence after every read.
    void QuickAck()
    {
#ifdef TCP_QUICKACK
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
    }

    // Sends what the socket takes; -1 when the connection is gone.
    ssize_t Send(const uint8_t* bytes, size_t length)
    {
        for (;;) {
            const ssize_t n = send(fd_, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            Lost();
            return -1;
        }
    }

    void Flush()
    {
        if (closed_ || out_.empty())
            return;
        const ssize_t n = Send(reinterpret_cast<const uint8_t*>(out_.data()), out_.size());
        if (n > 0)
            out_.erase(0, static_cast<size_t>(n));
    }

    std::mutex mutex_;  // the owner's thread reads while the engine's worker writes
    const int fd_;
    const bool telnet_;
    TelnetCodec codec_;
    std::string in_;    // decoded data not read yet, from inHead_ on
    size_t inHead_ = 0;
    std::string out_;   // bytes on their way that the socket has not taken
    bool closed_ = false;
};

// A connected, non-blocking socket, or -1 with errno and `failure` set.
int Connect(const NetUrl& url, const std::string& text, std::chrono::milliseconds limit, std::string& failure)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found);
    if (lookup != 0) {
        failure = "Host not found: " + url.host + " (" + gai_strerror(lookup) + ").";
        errno = ENOENT;
        return -1;
    }
    const auto deadline = Clock::now() + limit;
    int error = ETIMEDOUT;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        int s = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            error = errno;
            continue;
        }
        int r = connect(s, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p { s, POLLOUT, 0 };
            int ready;
            do
                ready = poll(&p, 1, RemainingMs(deadline));
            while (ready < 0 && errno == EINTR);
            socklen_t len = sizeof error;
            if (ready > 0 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
                r = 0;
            else if (ready == 0)
                error = ETIMEDOUT;
        } else if (r != 0) {
            error = errno;
        }
        if (r == 0)
            fd = s;
        else
            close(s);
        if (RemainingMs(deadline) == 0)
            break;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        if (error == ECONNREFUSED)
            failure = "Connection refused by " + text + ".";
        else if (error == ETIMEDOUT)
            failure = "No answer from " + text + " (timed out).";
        else
            failure = "Cannot connect to " + text + ": " + strerror(error) + ".";
        errno = error;
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // keystrokes go out at once
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    return fd;
}

} // namespace

std::string NetworkFailure(const std::string& url)
{
    std::lock_guard lock(failuresMutex);
    auto it = failures.find(url);
    return it == failures.end() ? std::string() : it->second;
}

bool ServerAccepts(const std::string& text, std::chrono::milliseconds limit)
{
    const auto url = ParseNetUrl(text);
    if (!url)
        return false;
    std::string failure;
    const int fd = Connect(*url, url->host + ":" + url->port, limit, failure);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::unique_ptr<SerialDevice> OpenNetworkDevice(const std::string& text, NetOpenLimits limits)
{
    const auto url = ParseNetUrl(text);
    if (!url) {
        SetFailure(text, "Not a valid network port address: " + text + ".");
        errno = EINVAL;
        return nullptr;
    }
    const std::string where = url->host + ":" + url->port;
    const bool telnet = url->kind == NetUrl::Kind::Rfc2217;
    const auto busyUntil = Clock::now() + limits.busyRetry;
    std::unique_ptr<NetSerialDevice> device;
    for (;;) {
        std::string failure;
        const int fd = Connect(*url, where, limits.connect, failure);
        if (fd < 0) {
            const int error = errno;
            SetFailure(text, failure);
            errno = error;
            return nullptr;
        }
        device = std::make_unique<NetSerialDevice>(fd, telnet);
        if (!telnet || device->Negotiate(Clock::now() + limits.negotiate))
            break;
        const bool busy = ContainsNoCase(device->BufferedText(), "in use");
        device.reset();  // closing the socket may set errno
        // A port given up a moment ago (by this program too: the setup
        // utility closes and reopens between steps) is freed by the server
        // only after it saw the close.
        if (busy && Clock::now() < busyUntil) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        SetFailure(text, busy ? "The server " + where + " holds the port for another client."
                              : "The server " + where + " closed the connection.");
        errno = busy ? EBUSY : ECONNRESET;
        return nullptr;
    }
    SetFailure(text, {});
    return device;
}

} // namespace velmora::serial::net
