#include "common/serial/net/NetUrl.h"

#include <cctype>

namespace velmora::serial::net {

namespace {

constexpr const char* Rfc2217Scheme = "rfc2217://";
constexpr const char* TcpScheme = "tcp://";

// Only `s` is folded to lower case, so `prefix` must already be lower case, as both scheme
// constants are.
bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

bool IsNetworkUrl(const std::string& target)
{
    return StartsWithNoCase(target, Rfc2217Scheme) || StartsWithNoCase(target, TcpScheme);
}

std::optional<NetUrl> ParseNetUrl(const std::string& text)
{
    NetUrl url;
    std::string rest;
    if (StartsWithNoCase(text, Rfc2217Scheme)) {
        url.kind = NetUrl::Kind::Rfc2217;
        rest = text.substr(std::string(Rfc2217Scheme).size());
    } else if (StartsWithNoCase(text, TcpScheme)) {
        url.kind = NetUrl::Kind::RawTcp;
        rest = text.substr(std::string(TcpScheme).size());
    } else {
        return std::nullopt;
    }
    // A trailing slash is tolerated; a path or query is not ours to ignore.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    size_t colon;
    // A bracketed IPv6 host: in "[::1]:2217" the host is "::1" and the port starts after the "]:".
    if (!rest.empty() && rest[0] == '[') {
        size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        url.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        // The last colon splits host and port, so "a:b:23" leaves host "a:b", which is then
        // refused.
        colon = rest.rfind(':');
        if (colon == std::string::npos)
            return std::nullopt;
        url.host = rest.substr(0, colon);
        if (url.host.find(':') != std::string::npos)
            return std::nullopt;  // an IPv6 literal needs brackets
    }
    url.port = rest.substr(colon + 1);
    // Five digits at most keeps `value` below 100000, so the loop cannot overflow.
    if (url.host.empty() || url.port.empty() || url.port.size() > 5)
        return std::nullopt;
    for (char c : url.host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '?' || c == '#' || c == '@')
            return std::nullopt;
    unsigned value = 0;
    for (char c : url.port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Rejects "0" and values such as "70000"; leading zeros pass ("00080" is port 80, kept as
    // written).
    if (value < 1 || value > 65535)
        return std::nullopt;
    return url;
}

} // namespace velmora::serial::net
