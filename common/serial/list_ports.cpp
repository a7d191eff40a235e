// Prints the installed COM ports of the serial port map; enters and removes
// network ports.
#include "common/serial/CSP_Support.h"
#include "common/serial/NetworkPorts.h"
#include "common/serial/PortMap.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace velmora::serial;

constexpr const char* Usage =
    "Usage: velmora-list-ports [--list]\n"
    "       velmora-list-ports --add COMn rfc2217://HOST:PORT | tcp://HOST:PORT\n"
    "       velmora-list-ports --remove COMn\n";

int List()
{
    // The sink prints the no-ports message on stderr, so it can appear alongside the stdout
    // listing below.
    CSP_Support ports([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    ports.ListInstalledPorts();
    // The folder is derived from the environment again, the same way the default PortMap inside
    // CSP_Support derives it.
    std::printf("Port map: %s\n", PortMapPaths::FromEnvironment().mapFolder.c_str());
    int count = 0;
    for (int n = 1; n <= MaxPorts; ++n) {
        if (ports.Installed[n - 1]) {
            std::printf("COM%-4d %s\n", n, ports.PortNames[n - 1].c_str());
            ++count;
        }
    }
    // Also reached after a failed scan, since Scan zeroes Installed first; List still exits with
    // 0.
    if (!count)
        std::printf("No COM port is installed.\n");
    return 0;
}

int Report(const MapChange& change)
{
    std::fprintf(change.ok ? stdout : stderr, "%s\n", change.message.c_str());
    // Exit status 1 on any failed add or remove, 0 on success.
    return change.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "--list") == 0))
        return List();
    if (argc == 4 && std::strcmp(argv[1], "--add") == 0)
        return Report(AddNetworkPort(PortMap(), argv[2], argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--remove") == 0)
        return Report(RemovePort(PortMap(), argv[2]));
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Any other argument count or option, including --add without an address, gets the usage on
    // stderr and status 2.
    std::fputs(Usage, stderr);
    return 2;
}
