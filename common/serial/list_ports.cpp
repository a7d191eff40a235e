// Prints the installed COM ports of the serial port map.
#include "common/serial/CSP_Support.h"
#include "common/serial/PortMap.h"

#include <cstdio>

int main()
{
    using namespace velmora::serial;
    CSP_Support ports([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    ports.ListInstalledPorts();
    std::printf("Port map: %s\n", PortMapPaths::FromEnvironment().mapFolder.c_str());
    int count = 0;
    for (int n = 1; n <= MaxPorts; ++n) {
        if (ports.Installed[n - 1]) {
            std::printf("COM%-4d %s\n", n, ports.PortNames[n - 1].c_str());
            ++count;
        }
    }
    if (!count)
        std::printf("No COM port is installed.\n");
    return 0;
}
