#include "common/serial/PortMap.h"

#include "common/files/SafeFile.h"

#include "common/serial/net/NetUrl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace velmora::serial {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

struct MapEntry {
    int port;
    fs::path path;
};

// The COMn entries of the map folder, in name order (a later entry for the
// same port wins over an earlier one).
std::vector<MapEntry> ReadEntries(const fs::path& folder)
{
    std::vector<MapEntry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (int n = PortMap::ParsePortName(it->path().filename().string()))
            entries.push_back({ n, it->path() });
    }
    std::sort(entries.begin(), entries.end(), [](const MapEntry& a, const MapEntry& b) { return a.path.filename() < b.path.filename(); });
    return entries;
}

std::string LinkTarget(const fs::path& entry)
{
    std::error_code ec;
    fs::path target = fs::read_symlink(entry, ec);
    if (ec)
        return entry.string();
    if (net::IsNetworkUrl(target.string()))
        return target.string();  // a network port: the address as it stands
    if (target.is_relative())
        target = entry.parent_path() / target;
    return target.lexically_normal().string();
}

// An entry whose device is there; a network port always is (whether its
// server answers is learnt when it is opened).
bool Present(const fs::path& entry)
{
    std::error_code ec;
    return fs::exists(entry, ec) || net::IsNetworkUrl(fs::read_symlink(entry, ec).string());
}

std::string Canonical(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.string() : c.string();
}

// The first line of a small sysfs attribute; a FIFO or device planted in
// its place is not waited on, and nothing past a short line is read.
std::string ReadTrimmed(const fs::path& file)
{
    std::string s = files::ReadFile(file.string(), 64).bytes;
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

struct FoundDevice {
    std::string devPath;   // /dev/ttyUSB0
    std::string stableName; // /dev/serial/by-id/... or empty
};

std::vector<FoundDevice> FindDevices(const PortMapPaths& paths)
{
    std::vector<FoundDevice> found;
    std::error_code ec;
    // by-id links, resolved once
    std::map<std::string, std::string> byId;
    for (fs::directory_iterator it(paths.byIdDir, ec), end; !ec && it != end; it.increment(ec))
        byId.emplace(Canonical(LinkTarget(it->path())), it->path().string());

    std::vector<std::string> names;
    for (fs::directory_iterator it(paths.sysClassTty, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        fs::path sys = fs::path(paths.sysClassTty) / name;
        if (!fs::exists(sys / "device", ec))
            continue;  // virtual terminals, ptys
        // Serial-core ports without a UART behind them report type 0.
        if (fs::exists(sys / "type", ec) && ReadTrimmed(sys / "type") == "0")
            continue;
        FoundDevice d;
        d.devPath = (fs::path(paths.devDir) / name).string();
        auto id = byId.find(Canonical(d.devPath));
        if (id != byId.end())
            d.stableName = id->second;
        found.push_back(d);
    }
    return found;
}

} // namespace

PortMapPaths PortMapPaths::FromEnvironment()
{
    PortMapPaths p;
    p.mapFolder = Env("VELMORA_SERIAL_MAP");
    if (p.mapFolder.empty()) {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty())
            config = Env("HOME") + "/.config";
        p.mapFolder = config + "/Velmora Systems/serial-ports";
    }
    p.sysClassTty = Env("VELMORA_SERIAL_SYSFS");
    if (p.sysClassTty.empty())
        p.sysClassTty = "/sys/class/tty";
    p.devDir = Env("VELMORA_SERIAL_DEV");
    if (p.devDir.empty())
        p.devDir = "/dev";
    p.byIdDir = p.devDir + "/serial/by-id";
    return p;
}

int PortMap::ParsePortName(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    if (name[3] == '0')
        return 0;  // "COM%d" never has a leading zero
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= MaxPorts ? n : 0;
}

std::string PortMap::DevicePath(int portNumber) const
{
    // As Scan lists it: among several entries for the number ("COM7" and
    // "com7"), a present device wins over a missing one, and a later entry
    // over an earlier one.
    std::string found;
    bool present = false;
    for (const auto& e : ReadEntries(paths_.mapFolder)) {
        if (e.port != portNumber)
            continue;
        const bool exists = Present(e.path);
        if (exists || !present) {
            found = LinkTarget(e.path);
            present = exists;
        }
    }
    return found;
}

bool PortMap::Discover() const
{
    std::error_code ec;
    bool haveFolder = fs::is_directory(paths_.mapFolder, ec);
    auto devices = FindDevices(paths_);
    if (devices.empty())
        return haveFolder;
    auto entries = ReadEntries(paths_.mapFolder);
    std::array<bool, MaxPorts + 1> used {};
    std::vector<std::string> targets;
    for (const auto& e : entries) {
        used[e.port] = true;
        targets.push_back(LinkTarget(e.path));
        targets.push_back(Canonical(targets.back()));
    }
    for (const auto& d : devices) {
        bool mapped = std::any_of(targets.begin(), targets.end(), [&](const std::string& t) {
            return t == d.devPath || (!d.stableName.empty() && t == d.stableName) || t == Canonical(d.devPath);
        });
        if (mapped)
            continue;
        int n = 1;
        while (n <= MaxPorts && used[n])
            ++n;
        if (n > MaxPorts)
            break;
        if (Link(n, d.stableName.empty() ? d.devPath : d.stableName)) {
            used[n] = true;
            targets.push_back(d.devPath);
        }
    }
    return true;
}

bool PortMap::Scan(std::array<int, MaxPorts>& installed, std::vector<std::string>& names) const
{
    installed.fill(0);
    names.resize(MaxPorts);
    if (!Discover())
        return false;
    for (const auto& e : ReadEntries(paths_.mapFolder)) {
        if (!Present(e.path))
            continue;  // an unplugged adapter keeps its entry but is not installed
        installed[e.port - 1] = 1;
        names[e.port - 1] = LinkTarget(e.path);
    }
    return true;
}

bool PortMap::Link(int portNumber, const std::string& devicePath) const
{
    std::error_code ec;
    fs::create_directories(paths_.mapFolder, ec);
    Unlink(portNumber);
    fs::create_symlink(devicePath, fs::path(paths_.mapFolder) / ("com" + std::to_string(portNumber)), ec);
    return !ec;
}

bool PortMap::Unlink(int portNumber) const
{
    bool removed = false;
    std::error_code ec;
    for (const auto& e : ReadEntries(paths_.mapFolder))
        if (e.port == portNumber)
            removed |= fs::remove(e.path, ec);
    return removed;
}

} // namespace velmora::serial
