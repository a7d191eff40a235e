// The list of installed serial ports, COM1 to COM200.
#pragma once

#include "common/serial/PortMap.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace velmora::serial {

// Receives messages meant for a modal message box; the caller shows them.
using MessageSink = std::function<void(const std::string&)>;

class CSP_Support {
public:
    // The terminal's text; the setup utility uses it without the trailing blanks.
    static constexpr const char* NoPortsMessage = "There are no serial ports installed on this computer.     ";

    explicit CSP_Support(MessageSink sink = {}, std::string noPortsMessage = NoPortsMessage);
    virtual ~CSP_Support() = default;

    // Fills Installed and PortNames afresh from the port map. When nothing
    // was ever installed, sends the message to the sink (once per call).
    void ListInstalledPorts();

    std::array<int, MaxPorts> Installed{};  // [n-1] is 1 when COMn is installed
    std::vector<std::string> PortNames;     // [n-1]: the device path of COMn

private:
    MessageSink sink_;
    std::string noPortsMessage_;
};

} // namespace velmora::serial
