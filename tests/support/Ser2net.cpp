/*
 * Runs ser2net, or pyserial's example RFC 2217 server, as a child process on a free loopback port.
 * StartServer forks, execs and polls Listening until the port appears in /proc/net/tcp; StopServer
 * sends SIGTERM and reaps the child. Ser2netServer keeps its YAML configuration, log and pid file
 * in its TempDir, so Stop and Start can be repeated on the same port.
 */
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
#include <vector>

namespace velmora::testing {

namespace {

// Starts `argv` with its output going to `logFile` and none of the test's
// descriptors (a pseudo-terminal's master above all: closing it must hang
// the line up), and waits until it listens on `port`.
pid_t StartServer(const std::vector<std::string>& argv, const std::string& logFile, int port)
{
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid == 0) {
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        // Descriptors 0 to 2 stay open; from 3 up, including the log's own descriptor, everything
        // is closed after the dup2 calls, so output still reaches the file.
        close_range(3, ~0U, 0);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // This is reached only when execv fails; _exit skips the atexit handlers and stdio buffers
        // that fork copied, and 127 marks the failure.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Listening(port)) {
        int status = 0;
        // A child that has already exited, for instance after a failed exec, is reaped here and
        // reported as -1 without waiting the full 10 s.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
}

void StopServer(pid_t& pid)
{
    // A pid of 0 or less means nothing is running, so Stop may be called twice; pid is set to -1
    // once the child is reaped.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    pid = -1;
}

std::string ReadLog(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
    // is then closed, so the number is only known to be free at that moment.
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
    char loopback[32], any[32];
    // /proc/net/tcp writes the local port as four uppercase hex digits, so port 8080 appears as
    // ":1F90".
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", port);
    std::snprintf(any, sizeof any, "00000000:%04X", port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // header
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // Only the local-address and state columns matter; state "0A" is the listening state, so
        // established connections on the port do not count.
        if ((local == loopback || local == any) && state == "0A")
            return true;
    }
    return false;
}

Ser2netServer::Ser2netServer(const std::string& device, Protocol protocol, bool tuned)
    : device_(device), protocol_(protocol), tuned_(tuned)
{
    // The port is chosen once, so a later Stop and Start serve the same URL.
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
    return ReadLog(dir_.File("ser2net.log"));
}

void Ser2netServer::Start()
{
    const std::string program = FindSer2net();
    {
        // The inner block closes the stream, which flushes the configuration before ser2net reads
        // it.
        std::ofstream config(dir_.File("ser2net.yaml"));
        config << "%YAML 1.1\n---\n"
               << "connection: &port\n"
               << "    accepter: " << (protocol_ == Protocol::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1," << port_ << "\n"
               << "    connector: serialdev," << device_ << ",9600n81,local\n"
               << "    options:\n"
               << "      kickolduser: false\n";
        if (tuned_)
            config << "      chardelay: false\n"
                   << "      net-to-dev-bufsize: 4096\n"
                   << "      dev-to-net-bufsize: 4096\n";
    }
    const std::string configFile = dir_.File("ser2net.yaml");
    pid_ = StartServer({ program, "-n", "-d", "-c", configFile, "-P", dir_.File("ser2net.pid") }, dir_.File("ser2net.log"), port_);
    // The server's log is put into the exception text, so a failed start shows ser2net's own
    // messages.
    if (pid_ < 0)
        throw std::runtime_error("ser2net did not listen on port " + std::to_string(port_) + " within 10 s: " + Log());
}

void Ser2netServer::Stop()
{
    StopServer(pid_);
}

PyserialRfc2217Server::PyserialRfc2217Server()
{
    const std::string python = "/usr/bin/python3";
    const std::string script = "/usr/share/doc/python3-serial/examples/rfc2217_server.py";
    // Both paths are checked before forking, so a missing package gives this message instead of a
    // child that exits with 127.
    if (access(python.c_str(), X_OK) != 0 || access(script.c_str(), R_OK) != 0)
        throw std::runtime_error("pyserial's RFC 2217 server not found: install the Debian package python3-serial");
    port_ = FreeLoopbackPort();
    pid_ = StartServer({ python, script, "-p", std::to_string(port_), "loop://" }, dir_.File("server.log"), port_);
    if (pid_ < 0)
        throw std::runtime_error("pyserial's RFC 2217 server did not listen within 10 s: " + Log());
}

PyserialRfc2217Server::~PyserialRfc2217Server()
{
    StopServer(pid_);
}

std::string PyserialRfc2217Server::Log() const
{
    return ReadLog(dir_.File("server.log"));
}

} // namespace velmora::testing
