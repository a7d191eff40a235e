// Listening sockets on 127.0.0.1 for the network-port tests' servers, and
// one that never accepts: what a network port meets at a server that does
// not answer. With `full`, its queue of
// connections is filled first, so a new connect is never answered at all,
// as with a filtered address (and nothing goes out to the network).
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// A listening socket on a free port of 127.0.0.1 with a queue of
// `backlog`; `port` gets its number.
int ListenOnLoopback(int backlog, int& port);

class SilentListener {
public:
    explicit SilentListener(bool full = true);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port_; }
    // "tcp://127.0.0.1:PORT", or with another scheme ("rfc2217").
    std::string Url(const std::string& scheme = "tcp") const;

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

} // namespace velmora::testing
