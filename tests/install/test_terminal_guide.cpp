// Lorvex finds its help and its user's guide in the build folder and in the
// installed tree: Help > Lorvex User's Guide hands the PDF to the desktop
// (observed through a file URL handler), and every help context shows its
// chapter of the guide.
#include "tests/install/HelpWindowChecks.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/install/UrlRecorder.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "common/ui/HelpWindow.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/ControlIds.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::installtest;

namespace {

bool IsPdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace

TEST(TerminalGuide, HelpOpensTheGuideBesideTheProgramOrInTheInstalledTree)
{
    ASSERT_TRUE(TreeIsInstalled());
    struct Case {
        QString programFolder;
        QString guide;
    };
    const Case cases[] = {
        {BuildBin() + u'/', BuildBin() + QStringLiteral("/Lorvex_Users_Guide.pdf")},
        {Installed(QStringLiteral("bin/")), Installed(QStringLiteral("share/velmora-serial/Lorvex_Users_Guide.pdf"))},
    };
    for (const Case& c : cases) {
        velmora::testing::CleanEnvironment env;
        velmora::testing::RunningApp run({});
        ASSERT_TRUE(run.started);
        run.app.ProgramFolder = c.programFolder;
        velmora::testing::ModalWatcher watcher;
        UrlRecorder opener;
        run.frame->Action(lorvex::ID_HELP_USERS_GUIDE)->trigger();
        EXPECT_TRUE(watcher.texts.isEmpty()) << c.programFolder << ": " << watcher.texts.join(u'|');
        ASSERT_EQ(opener.urls.size(), 1) << c.programFolder;
        EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(c.guide));
        EXPECT_TRUE(IsPdf(opener.urls[0].toLocalFile())) << opener.urls[0].toString();
    }
}

TEST(TerminalGuide, EveryHelpContextShowsItsChapter)
{
    // A page a newcomer can work from, not a line; its links lead somewhere.
    for (int context : HelpContexts(QStringLiteral("lorvex")))
        EXPECT_TRUE(ContextPageWorks(QStringLiteral("lorvex"), context, 150));
    ui::HelpWindow::Current()->close();
}
