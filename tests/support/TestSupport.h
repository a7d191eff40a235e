// Helpers shared by the tests: temporary folders, environment overrides,
// pseudo-terminals as the far end of a serial line, and a private port map.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velmora::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A raw pseudo-terminal. The engine opens SlavePath(); the test plays the
// device on the master. The slave fd stays open so the master does not see
// a hang-up between the engine's opens.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

    void Send(const std::string& bytes);
    void Send(const std::vector<unsigned char>& bytes);
    // Reads until `count` bytes arrived or `timeout` passed without progress.
    std::vector<unsigned char> Receive(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Everything that arrives until the line is quiet for `quiet`.
    std::vector<unsigned char> ReceiveUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    // Closes the master: the device "goes away".
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A private, empty port map and an empty sysfs tree, installed through the
// environment for the lifetime of the object.
class TestPortMap {
public:
    TestPortMap();
    const std::string& MapFolder() const { return map_.Path(); }
    const std::string& SysFolder() const { return sys_.Path(); }
    // Enters `devicePath` as COMn.
    void Link(int portNumber, const std::string& devicePath) const;
    void Unlink(int portNumber) const;

private:
    TempDir map_;
    TempDir sys_;
    ScopedEnv mapEnv_;
    ScopedEnv sysEnv_;
};

// While it lives, the current user may not open `device` (a pseudo-terminal
// slave the test owns): the device loses its permissions and, since root
// passes permission checks, a root process acts as "nobody" meanwhile.
// `readable` folders (the port map) are opened to everyone so the port can
// still be looked up.
class NoAccessScope {
public:
    NoAccessScope(const std::string& device, const std::vector<std::string>& readable);
    ~NoAccessScope();
    NoAccessScope(const NoAccessScope&) = delete;
    NoAccessScope& operator=(const NoAccessScope&) = delete;

private:
    std::string device_;
    unsigned deviceMode_ = 0;
    bool switchedUser_ = false;
};

std::string ToString(const std::vector<unsigned char>& bytes);

// A value of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"),
// 0 when missing.
long StatusKb(const char* key);

// A home and configuration folder of the test's own, and a port map: what
// a program the test starts reads and writes stays in them.
struct PrivateHome {
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.File("config")};
    ScopedEnv homeEnv{"HOME", home.Path()};
    TestPortMap map;
};

} // namespace velmora::testing
