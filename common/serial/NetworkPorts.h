// Entering and removing network ports in the serial port map, as
// velmora-list-ports and the Serial Port dialog do it: the COM number and
// the address are checked, and a number that names something already is
// never overwritten.
#pragma once

#include "common/serial/PortMap.h"

#include <string>

namespace velmora::serial {

struct MapChange {
    bool ok = false;
    int port = 0;         // the COM number, once the name was valid
    std::string message;  // one line for the user, success or failure
};

// "COM12" (any case) for COM1 to COM200; the message when it is not one.
MapChange CheckPortName(const std::string& name);
// Empty when `url` is a complete rfc2217:// or tcp:// address, else the
// message saying what is wrong.
std::string CheckNetworkAddress(const std::string& url);

// Enters `url` as COMn when the name and the address are valid and COMn is
// not in the map yet.
MapChange AddNetworkPort(const PortMap& map, const std::string& portName, const std::string& url);
// Removes COMn's entry, whatever it names (a local device found again
// later gets a number again).
MapChange RemovePort(const PortMap& map, const std::string& portName);

} // namespace velmora::serial
