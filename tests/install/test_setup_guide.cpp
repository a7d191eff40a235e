// Keyloom AT Setup finds its help and its user's guide in the build folder
// and in the installed tree, and a setup file opened from the file manager
// (the desktop entry's Exec line with its full path) is loaded once the
// device has been found, as a setup file named in the program's folder is.
#include "tests/install/HelpWindowChecks.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/install/UrlRecorder.h"
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "common/ui/HelpWindow.h"
#include "wedge_setup/core/SetupFile.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CMainFrame.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::installtest;
using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

bool IsPdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// The setup utility's command line as its menu entry gives it for `file`.
QStringList ArgumentsFromEntry(const QString& file)
{
    const QMap<QString, QString> entry =
        ReadDesktopEntry(Installed(QStringLiteral("share/applications/com.velmora_systems.KeyloomATSetup.desktop")));
    QStringList command = ExpandExec(entry.value(QStringLiteral("Exec")), file);
    if (!command.isEmpty())
        command.removeFirst();
    return command;
}

} // namespace

TEST(SetupGuide, HelpOpensTheGuideBesideTheProgramOrInTheInstalledTree)
{
    ASSERT_TRUE(TreeIsInstalled());
    struct Case {
        QString programFolder;
        QString guide;
    };
    const Case cases[] = {
        {BuildBin() + u'/', BuildBin() + QStringLiteral("/Keyloom_AT_Users_Guide.pdf")},
        {Installed(QStringLiteral("bin/")), Installed(QStringLiteral("share/velmora-serial/Keyloom_AT_Users_Guide.pdf"))},
    };
    for (const Case& c : cases) {
        SetupEnvironment env;
        RunningSetup run;
        run.app.ProgramFolder = c.programFolder;
        ModalWatcher watcher;
        UrlRecorder opener;
        run.frame->Action(ID_HELP_USERS_GUIDE)->trigger();
        EXPECT_TRUE(watcher.texts.isEmpty()) << c.programFolder << ": " << watcher.texts.join(u'|');
        ASSERT_EQ(opener.urls.size(), 1) << c.programFolder;
        EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(c.guide));
        EXPECT_TRUE(IsPdf(opener.urls[0].toLocalFile())) << opener.urls[0].toString();
    }
}

TEST(SetupGuide, EveryHelpContextShowsItsChapter)
{
    // A page a newcomer can work from, not a line; its links lead somewhere.
    for (int context : HelpContexts(QStringLiteral("keyloom")))
        EXPECT_TRUE(ContextPageWorks(QStringLiteral("keyloom"), context, 150));
    ui::HelpWindow::Current()->close();
}

TEST(SetupDesktopEntry, AFileOpenedFromTheFileManagerIsLoadedAfterTheDeviceIsFound)
{
    ASSERT_TRUE(TreeIsInstalled());
    SetupEnvironment env;
    SimulatedDevice device(env, 4);
    device.Sim().SetBlocks(DeviceSetup());
    SetupBlocks fromFile = SetupBlocks::FactoryDefaults();
    fromFile.Parameters.SetGapTimeMs(4321);
    fromFile.Parsing[2].SetGroupEnabled(1);
    // Anywhere, blanks in the names too; the program's folder plays no part.
    const QString folder = env.Path(QStringLiteral("My Setups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/line 4.KLom_AT");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeSetupFile(fromFile));
    }

    RunningSetup run(ArgumentsFromEntry(path));
    ModalWatcher watcher;
    EXPECT_EQ(run.app.SetupFileArg, path);
    ASSERT_EQ(run.app.SetupFilePending, 1);
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    ASSERT_TRUE(run.Find()) << watcher.texts.join(u'|');
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|');
    EXPECT_EQ(run.app.Document->Current, fromFile);
    EXPECT_EQ(run.app.Document->DeviceCopy, DeviceSetup());
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup - line 4.KLom_AT"));
    EXPECT_EQ(run.app.RecentFiles().value(0), path);
}

TEST(SetupDesktopEntry, StartedFromTheMenuItOpensNothing)
{
    ASSERT_TRUE(TreeIsInstalled());
    SetupEnvironment env;
    SimulatedDevice device(env, 4);
    device.Sim().SetBlocks(DeviceSetup());
    const QStringList arguments = ArgumentsFromEntry(QString());
    EXPECT_EQ(arguments, QStringList{QStringLiteral("-F")});
    RunningSetup run(arguments);
    ModalWatcher watcher;
    EXPECT_EQ(run.app.SetupFilePending, 0);
    ASSERT_TRUE(run.Find());
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|');
    EXPECT_EQ(run.app.Document->Current, DeviceSetup());
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup"));
}
