// The keyloom_sim program with the user's port map and files: an existing
// COM entry is not taken (nor removed) unless the user says so, the setup
// file is refused when it is no regular file, and a failed save is told.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velmora::testing::TempDir;

// Runs the simulator with VELMORA_SERIAL_MAP pointing at a test folder, so its port map entries
// land there. The destructor kills a process that is still running, so a failed assertion leaves
// nothing behind.
struct Sim {
    explicit Sim(const std::string& mapFolder, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_SERIAL_MAP"), QString::fromStdString(mapFolder));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KEYLOOM_SIM), arguments);
    }
    ~Sim()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // The announce line ("<pty> COMn"), or empty when it ended first.
    QString Announced()
    {
        // Waits for a full line. It gives up with an empty string when the process has ended or 10
        // seconds pass with no new output.
        while (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(10000))
                return {};
        }
        // Trimming drops the line end, so callers can match with endsWith.
        return QString::fromLatin1(process.readLine()).trimmed();
    }
    // Ends it as a user would (SIGTERM) and returns its exit code.
    int Stop()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // The tests expect 0 after a clean stop and 1 when the final save failed.
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }
    // For runs expected to end on their own, such as refused options, with no signal sent.
    int Finish()
    {
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }
    // Returns whatever standard error has buffered; after Finish or Stop, that is all of it.
    QString Errors() { return QString::fromLatin1(process.readAllStandardError()); }

    QProcess process;
};

// Gives an empty string when the file cannot be opened.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the target of the comN link. The error code absorbs a missing link, so an empty string
// means there is no entry.
std::string Entry(const TempDir& map, int com)
{
    std::error_code ec;
    return fs::read_symlink(map.File("com" + std::to_string(com)), ec).string();
}

TEST(SimulatorComEntry, AnAbsentDevicesEntryIsRefusedAndLeftInPlace)
{
    TempDir map;
    // The link's target does not exist, yet the entry still counts as taken.
    ASSERT_EQ(::symlink("/dev/serial/by-id/usb-unplugged-adapter", map.File("com5").c_str()), 0);
    Sim sim(map.Path(), {QStringLiteral("--com"), QStringLiteral("5")});
    // Refusal exits with 1 and leaves the entry as it was, which the check below confirms.
    EXPECT_EQ(sim.Finish(), 1);
    const QString errors = sim.Errors();
    EXPECT_TRUE(errors.contains(QLatin1String("COM5 is already in the port map"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("--replace-com"))) << errors.toStdString();
    EXPECT_EQ(Entry(map, 5), "/dev/serial/by-id/usb-unplugged-adapter");
}

TEST(SimulatorComEntry, ReplacingIsAskedForAndTheOldEntryComesBack)
{
    TempDir map;
    ASSERT_EQ(::symlink("/dev/serial/by-id/usb-unplugged-adapter", map.File("com5").c_str()), 0);
    Sim sim(map.Path(), {QStringLiteral("--com"), QStringLiteral("5"), QStringLiteral("--replace-com")});
    const QString line = sim.Announced();
    ASSERT_TRUE(line.endsWith(QLatin1String(" COM5"))) << line.toStdString() << sim.Errors().toStdString();
    // The first word of the announce line is the pty path, which the replaced entry must now point
    // to. After the stop, the old target is back.
    EXPECT_EQ(QString::fromStdString(Entry(map, 5)), line.section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(Entry(map, 5), "/dev/serial/by-id/usb-unplugged-adapter");
}

TEST(SimulatorComEntry, ItsOwnEntryIsRemovedButNotOneChangedMeanwhile)
{
    TempDir map;
    {
        Sim sim(map.Path(), {QStringLiteral("--com"), QStringLiteral("6")});
        ASSERT_TRUE(sim.Announced().endsWith(QLatin1String(" COM6")));
        EXPECT_EQ(sim.Stop(), 0);
        // Its own entry is removed when it stops.
        EXPECT_EQ(Entry(map, 6), "");
    }
    Sim sim(map.Path(), {QStringLiteral("--com"), QStringLiteral("6")});
    ASSERT_TRUE(sim.Announced().endsWith(QLatin1String(" COM6")));
    // The user enters another device as COM6 while the simulator runs.
    fs::remove(map.File("com6"));
    ASSERT_EQ(::symlink("/dev/ttyUSB7", map.File("com6").c_str()), 0);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(Entry(map, 6), "/dev/ttyUSB7");
}

TEST(SimulatorOptions, IdentityTailOfAnotherLengthIsNamed)
{
    TempDir map;
    // Tails of 0, 4 and 6 characters are each refused with exit 2; the 5-character tail below is
    // accepted.
    for (const char* tail : {"", "V1.0", "V1.045"}) {
        Sim sim(map.Path(), {QStringLiteral("--identity-tail"), QString::fromLatin1(tail)});
        EXPECT_EQ(sim.Finish(), 2) << tail;
        EXPECT_TRUE(sim.Errors().contains(QStringLiteral("Invalid identity tail '%1' (exactly 5 characters").arg(QLatin1String(tail))))
            << tail;
    }
    Sim sim(map.Path(), {QStringLiteral("--identity-tail"), QStringLiteral("V2.00")});
    EXPECT_FALSE(sim.Announced().isEmpty());
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimulatorSetupFile, SourcesThatAreNoRegularFileAreRefusedBeforeTheMapIsTouched)
{
    TempDir map;
    TempDir files;
    ASSERT_EQ(::mkfifo(files.File("fifo.KLom_AT").c_str(), 0666), 0);
    std::ofstream(files.File("notes.txt")) << "not a setup file\n";
    // The sources are a device, a FIFO, a folder and a regular file that is not a setup file. Each
    // is refused with exit 2, the message names the path, and no COM4 entry appears.
    for (const std::string& source : {std::string("/dev/zero"), files.File("fifo.KLom_AT"), files.Path(), files.File("notes.txt")}) {
        Sim sim(map.Path(), {QStringLiteral("--com"), QStringLiteral("4"), QStringLiteral("--file"), QString::fromStdString(source)});
        EXPECT_EQ(sim.Finish(), 2) << source;
        EXPECT_TRUE(sim.Errors().contains(QString::fromStdString(source))) << source << ": " << sim.Errors().toStdString();
        EXPECT_EQ(Entry(map, 4), "") << source;
    }
    // The refused text file is left unchanged.
    EXPECT_EQ(Slurp(files.File("notes.txt")), "not a setup file\n");
}

TEST(SimulatorSetupFile, AFailedSaveIsToldAndEndsWithAnError)
{
    TempDir map;
    TempDir files;
    // Saving fails because the folder is missing. The start is still announced, and the failure
    // shows at the stop with exit 1.
    const std::string file = files.File("gone/setup.KLom_AT");  // its folder does not exist
    Sim sim(map.Path(), {QStringLiteral("--file"), QString::fromStdString(file)});
    ASSERT_FALSE(sim.Announced().isEmpty());
    EXPECT_EQ(sim.Stop(), 1);
    const QString errors = sim.Errors();
    EXPECT_TRUE(errors.contains(QLatin1String("cannot save the setup file ") + QString::fromStdString(file))) << errors.toStdString();
}

} // namespace
