// A real ser2net serving one device on a free loopback port, with its
// configuration in a temporary folder, for the network-port tests.
#pragma once

#include "tests/support/TestSupport.h"

#include <string>
#include <sys/types.h>

namespace velmora::testing {

class Ser2netServer {
public:
    enum class Protocol { Rfc2217, RawTcp };

    // Starts serving `device`; throws (naming the package to install) when
    // ser2net is missing or does not start listening within 10 s. `tuned`
    // adds the options the README recommends for short request-and-answer
    // exchanges (no wait after each character, 4 KB buffers).
    explicit Ser2netServer(const std::string& device, Protocol protocol = Protocol::Rfc2217, bool tuned = false);
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    int Port() const { return port_; }
    // "rfc2217://127.0.0.1:PORT" or "tcp://127.0.0.1:PORT".
    std::string Url() const;
    // Stops the server (its clients lose the connection) / starts it again
    // on the same port.
    void Stop();
    void Start();
    // What ser2net printed so far, for failure messages.
    std::string Log() const;

private:
    TempDir dir_;
    std::string device_;
    Protocol protocol_;
    bool tuned_ = false;
    int port_ = 0;
    pid_t pid_ = -1;
};

// pyserial's example RFC 2217 server (Debian package python3-serial) on a
// loop:// port, as a second, independent server: it acknowledges every
// request, echoes the data, and its CTS follows RTS and DSR follows DTR
// (it looks at the lines once a second).
class PyserialRfc2217Server {
public:
    // Throws (naming the package) when it is missing or does not listen
    // within 10 s.
    PyserialRfc2217Server();
    ~PyserialRfc2217Server();
    PyserialRfc2217Server(const PyserialRfc2217Server&) = delete;
    PyserialRfc2217Server& operator=(const PyserialRfc2217Server&) = delete;
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const;

private:
    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// True while something listens on 127.0.0.1:port or on every address
// (from /proc/net/tcp).
bool Listening(int port);

} // namespace velmora::testing
