// The installed programs run from the installed tree as a desktop starts
// them: from their menu entries' Exec lines, with a double-clicked file or
// none, offscreen, each on a port entered in a private port map by the
// installed simulator. A program has started when its main window is
// listed, visible, in the window directory on the session bus.
#include "tests/install/InstallTestSupport.h"
#include "tests/install/InstalledDesktop.h"

#include "common/ipc/WindowDirectory.h"
#include "terminal/core/CConfigRecord.h"
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupFile.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace velmora::installtest;

using velmora::testing::WaitFor;

namespace {

// Each test gets its own offscreen InstalledDesktop, so its home, port map, simulator and program
// end with that test. The session bus is required because windows are found through it.
class InstalledPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TreeIsInstalled());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }

    QString Home(const QString& relative) const { return desktop_.Home(relative); }
    bool StartSimulator(int com) { return desktop_.StartSimulator(com); }
    bool StartFromEntry(const QString& app, const QString& file) { return desktop_.StartFromEntry(app, file); }

    // The program's main window once it is listed and visible.
    std::optional<velmora::ipc::WindowEntry> MainWindow()
    {
        // Only windows of this process match: with pid 4242 the service name is the prefix
        // followed by "p4242".
        const QString service = QString::fromLatin1(velmora::ipc::WindowDirectory::ServicePrefix) +
                                QStringLiteral("p%1").arg(program_.processId());
        std::optional<velmora::ipc::WindowEntry> found;
        WaitFor(
            [&] {
                // Stops waiting as soon as the program exits, so a crash does not cost the full 30
                // s; the caller then reports stderr.
                if (program_.state() == QProcess::NotRunning)
                    return true;
                for (const auto& entry : velmora::ipc::WindowDirectory::ListWindows()) {
                    // Only a visible window with a non-empty title counts; if several match, the
                    // last one listed wins.
                    if (entry.service == service && entry.visible && !entry.title.isEmpty())
                        found = entry;
                }
                return found.has_value();
            },
            30000);
        return found;
    }

    // Declared before the two references, so they bind to a desktop that is already constructed.
    InstalledDesktop desktop_{QStringLiteral("offscreen")};
    QProcessEnvironment& env_ = desktop_.Environment();
    QProcess& program_ = desktop_.Program();
};

// These settings differ from the 9600-N-8-1 the program shows without a file, so the title proves
// the file was read. The baud rate 19200 appears as "19.2K".
QByteArray LorvexConfiguration()
{
    velmora::lorvex::CConfigRecord record;
    record.SetRecordSize(velmora::lorvex::CConfigRecord::Size);
    record.SetFormatVersion(velmora::lorvex::CConfigRecord::Version);
    record.SetPortNumber(1);
    record.SetBaudRate(19200);
    record.SetParity('E');
    record.SetDataBits(7);
    record.SetStopBits(2);
    record.SetScreenFontCode(10);
    record.SetPrinterFontSize(9);
    record.SetCurrentSet(10);
    return record.ToByteArray();
}

} // namespace

TEST_F(InstalledPrograms, LorvexFromItsMenuEntryStartsWithADoubleClickedFileOrWithout)
{
    ASSERT_TRUE(StartSimulator(1));
    struct Case {
        const char* file;  // "" : started from the menu
        const char* title;
    };
    const Case cases[] = {
        {"", "Velmora Lorvex (COM1 @ 9600-N-8-1)"},
        {"Bench Line 2.lvx", "Velmora Lorvex (COM1 @ 19.2K-E-7-2) -- Bench Line 2.lvx"},
    };
    for (const Case& c : cases) {
        QString file;
        // An empty name means a start from the menu. The name with spaces checks that the Exec
        // expansion passes the path as one argument.
        if (*c.file) {
            file = Home(QString::fromLatin1(c.file));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(LorvexConfiguration());
        }
        ASSERT_TRUE(StartFromEntry(QStringLiteral("com.velmora_systems.Lorvex"), file)) << c.file;
        const auto window = MainWindow();
        ASSERT_TRUE(window.has_value()) << c.file << ": no window; " << program_.readAllStandardError().toStdString();
        EXPECT_EQ(window->title, QString::fromLatin1(c.title));
        // program_ is reused, so the first run must end before the next case starts it again.
        program_.terminate();
        ASSERT_TRUE(program_.waitForFinished(10000));
    }
}

TEST_F(InstalledPrograms, TheSetupUtilityFromItsMenuEntryStartsWithAFileOrWithout)
{
    const QString file = Home(QStringLiteral("line4 setup.KLom_AT"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(velmora::keyloom::EncodeSetupFile(velmora::keyloom::SetupBlocks::FactoryDefaults()));
    // Closing flushes the bytes before the program reads the file; out stays in scope through the
    // loop, so it would not be closed in time otherwise.
    out.close();
    for (const QString& f : {QString(), file}) {
        ASSERT_TRUE(StartFromEntry(QStringLiteral("com.velmora_systems.KeyloomATSetup"), f));
        const auto window = MainWindow();
        ASSERT_TRUE(window.has_value()) << f << ": no window; " << program_.readAllStandardError().toStdString();
        // The file is opened once the device has been found.
        EXPECT_EQ(window->title, QStringLiteral("Keyloom AT Setup"));
        program_.terminate();
        ASSERT_TRUE(program_.waitForFinished(10000));
    }
}

TEST_F(InstalledPrograms, TheToolsWorkOnTheInstalledSimulator)
{
    ASSERT_TRUE(StartSimulator(3));
    // Runs with env_ so the tool reads the private port map. Its output must name that map and
    // list COM3 on a pseudo-terminal.
    const RunResult ports = RunTool(Installed(QStringLiteral("bin/velmora-list-ports")), {}, env_);
    EXPECT_EQ(ports.exitCode, 0) << ports.err;
    EXPECT_TRUE(ports.out.contains(QStringLiteral("Port map: ") + Home(QStringLiteral("map")))) << ports.out;
    EXPECT_TRUE(ports.out.contains(QRegularExpression(QStringLiteral("^COM3\\s+/dev/pts/\\d+$"), QRegularExpression::MultilineOption)))
        << ports.out;

    // find on port 3 must reach the simulator entered as COM3.
    const RunResult find = RunTool(Installed(QStringLiteral("bin/keyloom-at")), {QStringLiteral("find"), QStringLiteral("--port"), QStringLiteral("3")}, env_);
    EXPECT_EQ(find.exitCode, 0) << find.out << find.err;
    EXPECT_TRUE(find.out.contains(QStringLiteral("COM3"))) << find.out;

    const RunResult help = RunTool(Installed(QStringLiteral("bin/keyloom_sim")), {QStringLiteral("--help")}, env_);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: keyloom_sim"))) << help.out;
}
