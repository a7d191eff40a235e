// Files survive a crash: a writer killed (SIGKILL) at a random moment while
// it saves a terminal configuration or a setup file over and over leaves the
// old file intact or the new one complete, never a torn one. A writer that
// rewrites the file in place shows that the check catches torn files.
#include "tests/reliability/SaveVersions.h"

#include "tests/support/TestSupport.h"
#include "terminal/core/CLorvexDoc.h"
#include "wedge_setup/core/SetupFile.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace velmora::reliability;
using velmora::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// How many times each writer is killed; RELIABILITY_KILLS changes it.
int Kills(int standard)
{
    const char* text = std::getenv("RELIABILITY_KILLS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : standard;
}

// The seed of the random kill times: RELIABILITY_SEED replays a run (each
// test prints the seed it used), otherwise a fresh one.
uint32_t KillSeed()
{
    const char* text = std::getenv("RELIABILITY_SEED");
    if (text && *text) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (end && *end == '\0' && value <= UINT32_MAX)
            return static_cast<uint32_t>(value);
        ADD_FAILURE() << "RELIABILITY_SEED is not a number from 0 to 4294967295: " << text;
    }
    return std::random_device{}();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the writer, waits until it says it is saving, lets it save for
// `delay`, and kills it. False when it never got going. `phase` is the file
// whose first word the writer keeps at 1 while a save is under way.
bool RunAndKill(const char* kind, const std::string& path, const std::string& phase, std::chrono::microseconds delay)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = SAVE_LOOP;
    std::string kindText = kind;
    std::string pathText = path;
    std::string phaseText = phase;
    char* argv[] = {program.data(), kindText.data(), pathText.data(), phaseText.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    bool saving = false;
    if (spawned == 0) {
        pollfd p{out[0], POLLIN, 0};
        char buffer[16] = {};
        saving = poll(&p, 1, 30000) == 1 && read(out[0], buffer, sizeof buffer) > 0 && std::string(buffer).rfind("saving", 0) == 0;
        if (saving)
            std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        saving = saving && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    close(out[0]);
    return saving;
}

struct Outcome {
    int kills = 0;
    int torn = 0;     // neither the old nor the new file
    int midSave = 0;  // kills that came while a save was under way
    int versions[2] = {0, 0};
    uint32_t seed = 0;  // of the kill times
};

// Kills the writer `kills` times, each after a random time of saving, and
// looks at the file after each kill.
Outcome KillRepeatedly(const char* kind, const std::string& path, const std::string& versions0, const std::string& versions1,
                       int kills, std::chrono::microseconds longestDelay)
{
    const uint32_t seed = KillSeed();
    std::printf("%s: kill times from seed %u (RELIABILITY_SEED=%u replays them)\n", kind, seed, seed);
    std::fflush(stdout);
    ::testing::Test::RecordProperty(std::string(kind) + " seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, longestDelay.count());
    Outcome outcome;
    outcome.seed = seed;
    const fs::path folder = fs::path(path).parent_path();
    // The phase word lives outside the file's folder, whose every other
    // entry is a killed save's left-over.
    TempDir phaseDir;
    const std::string phase = phaseDir.File("phase");
    std::ofstream(phase, std::ios::binary).write("\0\0\0\0", 4);
    const int phaseFd = open(phase.c_str(), O_RDWR | O_CLOEXEC);
    for (int i = 0; i < kills; ++i) {
        const uint32_t clear = 0;
        EXPECT_EQ(pwrite(phaseFd, &clear, 4, 0), 4);
        if (!RunAndKill(kind, path, phase, std::chrono::microseconds(delay(random)))) {
            ADD_FAILURE() << "the writer did not start saving";
            break;
        }
        ++outcome.kills;
        uint32_t inSave = 0;
        if (pread(phaseFd, &inSave, 4, 0) == 4 && inSave == 1)
            ++outcome.midSave;
        const std::string now = ReadAll(path);
        if (now == versions0)
            ++outcome.versions[0];
        else if (now == versions1)
            ++outcome.versions[1];
        else
            ++outcome.torn;
        // A killed save may leave its temporary file; clear it for the next
        // round.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != fs::path(path))
                fs::remove(entry.path());
    }
    close(phaseFd);
    return outcome;
}

// The file as it was before the saves that get killed.
bool Seed(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void Report(const char* what, const Outcome& o)
{
    std::printf("%s: %d kills, %d in the middle of a save, %d torn, %d/%d old/new versions\n", what, o.kills, o.midSave,
                o.torn, o.versions[0], o.versions[1]);
    ::testing::Test::RecordProperty(std::string(what) + " kills", o.kills);
    ::testing::Test::RecordProperty(std::string(what) + " torn", o.torn);
}

TEST(CrashSafety, KilledConfigurationSaveLeavesOldOrNewFile)
{
    TempDir dir;
    const std::string path = dir.File("settings.lvx");
    const QByteArray first = ConfigFileBytes(1);
    ASSERT_TRUE(Seed(path, first));
    const Outcome o = KillRepeatedly("config", path, ConfigFileBytes(0).toStdString(), first.toStdString(), Kills(300), std::chrono::milliseconds(20));
    Report("configuration", o);
    EXPECT_EQ(o.torn, 0) << "replay with RELIABILITY_SEED=" << o.seed;
    EXPECT_GT(o.midSave, 0) << "no kill came in the middle of a save";

    // And the reader takes the file as it is.
    velmora::lorvex::StartupOptions options;
    velmora::lorvex::CLorvexDoc doc(options);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(doc.ReadConfiguration(file));
}

TEST(CrashSafety, KilledSetupFileSaveLeavesOldOrNewFile)
{
    TempDir dir;
    const std::string path = dir.File("wedge.KLom_AT");
    const QByteArray first = SetupFileBytes(1);
    ASSERT_TRUE(Seed(path, first));
    const Outcome o = KillRepeatedly("setup", path, SetupFileBytes(0).toStdString(), first.toStdString(), Kills(300), std::chrono::milliseconds(20));
    Report("setup file", o);
    EXPECT_EQ(o.torn, 0) << "replay with RELIABILITY_SEED=" << o.seed;
    EXPECT_GT(o.midSave, 0) << "no kill came in the middle of a save";

    velmora::keyloom::CKeyloom_AT_SetupDocData doc;
    QString error;
    EXPECT_TRUE(velmora::keyloom::ReadSetupFile(QString::fromStdString(path), doc, error)) << error.toStdString();
}

TEST(CrashSafety, CheckCatchesAFileRewrittenInPlace)
{
    // The same kills against a writer that truncates and rewrites the file
    // piece by piece: most leave a torn file, which the check must see.
    TempDir dir;
    const std::string path = dir.File("in-place.lvx");
    const Outcome o = KillRepeatedly("in-place", path, ConfigFileBytes(0).toStdString(), ConfigFileBytes(1).toStdString(), 30,
                                     std::chrono::milliseconds(20));
    Report("in place", o);
    EXPECT_GT(o.torn, 0) << "replay with RELIABILITY_SEED=" << o.seed;
}

} // namespace
