/*
 * Checks how port numbers are found and listed. FakeMachine builds a folder tree in a temporary
 * directory and points the map, sysfs and dev environment variables at it. The tests then add
 * symlinks to the map folder, or tty entries that discovery should number. A CSP_Support listing
 * reports which numbers are installed and which device path each one names, and PortMap links,
 * unlinks and resolves single entries. Numbers are 1-based, while the Installed and PortNames
 * arrays are 0-based, so port 12 is at index 11.
 */
#include "common/serial/CSP_Support.h"
#include "common/serial/PortMap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velmora::serial;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// A fake sysfs tree and /dev folder.
class FakeMachine {
public:
    // Members are built in declaration order, so root exists before the three ScopedEnv members
    // ask it for paths. The map folder is left uncreated so that a test can check what happens
    // when it is missing.
    FakeMachine()
        : mapEnv("VELMORA_SERIAL_MAP", root.File("map")), sysEnv("VELMORA_SERIAL_SYSFS", root.File("sys")),
          devEnv("VELMORA_SERIAL_DEV", root.File("dev"))
    {
        fs::create_directories(root.File("sys"));
        fs::create_directories(root.File("dev/serial/by-id"));
    }

    // A tty with a device behind it; `type` is written when not empty.
    void AddTty(const std::string& name, const std::string& type = "", const std::string& byId = "")
    {
        // The sysfs entry gets a device subfolder; a tty without one is built by AddVirtualTty
        // instead.
        fs::path sys = fs::path(root.File("sys")) / name;
        fs::create_directories(sys / "device");
        if (!type.empty())
            std::ofstream(sys / "type") << type << "\n";
        // The device node is an empty regular file, enough for a presence check.
        std::ofstream(root.File("dev/" + name)) << "";
        // The link is relative: from dev/serial/by-id, "../../ttyUSB0" resolves to dev/ttyUSB0.
        if (!byId.empty())
            fs::create_symlink("../../" + name, root.File("dev/serial/by-id/" + byId));
    }
    void AddVirtualTty(const std::string& name) { fs::create_directories(fs::path(root.File("sys")) / name); }
    void Unplug(const std::string& name)
    {
        fs::remove_all(fs::path(root.File("sys")) / name);
        fs::remove(root.File("dev/" + name));
    }

    std::string Map() const { return root.File("map"); }
    std::string Dev(const std::string& name) const { return root.File("dev/" + name); }

    TempDir root;
    ScopedEnv mapEnv, sysEnv, devEnv;
};

struct Listing {
    CSP_Support ports;
    std::vector<std::string> messages;
    // Listing runs once at construction, and every message the listing reports is collected for
    // the test to inspect.
    Listing() : ports([this](const std::string& m) { messages.push_back(m); }) { ports.ListInstalledPorts(); }
    std::vector<int> Installed() const
    {
        // Turns the 0-based flags into 1-based port numbers; for example, a flag at index 4 gives
        // 5.
        std::vector<int> n;
        for (int i = 0; i < MaxPorts; ++i)
            if (ports.Installed[i])
                n.push_back(i + 1);
        return n;
    }
};

} // namespace

