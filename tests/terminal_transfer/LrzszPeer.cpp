/*
 * Runs the far end of the transfer tests. RelayedLine copies bytes between two pseudo-terminal
 * masters on its own thread, optionally throttled and with one byte damaged, and LrzszProgram
 * forks an lrzsz program onto the peer side's slave device. The constructor starts the relay
 * thread; the destructor stops it through an eventfd that the thread polls beside both masters and
 * while it waits to write. The thread reads the rate and damage settings on every chunk, and
 * DamageOnce writes plain fields, so it is called before traffic starts. LrzszProgram keeps the
 * child's pid, its exit status once reaped, and a per-run log file that takes the child's stderr
 * and is removed on destruction.
 */
#include "tests/terminal_transfer/LrzszPeer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::lorvex::transfer::testing {

RelayedLine::RelayedLine()
{
    // Non-blocking, so the thread can poll it. It becomes readable when the destructor writes to
    // it, and that tells the thread to stop.
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Non-blocking masters make read return at once when nothing is there, and make write return
    // short instead of stalling the relay.
    for (int fd : {terminal_.Master(), peer_.Master()})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

RelayedLine::~RelayedLine()
{
    const uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof one);
    thread_.join();
    close(stopFd_);
}

void RelayedLine::DamageOnce(Direction direction, size_t offset)
{
    damageDirection_ = direction;
    damageOffset_ = offset;
}

void RelayedLine::Run()
{
    for (;;) {
        pollfd fds[3] = {{terminal_.Master(), POLLIN, 0}, {peer_.Master(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is retried. The 1 s timeout bounds
        // each wait.
        if (poll(fds, 3, 1000) < 0)
            continue;
        if (fds[2].revents)
            return;
        // A side with nobody on it (HUP without data) is left alone.
        if ((fds[0].revents & POLLIN) && !Forward(terminal_.Master(), peer_.Master(), Direction::ToPeer))
            return;
        if ((fds[1].revents & POLLIN) && !Forward(peer_.Master(), terminal_.Master(), Direction::ToTerminal))
            return;
        // Nothing was read from either side, for example a hang-up with no data, which makes poll
        // return at once. The 5 ms sleep keeps the loop from spinning.
        if (!(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool RelayedLine::Forward(int from, int to, Direction direction)
{
    const int rate = rate_;
    unsigned char buffer[4096];
    // With a rate set, each read takes at most rate/50+1 bytes, about 20 ms worth. At 20000 B/s
    // that is 401 bytes, followed by a sleep of 401·1000000/20000 = 20050 µs.
    const size_t want = rate > 0 ? std::min<size_t>(sizeof buffer, static_cast<size_t>(rate / 50 + 1)) : sizeof buffer;
    const ssize_t n = read(from, buffer, want);
    // A read of nothing (EAGAIN) or an error is not fatal. Only the stop signal ends the relay.
    if (n <= 0)
        return true;
    // relayed_[1] counts bytes sent toward the peer and relayed_[0] bytes sent toward the
    // terminal, so each direction's offset is counted separately.
    size_t& count = relayed_[direction == Direction::ToPeer ? 1 : 0];
    // The target offset falls inside this chunk. For example, with count 4800, n 401 and offset
    // 5000, the byte flipped is buffer[200]. damaged_ makes this happen once.
    if (damageDirection_ == direction && !damaged_ && damageOffset_ >= count && damageOffset_ < count + static_cast<size_t>(n)) {
        buffer[damageOffset_ - count] ^= 0x10;
        damaged_ = true;
    }
    count += static_cast<size_t>(n);
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += w;
            continue;
        }
        // The other side is not reading: wait for room, or for the stop.
        pollfd fds[2] = {{to, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
        // Waits up to 200 ms for the far side to make room, then retries the rest of the chunk. A
        // stop signal during the wait ends the relay.
        poll(fds, 2, 200);
        if (fds[1].revents)
            return false;
    }
    if (rate > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(n) * 1000000 / rate));
    return true;
}

// Only /usr/bin is looked at, and only for execute permission. The same directory is where the
// constructor runs the program from.
bool LrzszProgram::Available(const std::string& program)
{
    return access(("/usr/bin/" + program).c_str(), X_OK) == 0;
}

LrzszProgram::LrzszProgram(const std::vector<std::string>& command, const std::string& device, const std::string& folder)
{
    // The counter is shared by every instance, so two runs in one process never share a log name.
    static std::atomic<int> runs{0};
    log_ = std::string(P_tmpdir) + "/lrzsz-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".log";
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // In the child: a new session with no controlling terminal. The device is opened with
        // O_NOCTTY so it does not become one.
        setsid();
        const int line = open(device.c_str(), O_RDWR | O_NOCTTY);
        const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 126 marks a device that would not open or a folder that could not be entered,
        // before anything is exec'd.
        if (line < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        // The peer device serves as both stdin and stdout. stderr goes to the log only when the
        // log opened.
        dup2(line, 0);
        dup2(line, 1);
        if (log >= 0)
            dup2(log, 2);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // argv[0] is the bare command name, while the path adds /usr/bin. Code 127 is left only
        // when execv fails.
        execv(("/usr/bin/" + command.front()).c_str(), argv.data());
        _exit(127);
    }
}

LrzszProgram::~LrzszProgram()
{
    // Only a child that has not been reaped yet is killed and waited for, so a finished run is
    // never signalled.
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
}

std::optional<int> LrzszProgram::Wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A normal exit keeps its code; death by a signal becomes 128 plus the signal number,
            // so SIGKILL gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // The deadline is checked after waitpid, so even a timeout of 0 looks once for a finished
        // child.
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::string LrzszProgram::Log() const
{
    // A missing or unreadable log gives an empty string.
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace velmora::lorvex::transfer::testing
