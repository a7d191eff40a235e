// A serial device at the far end of a TCP connection: Telnet with the
// COM-PORT option ("rfc2217://HOST:PORT") or raw bytes ("tcp://HOST:PORT").
// The socket is non-blocking; every call returns at once.
#pragma once

#include "common/serial/SerialPlatform.h"

#include <chrono>
#include <memory>
#include <string>

namespace velmora::serial::net {

struct NetOpenLimits {
    // Connecting (name lookup excluded) may take this long.
    std::chrono::milliseconds connect { 3000 };
    // How long the server may take to agree to (or refuse) the COM-PORT option.
    std::chrono::milliseconds negotiate { 2000 };
    // A server that says the port is in use may still be closing our own
    // previous connection: it is asked again this long before the port
    // counts as held by another client.
    std::chrono::milliseconds busyRetry { 1000 };
};

// Connects to `url`. nullptr on failure, with errno telling why: EINVAL for
// a malformed address, ENOENT for an unknown host, ECONNREFUSED, ETIMEDOUT,
// EBUSY when the server holds the port for another client.
std::unique_ptr<SerialDevice> OpenNetworkDevice(const std::string& url, NetOpenLimits limits = {});

// One line naming why the last OpenNetworkDevice of `url` failed
// ("Connection refused by bench-pi:2217."); empty after a success. Kept per
// address, so a message shown on one thread can name the cause an open on
// another met.
std::string NetworkFailure(const std::string& url);

// Whether the server at `url` takes a connection within `limit`; the
// connection is closed again at once, nothing is sent. It blocks (name
// lookup and connect): call it off the GUI thread.
bool ServerAccepts(const std::string& url, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

} // namespace velmora::serial::net
