// The serial port map: which COM numbers exist and which device each names.
// A map folder holds entries "comN" that are symbolic links to device nodes.
// Serial devices found in sysfs that have no entry yet get the lowest free
// number and a persistent link (through /dev/serial/by-id when possible), so
// an adapter keeps its number.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace velmora::serial {

inline constexpr int MaxPorts = 200;

struct PortMapPaths {
    std::string mapFolder;   // VELMORA_SERIAL_MAP, else $XDG_CONFIG_HOME/Velmora Systems/serial-ports
    std::string sysClassTty; // VELMORA_SERIAL_SYSFS, else /sys/class/tty
    std::string devDir;      // /dev
    std::string byIdDir;     // /dev/serial/by-id

    static PortMapPaths FromEnvironment();
};

class PortMap {
public:
    PortMap() : paths_(PortMapPaths::FromEnvironment()) {}
    explicit PortMap(PortMapPaths paths) : paths_(std::move(paths)) {}

    const PortMapPaths& Paths() const { return paths_; }

    // The device path behind COMn, or empty when COMn is not in the map.
    std::string DevicePath(int portNumber) const;

    // Adds links for serial devices that have none yet. Returns false when
    // there is neither a map folder nor any serial device (nothing installed).
    bool Discover() const;

    // Fills installed[n-1] / names[n-1] for every COMn in the map whose
    // device is present. Returns false when the map cannot be read (no map
    // folder and no device): the "nothing ever installed" case.
    bool Scan(std::array<int, MaxPorts>& installed, std::vector<std::string>& names) const;

    // Enters `devicePath` under COMn (replacing any entry for n).
    bool Link(int portNumber, const std::string& devicePath) const;
    bool Unlink(int portNumber) const;

    // "COM%d" matched without regard to case, n in 1..200; 0 otherwise.
    static int ParsePortName(const std::string& name);

private:
    PortMapPaths paths_;
};

} // namespace velmora::serial
