// Feeds arbitrary names to the serial port map: as strings to the COM-name
// parser (compared with the rule: "COM" in any letter case and a number 1 to
// 200 without a leading zero), and as entries of a real map folder, each a
// symbolic link to an arbitrary target. What the scan lists as installed
// must be what a port opens: an entry that parses to its number and names a
// present device, the same one the lookup by number gives.
#include "common/serial/PortMap.h"
#include "common/serial/net/NetUrl.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using velmora::serial::MaxPorts;
using velmora::serial::PortMap;
using velmora::serial::PortMapPaths;
namespace fs = std::filesystem;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int ExpectedPort(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (size_t i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "com"[i])
            return 0;
    const std::string digits = name.substr(3);
    if (digits[0] < '1' || digits[0] > '9' || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int n = std::stoi(digits);
    return n <= MaxPorts ? n : 0;
}

PortMapPaths paths;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const fs::path top = fs::temp_directory_path() / ("fuzz-port-map-" + std::to_string(::getpid()));
    paths.mapFolder = (top / "map").string();
    paths.sysClassTty = (top / "sys").string();  // no serial devices
    paths.devDir = (top / "dev").string();
    paths.byIdDir = (top / "dev/serial/by-id").string();
    fs::create_directories(paths.sysClassTty);
    fs::create_directories(top / "present");
    for (char digit = '0'; digit <= '9'; ++digit)
        std::ofstream((top / "present" / std::string(1, digit)).string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pieces separated by NUL bytes: entry name, link target, entry name...
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    for (const std::string& piece : pieces)
        Check(PortMap::ParsePortName(piece) == ExpectedPort(piece));

    std::error_code ec;
    fs::remove_all(paths.mapFolder, ec);
    fs::create_directories(paths.mapFolder, ec);
    const fs::path present = fs::path(paths.mapFolder).parent_path() / "present";
    for (size_t i = 0; i + 1 < pieces.size() && i < 16; i += 2) {
        const std::string& name = pieces[i];
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.size() > 255)
            continue;
        // A single digit names one of the present devices; other texts are
        // taken as they are (relative ones from the map folder), and mostly
        // name nothing.
        std::string target = pieces[i + 1];
        if (target.size() == 1 && std::isdigit(static_cast<unsigned char>(target[0])))
            target = (present / target).string();
        fs::create_symlink(target, fs::path(paths.mapFolder) / name, ec);
    }

    PortMap map(paths);
    std::array<int, MaxPorts> installed{};
    std::vector<std::string> names;
    Check(map.Scan(installed, names));
    Check(names.size() == static_cast<size_t>(MaxPorts));
    for (int n = 1; n <= MaxPorts; ++n) {
        const std::string device = map.DevicePath(n);
        if (installed[static_cast<size_t>(n - 1)] == 1) {
            Check(!names[static_cast<size_t>(n - 1)].empty());
            // What the list shows is what opening the port reaches.
            Check(device == names[static_cast<size_t>(n - 1)]);
            // A device node that is there, or a serial server's address.
            Check(fs::exists(device, ec) || velmora::serial::net::IsNetworkUrl(device));
        } else {
            Check(names[static_cast<size_t>(n - 1)].empty());
        }
    }
    return 0;
}
