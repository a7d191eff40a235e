// velmora-list-ports on a private port map: --add and --remove of network
// ports with their checks and messages, --list with local ports beside them.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using velmora::testing::PtyPair;
using velmora::testing::TestPortMap;
namespace fs = std::filesystem;

namespace {

// Result of one run of the tool: the exit code, or -1 when the child did not exit normally, plus
// its full stdout and stderr.
struct Outcome {
    int exit = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or a read error, then closes the descriptor it was given. If open failed
// and returned -1, read fails at once and the result is empty.
std::string Slurp(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

Outcome ListPorts(const std::vector<std::string>& arguments)
{
    // Both outputs go to files, so neither pipe can fill while the other waits.
    velmora::testing::TempDir dir;
    const std::string outPath = dir.Path() + "/out", errPath = dir.Path() + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // argv[0] is the program path, then the test's arguments, then a null terminator as execv
        // requires. If exec fails, the child exits with 127.
        std::vector<char*> argv { const_cast<char*>(LIST_PORTS) };
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LIST_PORTS, argv.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    // The parent waits for the child to exit before reading, so both output files are complete.
    waitpid(pid, &status, 0);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(open(outPath.c_str(), O_RDONLY));
    run.err = Slurp(open(errPath.c_str(), O_RDONLY));
    return run;
}

std::string Target(const TestPortMap& map, int n)
{
    std::error_code ec;
    // The error_code keeps a missing link from throwing and yields an empty string. The test uses
    // that empty string to mean the entry is gone.
    return fs::read_symlink(fs::path(map.MapFolder()) / ("com" + std::to_string(n)), ec).string();
}

TEST(ListPortsCommand, AddListAndRemoveANetworkPort)
{
    TestPortMap map;
    PtyPair local;
    map.Link(3, local.SlavePath());

    // The lowercase name com12 is accepted and reported back as COM12.
    Outcome add = ListPorts({ "--add", "com12", "rfc2217://bench-pi:2217" });
    EXPECT_EQ(add.exit, 0) << add.err;
    EXPECT_EQ(add.out, "COM12 added: rfc2217://bench-pi:2217\n");
    EXPECT_EQ(Target(map, 12), "rfc2217://bench-pi:2217");

    Outcome list = ListPorts({ "--list" });
    EXPECT_EQ(list.exit, 0);
    // The listing is a header line, then one line per entry in numeric order. Names are padded to
    // eight columns: "COM3" gets four spaces and "COM12" gets three.
    EXPECT_EQ(list.out, "Port map: " + map.MapFolder() + "\nCOM3    " + local.SlavePath() + "\nCOM12   rfc2217://bench-pi:2217\n");
    EXPECT_EQ(ListPorts({}).out, list.out) << "without options it lists";

    // A number that names something already is never overwritten.
    Outcome again = ListPorts({ "--add", "COM12", "tcp://other:4000" });
    // Exit 1 means the tool refused arguments that were well formed. Exit 2 is kept for usage
    // errors.
    EXPECT_EQ(again.exit, 1);
    EXPECT_EQ(again.err, "COM12 is taken already (rfc2217://bench-pi:2217).\n");
    Outcome overLocal = ListPorts({ "--add", "COM3", "tcp://other:4000" });
    EXPECT_EQ(overLocal.err, "COM3 is taken already (" + local.SlavePath() + ").\n");
    EXPECT_EQ(Target(map, 12), "rfc2217://bench-pi:2217");
    EXPECT_EQ(Target(map, 3), local.SlavePath());

    Outcome remove = ListPorts({ "--remove", "COM12" });
    EXPECT_EQ(remove.exit, 0);
    EXPECT_EQ(remove.out, "COM12 removed.\n");
    EXPECT_EQ(Target(map, 12), "");
    // Removing an entry twice fails, and the listing afterwards shows only the local port.
    Outcome removeAgain = ListPorts({ "--remove", "COM12" });
    EXPECT_EQ(removeAgain.exit, 1);
    EXPECT_EQ(removeAgain.err, "COM12 is not in the port map.\n");
    EXPECT_EQ(ListPorts({ "--list" }).out, "Port map: " + map.MapFolder() + "\nCOM3    " + local.SlavePath() + "\n");
}

// One refused run. For exit 2 (usage) stderr is checked only by its prefix, so err is left empty.
struct Refusal {
    std::vector<std::string> arguments;
    int exit;
    std::string err;
};

class ListPortsRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ListPortsRefuses, WithAClearMessageAndNoEntry)
{
    TestPortMap map;
    const Refusal& r = GetParam();
    Outcome run = ListPorts(r.arguments);
    EXPECT_EQ(run.exit, r.exit);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 returns 0 only when err starts with the usage text.
    if (r.exit == 2)
        EXPECT_EQ(run.err.rfind("Usage: velmora-list-ports", 0), 0u) << run.err;
    else
        EXPECT_EQ(run.err, r.err);
    std::error_code ec;
    // A map folder that is empty or was never created both count as no entry made. The error_code
    // keeps is_empty from throwing on a missing folder.
    EXPECT_TRUE(fs::is_empty(map.MapFolder(), ec) || !fs::exists(map.MapFolder())) << "nothing was entered";
}

// The cases cover port names outside COM1 to COM200, a leading zero, and a non-COM name. They also
// cover schemes other than rfc2217 and tcp, a missing port, port 70000, and an empty host. The
// last ones are a missing argument and an unknown option, which end in usage errors.
INSTANTIATE_TEST_SUITE_P(Arguments, ListPortsRefuses, ::testing::Values(
    Refusal { { "--add", "COM0", "tcp://a:1" }, 1, "Not a port name: \"COM0\" (COM1 to COM200).\n" },
    Refusal { { "--add", "COM201", "tcp://a:1" }, 1, "Not a port name: \"COM201\" (COM1 to COM200).\n" },
    Refusal { { "--add", "ttyS0", "tcp://a:1" }, 1, "Not a port name: \"ttyS0\" (COM1 to COM200).\n" },
    Refusal { { "--add", "COM012", "tcp://a:1" }, 1, "Not a port name: \"COM012\" (COM1 to COM200).\n" },
    Refusal { { "--add", "COM12", "/dev/ttyUSB0" }, 1,
              "Not a network port address: \"/dev/ttyUSB0\" (rfc2217://HOST:PORT or tcp://HOST:PORT).\n" },
    Refusal { { "--add", "COM12", "telnet://a:23" }, 1,
              "Not a network port address: \"telnet://a:23\" (rfc2217://HOST:PORT or tcp://HOST:PORT).\n" },
    Refusal { { "--add", "COM12", "rfc2217://bench-pi" }, 1,
              "Not a complete network port address: \"rfc2217://bench-pi\" (a host, then a port from 1 to 65535).\n" },
    Refusal { { "--add", "COM12", "tcp://bench-pi:70000" }, 1,
              "Not a complete network port address: \"tcp://bench-pi:70000\" (a host, then a port from 1 to 65535).\n" },
    Refusal { { "--add", "COM12", "rfc2217://:2217" }, 1,
              "Not a complete network port address: \"rfc2217://:2217\" (a host, then a port from 1 to 65535).\n" },
    Refusal { { "--remove", "COM300" }, 1, "Not a port name: \"COM300\" (COM1 to COM200).\n" },
    Refusal { { "--add", "COM12" }, 2, "" },
    Refusal { { "--remove" }, 2, "" },
    Refusal { { "--frobnicate" }, 2, "" }));

} // namespace
