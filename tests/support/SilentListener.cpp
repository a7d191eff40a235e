/*
 * Opens listening sockets on a loopback port that the kernel picks; errors from bind, listen and
 * getsockname are not checked. SilentListener never accepts, and with `full` it first makes two
 * non-blocking connects into its backlog-0 queue.
 */
#include "tests/support/SilentListener.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing {

int ListenOnLoopback(int backlog, int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, backlog);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return listener;
}

SilentListener::SilentListener(bool full)
{
    // A backlog of 0 asks for the shortest queue the kernel allows, so the two filler connections
    // below can occupy it.
    listener_ = ListenOnLoopback(0, port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; full && i < 2; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(s);
    }
}

SilentListener::~SilentListener()
{
    for (int s : fillers_)
        ::close(s);
    ::close(listener_);
}

std::string SilentListener::Url(const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(port_);
}

} // namespace velmora::testing
