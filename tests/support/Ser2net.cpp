#include "tests/support/Ser2net.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora::testing {

namespace {

std::string FindSer2net()
{
    for (const char* path : { "/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net" })
        if (access(path, X_OK) == 0)
            return path;
    throw std::runtime_error("ser2net not found: install the Debian package ser2net (scripts/packages.txt lists it)");
}

} // namespace

int FreeLoopbackPort()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error(std::string("no free loopback port: ") + strerror(errno));
    close(s);
    return ntohs(a.sin_port);
}

bool Listening(int port)
{
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // header
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

Ser2netServer::Ser2netServer(const std::string& device, Protocol protocol) : device_(device), protocol_(protocol)
{
    port_ = FreeLoopbackPort();
    Start();
}

Ser2netServer::~Ser2netServer()
{
    Stop();
}

std::string Ser2netServer::Url() const
{
    return (protocol_ == Protocol::Rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port_);
}

std::string Ser2netServer::Log() const
{
    std::ifstream in(dir_.File("ser2net.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Ser2netServer::Start()
{
    const std::string program = FindSer2net();
    {
        std::ofstream config(dir_.File("ser2net.yaml"));
        config << "%YAML 1.1\n---\n"
               << "connection: &port\n"
               << "    accepter: " << (protocol_ == Protocol::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1," << port_ << "\n"
               << "    connector: serialdev," << device_ << ",9600n81,local\n"
               << "    options:\n"
               << "      kickolduser: false\n";
    }
    const std::string configFile = dir_.File("ser2net.yaml");
    const std::string pidFile = dir_.File("ser2net.pid");
    const std::string logFile = dir_.File("ser2net.log");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid_ == 0) {
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        // The test's own descriptors (a pseudo-terminal's master above all)
        // must not stay open in the server, or closing them would not hang
        // the line up.
        close_range(3, ~0U, 0);
        execl(program.c_str(), program.c_str(), "-n", "-d", "-c", configFile.c_str(), "-P", pidFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Listening(port_)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("ser2net exited before it listened: " + Log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            throw std::runtime_error("ser2net did not listen on port " + std::to_string(port_) + " within 10 s: " + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Ser2netServer::Stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
}

} // namespace velmora::testing
