/*
 * Refills Installed and PortNames from a fresh PortMap scan, sending the stored message to the
 * sink when that scan fails.
 */
#include "common/serial/CSP_Support.h"

namespace velmora::serial {

CSP_Support::CSP_Support(MessageSink sink, std::string noPortsMessage)
    : PortNames(MaxPorts), sink_(std::move(sink)), noPortsMessage_(std::move(noPortsMessage))
{
}

void CSP_Support::ListInstalledPorts()
{
    if (!PortMap().Scan(Installed, PortNames) && sink_)
        sink_(noPortsMessage_);
}

} // namespace velmora::serial
