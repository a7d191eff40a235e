// Network port addresses as the port map holds them: "rfc2217://HOST:PORT"
// (Telnet with the COM-PORT option) and "tcp://HOST:PORT" (raw bytes).
#pragma once

#include <optional>
#include <string>

namespace velmora::serial::net {

struct NetUrl {
    enum class Kind { Rfc2217, RawTcp };
    Kind kind = Kind::Rfc2217;
    std::string host;  // without the brackets of an IPv6 literal
    std::string port;  // 1..65535, digits only
};

// True when `target` starts like a network address (the scheme alone), so a
// map entry pointing there is never taken for a device node.
bool IsNetworkUrl(const std::string& target);

// The parts of a complete address; nothing when it is malformed.
std::optional<NetUrl> ParseNetUrl(const std::string& text);

} // namespace velmora::serial::net