TEST(PortName, ParsedLikeComPercentD)
{
    // Accepted names are COM1 to COM200 with the prefix in any letter case. A leading zero, a
    // sign, trailing text or a number out of range all give 0.
    struct { const char* name; int port; } cases[] = {
        { "COM1", 1 }, { "com5", 5 }, { "Com12", 12 }, { "COM200", 200 },
        { "COM0", 0 }, { "COM201", 0 }, { "CNCA0", 0 }, { "COM", 0 }, { "COM05", 0 },
        { "COM1x", 0 }, { "COM-1", 0 }, { "xCOM1", 0 }, { "COM1000", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::ParsePortName(c.name), c.port) << c.name;
}

TEST(InstalledPorts, MapEntriesGiveFlagsAndDevicePaths)
{
    FakeMachine m;
    PortMap map;
    // Link succeeds before its target file exists. It also creates the map folder, which the
    // symlinks made directly below depend on.
    ASSERT_TRUE(map.Link(1, m.Dev("ttyS0x")));
    std::ofstream(m.Dev("ttyS0x")) << "";
    std::ofstream(m.Dev("ttyVCP0")) << "";
    fs::create_symlink(m.Dev("ttyVCP0"), fs::path(m.Map()) / "COM12");
    std::ofstream(m.Dev("five")) << "";
    fs::create_symlink(m.Dev("five"), fs::path(m.Map()) / "com5");
    // These names parse to 0, so they are skipped without producing a message.
    for (const char* ignored : { "COM0", "COM201", "CNCA0" })
        fs::create_symlink(m.Dev("five"), fs::path(m.Map()) / ignored);

    Listing l;
    EXPECT_EQ(l.Installed(), (std::vector<int> { 1, 5, 12 }));
    EXPECT_EQ(l.ports.PortNames[0], m.Dev("ttyS0x"));
    EXPECT_EQ(l.ports.PortNames[11], m.Dev("ttyVCP0"));
    EXPECT_TRUE(l.messages.empty());
    EXPECT_EQ(map.DevicePath(12), m.Dev("ttyVCP0"));
    EXPECT_EQ(map.DevicePath(2), "");
}

TEST(InstalledPorts, LaterEntryForTheSamePortWins)
{
    FakeMachine m;
    std::ofstream(m.Dev("a")) << "";
    std::ofstream(m.Dev("b")) << "";
    fs::create_directories(m.Map());
    fs::create_symlink(m.Dev("a"), fs::path(m.Map()) / "COM7");
    // Both names parse to port 7, and the later entry, b, is the one listed.
    fs::create_symlink(m.Dev("b"), fs::path(m.Map()) / "com7");
    Listing l;
    EXPECT_EQ(l.Installed(), std::vector<int> { 7 });
    EXPECT_EQ(l.ports.PortNames[6], m.Dev("b"));
}

TEST(InstalledPorts, PresentEntryWinsOverAMissingOneForTheSamePort)
{
    // The port listed as installed is the one opening reaches, whichever
    // of the two entries comes later.
    FakeMachine m;
    std::ofstream(m.Dev("here")) << "";
    fs::create_directories(m.Map());
    fs::create_symlink(m.Dev("here"), fs::path(m.Map()) / "COM1");
    // For COM1 and com1, the present target wins even though it comes first. For COM4 and com4, it
    // wins when it comes second.
    fs::create_symlink(m.Dev("gone"), fs::path(m.Map()) / "com1");
    fs::create_symlink(m.Dev("gone"), fs::path(m.Map()) / "COM4");
    fs::create_symlink(m.Dev("here"), fs::path(m.Map()) / "com4");
    Listing l;
    EXPECT_EQ(l.Installed(), (std::vector<int> { 1, 4 }));
    PortMap map;
    EXPECT_EQ(l.ports.PortNames[0], m.Dev("here"));
    EXPECT_EQ(map.DevicePath(1), m.Dev("here"));
    EXPECT_EQ(map.DevicePath(4), m.Dev("here"));
    // With every entry missing, the later one still names the port.
    fs::create_symlink(m.Dev("lost"), fs::path(m.Map()) / "COM9");
    fs::create_symlink(m.Dev("gone"), fs::path(m.Map()) / "com9");
    EXPECT_EQ(map.DevicePath(9), m.Dev("gone"));
}

TEST(InstalledPorts, RemovedPortIsClearedOnTheNextCall)
{
    FakeMachine m;
    CSP_Support ports;
    PortMap map;
    std::ofstream(m.Dev("x")) << "";
    std::ofstream(m.Dev("y")) << "";
    map.Link(2, m.Dev("x"));
    map.Link(3, m.Dev("y"));
    ports.ListInstalledPorts();
    EXPECT_EQ(ports.Installed[1] + ports.Installed[2], 2);
    map.Unlink(2);
    // Port 2 goes because its entry is removed. Port 3 goes because its target vanished while its
    // entry stayed.
    fs::remove(m.Dev("y"));  // device gone, entry stays
    ports.ListInstalledPorts();
    EXPECT_EQ(ports.Installed[1], 0);
    EXPECT_EQ(ports.Installed[2], 0);
}

TEST(InstalledPorts, NothingInstalledReportsOncePerCall)
{
    FakeMachine m;  // no map folder, no device
    std::vector<std::string> messages;
    CSP_Support ports([&](const std::string& s) { messages.push_back(s); });
    ports.ListInstalledPorts();
    ports.ListInstalledPorts();
    ASSERT_EQ(messages.size(), 2u);
    // The default wording ends in trailing spaces. The setup constructor below replaces it through
    // its second argument.
    EXPECT_EQ(messages[0], "There are no serial ports installed on this computer.     ");
    for (int i : ports.Installed)
        EXPECT_EQ(i, 0);

    // the setup utility's wording
    std::vector<std::string> plain;
    CSP_Support setup([&](const std::string& s) { plain.push_back(s); }, "There are no serial ports installed on this computer.");
    setup.ListInstalledPorts();
    EXPECT_EQ(plain, std::vector<std::string> { "There are no serial ports installed on this computer." });
}

TEST(InstalledPorts, EmptyMapFolderGivesNoPortsAndNoMessage)
{
    FakeMachine m;
    // Unlike a missing folder, an empty one produces no message.
    fs::create_directories(m.Map());
    Listing l;
    EXPECT_TRUE(l.Installed().empty());
    EXPECT_TRUE(l.messages.empty());
}

TEST(Discovery, NewDevicesGetLowestFreeNumbersAndKeepThem)
{
    FakeMachine m;
    m.AddTty("ttyS0", "4");            // a real UART
    m.AddTty("ttyS1", "0");            // no UART behind it
    m.AddVirtualTty("tty1");           // no device
    m.AddTty("ttyUSB0", "", "usb-Maker_Cable_123-if00-port0");
    PortMap map;
    // COM1 is held by this entry, so ttyS0 becomes 2 and the USB adapter becomes 3. ttyS1 with
    // type 0 and tty1 with no device are skipped.
    map.Link(1, "/nonexistent/adapter");  // an unplugged adapter keeps COM1

    Listing first;
    EXPECT_EQ(first.Installed(), (std::vector<int> { 2, 3 }));
    EXPECT_EQ(first.ports.PortNames[1], m.Dev("ttyS0"));
    EXPECT_EQ(first.ports.PortNames[2], m.root.File("dev/serial/by-id/usb-Maker_Cable_123-if00-port0"));
    EXPECT_TRUE(first.messages.empty());

    // Replugged as ttyUSB1: same by-id name, same number.
    m.Unplug("ttyUSB0");
    fs::remove(m.root.File("dev/serial/by-id/usb-Maker_Cable_123-if00-port0"));
    Listing unplugged;
    EXPECT_EQ(unplugged.Installed(), std::vector<int> { 2 });
    m.AddTty("ttyUSB1", "", "usb-Maker_Cable_123-if00-port0");
    m.AddTty("ttyACM0");
    // The adapter keeps 3 through its by-id name, so the new ttyACM0 takes the next free number,
    // 4.
    Listing replugged;
    EXPECT_EQ(replugged.Installed(), (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ(replugged.ports.PortNames[3], m.Dev("ttyACM0"));
}
