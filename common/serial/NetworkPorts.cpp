#include "common/serial/NetworkPorts.h"

#include "common/serial/net/NetUrl.h"

namespace velmora::serial {

MapChange CheckPortName(const std::string& name)
{
    MapChange result;
    result.port = PortMap::ParsePortName(name);
    result.ok = result.port != 0;
    if (!result.ok)
        result.message = "Not a port name: \"" + name + "\" (COM1 to COM200).";
    return result;
}

std::string CheckNetworkAddress(const std::string& url)
{
    if (!net::IsNetworkUrl(url))
        return "Not a network port address: \"" + url + "\" (rfc2217://HOST:PORT or tcp://HOST:PORT).";
    if (!net::ParseNetUrl(url))
        return "Not a complete network port address: \"" + url + "\" (a host, then a port from 1 to 65535).";
    return {};
}

MapChange AddNetworkPort(const PortMap& map, const std::string& portName, const std::string& url)
{
    MapChange result = CheckPortName(portName);
    if (!result.ok)
        return result;
    const std::string name = "COM" + std::to_string(result.port);
    // CheckPortName left ok true, so it is cleared here and each early return below reports
    // failure while port stays set.
    result.ok = false;
    result.message = CheckNetworkAddress(url);
    if (!result.message.empty())
        return result;
    const std::string present = map.DevicePath(result.port);
    if (!present.empty()) {
        result.message = name + " is taken already (" + present + ").";
        return result;
    }
    if (!map.Link(result.port, url)) {
        result.message = "Cannot enter " + name + " in the port map " + map.Paths().mapFolder + ".";
        return result;
    }
    result.ok = true;
    result.message = name + " added: " + url;
    return result;
}

MapChange RemovePort(const PortMap& map, const std::string& portName)
{
    MapChange result = CheckPortName(portName);
    if (!result.ok)
        return result;
    const std::string name = "COM" + std::to_string(result.port);
    // True when at least one entry for the number was removed; both "COM7" and "com7" entries go
    // in one call.
    result.ok = map.Unlink(result.port);
    result.message = result.ok ? name + " removed." : name + " is not in the port map.";
    return result;
}

} // namespace velmora::serial
