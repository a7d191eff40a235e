// The main window without a device: title, size and placement, menus,
// toolbar and status bar, the tab captions and how they are drawn, help
// contexts through F1 and the Help menu, the About box, the user's guide,
// the window directory entry and the command line.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/SetupCommandLine.h"

#include "common/ipc/WindowDirectory.h"
#include "common/ui/HelpWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::WaitFor;

namespace {

// Separators become "-" and hidden actions are left out, so the list is what a user sees in the
// menu.
QStringList MenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

// Matches the menu bar text exactly, ampersand included, and returns null when no title matches.
QMenu* TopMenu(RunningSetup& run, const QString& title)
{
    for (QAction* action : run.frame->menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Pixels inside `area` of `image` that pass `test`.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                ++count;
        }
    }
    return count;
}

// The caption colours, with room for the smoothing of the glyphs' edges.
bool DarkRed(const QColor& c) { return c.red() >= 100 && c.green() < 40 && c.blue() < 40; }
bool Black(const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
// A pixel is grey only if all three channels are equal and between 100 and 200, inclusive.
// (128,128,128) counts, but (128,128,129) does not.
bool Grey(const QColor& c) { return c.red() == c.green() && c.green() == c.blue() && c.red() >= 100 && c.red() <= 200; }

// Returns 0 when there is no help window or it is hidden, so a stale context is never reported.
int ShownHelpContext()
{
    velmora::ui::HelpWindow* help = velmora::ui::HelpWindow::Current();
    return help && help->isVisible() ? help->Context() : 0;
}

} // namespace

TEST(SetupFrame, StartsAsAFixedSizeWindowPlacedAtAThirdOfTheFreeHeight)
{
    SetupEnvironment env;
    // The watcher is made before RunningSetup, so any box shown during start-up is recorded in
    // names.
    ModalWatcher watcher;
    RunningSetup run;
    EXPECT_TRUE(watcher.names.isEmpty()) << "no splash or other box at start";
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup"));
    // Equal minimum and maximum sizes are what make the window fixed in size.
    EXPECT_EQ(run.frame->minimumSize(), run.frame->maximumSize());
    EXPECT_FALSE(run.frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(run.frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const QRect area = run.frame->screen()->availableGeometry();
    const QRect frame = run.frame->frameGeometry();
    // Centred across and a third of the free height down, clamped to the top-left of the available
    // area. For example, an area 1080 high at top 0 with a 600-high frame gives y = 160. A frame
    // taller than the area gives a negative offset, which clamps to the top.
    EXPECT_EQ(frame.x(), std::max(area.left() + (area.width() - frame.width()) / 2, area.left()));
    EXPECT_EQ(frame.y(), std::max(area.top() + (area.height() - frame.height()) / 3, area.top()));
    EXPECT_EQ(run.frame->statusBar()->currentMessage(), QStringLiteral("Press F1 for Help"));
    // The status bar panes are looked up by object name.
    for (const char* pane : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(run.frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(pane)), nullptr) << pane;
    EXPECT_EQ(CKeyloom_AT_SetupView::TabNames(),
              (QStringList{"  Home  ", "  Read Sw  ", "  Remove  ", "  Replace  ", "  Parse #1  ", "  Parse #2  ", "  Parse #3  "}));
    CTabCtrlWithDisable* tabs = run.view->TabCtrl();
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tabs->tabText(i), CKeyloom_AT_SetupView::TabNames()[i]);
        EXPECT_TRUE(tabs->isTabEnabled(i));
    }
    // Both object names are numeric ids written as text.
    EXPECT_EQ(tabs->objectName(), QStringLiteral("1111"));
    EXPECT_EQ(run.home->objectName(), QStringLiteral("130"));
    // Every page fits: none is larger than the area the tab control gives.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tabs->currentWidget()->size().expandedTo(run.view->Page(i)->minimumSizeHint()) == tabs->currentWidget()->size()) << i;
}

TEST(SetupFrame, MenusToolbarAndPrompts)
{
    SetupEnvironment env;
    RunningSetup run;
    EXPECT_EQ(MenuTexts(TopMenu(run, QStringLiteral("&File"))),
              (QStringList{"&New", "&Open...", "&Save", "Save &As...", "-", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts(TopMenu(run, QStringLiteral("&Utilities"))), QStringList{"Lorvex Communications Test Program"});
    EXPECT_EQ(MenuTexts(TopMenu(run, QStringLiteral("&Help"))),
              (QStringList{"Help", "Entering special characters", "-", "Keyloom AT User's Guide (PDF document)", "-",
                           "Velmora on the Web", "Purchase Keyloom AT", "Software Updates", "Firmware Updates", "-",
                           "White Paper: Keyboard Wedge Output to Excel", "-", "About Keyloom AT Setup..."}));
    auto* bar = run.frame->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList buttons;
    // Toolbar buttons are named by their command ids as text, with separators written as "-".
    for (QAction* action : bar->actions())
        buttons << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(buttons, (QStringList{"57600", "57601", "57603", "-", "32775", "-", "32834"}));
    EXPECT_FALSE(bar->isMovable());

    struct Prompt {
        int id;
        const char* status;
        const char* tip;
    };
    // Each command's status bar text and tooltip are checked separately, since the two can differ,
    // as with "Load Lorvex".
    for (const Prompt& p : {Prompt{ID_FILE_NEW, "Create a new Keyloom AT setup", "New"},
                            Prompt{ID_LAUNCH_TERMINAL, "Load serial communications test program", "Load Lorvex"},
                            Prompt{ID_SEND_SETUP, "Send setup to Keyloom", "Send setup to Keyloom"},
                            Prompt{ID_APP_ABOUT, "Display program information, version number and copyright", "About"}}) {
        EXPECT_EQ(run.frame->Action(p.id)->statusTip(), QString::fromLatin1(p.status)) << p.id;
        EXPECT_EQ(run.frame->Action(p.id)->toolTip(), QString::fromLatin1(p.tip)) << p.id;
    }
    // Without a device the file commands and Send Setup are grey.
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SEND_SETUP})
        EXPECT_FALSE(run.frame->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(run.frame->Action(ID_LAUNCH_TERMINAL)->isEnabled());
}

TEST(SetupFrame, TheSelectedTabIsBoldDarkRedAndDisabledTabsAreGrey)
{
    SetupEnvironment env;
    // A simulated device on port 1. Find must connect to it, which enables the tabs.
    velmora::testing::SimulatedDevice device(env, 1);
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());
    CTabCtrlWithDisable* tabs = run.view->TabCtrl();
    QTabBar* bar = tabs->tabBar();
    QImage image = bar->grab().toImage();
    // At least 11 dark red pixels mark the selected tab 0. An unselected tab must have none.
    EXPECT_GT(CountPixels(image, bar->tabRect(0), DarkRed), 10);
    EXPECT_EQ(CountPixels(image, bar->tabRect(1), DarkRed), 0);
    EXPECT_GT(CountPixels(image, bar->tabRect(3), Black), 10);
    // A baseline of grey pixels already in tab 3 before it is disabled, such as its frame.
    const int greyBefore = CountPixels(image, bar->tabRect(3), Grey);

    // After this click, tab 3 must lose its black text and gain more than 10 grey pixels over the
    // baseline. Tab 1 stays black.
    run.Click(IDC_SEND_IMMEDIATELY);
    image = bar->grab().toImage();
    EXPECT_EQ(CountPixels(image, bar->tabRect(3), Black), 0);
    EXPECT_GT(CountPixels(image, bar->tabRect(3), Grey), greyBefore + 10);
    EXPECT_GT(CountPixels(image, bar->tabRect(1), Black), 10);

    // Selecting tab 1 moves the dark red from tab 0 to tab 1.
    tabs->setCurrentIndex(1);
    image = bar->grab().toImage();
    EXPECT_EQ(CountPixels(image, bar->tabRect(0), DarkRed), 0);
    EXPECT_GT(CountPixels(image, bar->tabRect(1), DarkRed), 10);
    // Tab 0, now unselected, and tab 6 must have the same size.
    EXPECT_EQ(bar->tabRect(0).size(), bar->tabRect(6).size());
}

TEST(SetupFrame, HelpContextsThroughF1AndTheHelpMenu)
{
    SetupEnvironment env;
    RunningSetup run;
    ModalWatcher watcher;
    EXPECT_EQ(run.frame->HelpContext, 109);
    // On the Home page the context is 109, and F1 on the Find button shows exactly that.
    QTest::keyClick(run.Button(IDC_FIND), Qt::Key_F1);
    EXPECT_EQ(ShownHelpContext(), 109);

    // Help menu commands show fixed contexts: Help shows 107, special characters 117, and the
    // default help 107.
    run.frame->Action(ID_HELP_HELP)->trigger();
    EXPECT_EQ(ShownHelpContext(), 107);
    run.frame->Action(ID_HELP_SPECIAL_CHARS)->trigger();
    EXPECT_EQ(ShownHelpContext(), 117);
    run.frame->Action(ID_DEFAULT_HELP)->trigger();
    EXPECT_EQ(ShownHelpContext(), 107);

    // Another page sets its own context; a 0 falls back to the default.
    run.view->TabCtrl()->setCurrentIndex(2);
    EXPECT_EQ(run.frame->HelpContext, 104);
    run.frame->HelpContext = 0;
    run.frame->Action(ID_HELP)->trigger();
    EXPECT_EQ(ShownHelpContext(), 107);
    // Returning to Home restores 109 for F1.
    run.view->TabCtrl()->setCurrentIndex(0);
    QTest::keyClick(run.Button(IDC_FIND), Qt::Key_F1);
    EXPECT_EQ(ShownHelpContext(), 109);
}

TEST(SetupFrame, TheAboutBoxSwitchesHelpOffWhileItIsOpen)
{
    SetupEnvironment env;
    RunningSetup run;
    ModalWatcher watcher;
    QString caption;
    int contextWhileOpen = 0;
    int modalWhileOpen = 0;
    int helpAfterF1 = -1;
    // Any help window is hidden first, so that after F1 a non-zero context could only come from
    // the About box.
    watcher.handler = [&](QWidget* modal) {
        caption = modal->windowTitle();
        contextWhileOpen = run.frame->HelpContext;
        modalWhileOpen = run.view->ModalOpen;
        if (velmora::ui::HelpWindow* help = velmora::ui::HelpWindow::Current())
            help->hide();
        QTest::keyClick(modal, Qt::Key_F1);
        helpAfterF1 = ShownHelpContext();
        static_cast<QDialog*>(modal)->accept();
    };
    run.frame->Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(caption, QStringLiteral("About Keyloom AT Setup"));
    // While the About box is open, the context is 0x0FFFFFFF and ModalOpen is 1, and F1 shows no
    // help. Afterwards both return to 109 and 0.
    EXPECT_EQ(contextWhileOpen, 0x0FFFFFFF);
    EXPECT_EQ(modalWhileOpen, 1);
    EXPECT_EQ(helpAfterF1, 0);
    EXPECT_EQ(run.frame->HelpContext, 109);
    EXPECT_EQ(run.view->ModalOpen, 0);
}

TEST(SetupFrame, TheUsersGuideThatIsNotThereGetsItsMessage)
{
    SetupEnvironment env;
    RunningSetup run;
    ModalWatcher watcher;
    // The program folder is pointed at the test home, where no guide exists, so the single message
    // box must be the one expected.
    run.app.ProgramFolder = QString::fromStdString(env.Home()) + QLatin1Char('/');
    run.frame->Action(ID_HELP_USERS_GUIDE)->trigger();
    EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Unable to open the Keyloom AT User's Guide.\n\nThe User's Guide and Adobe Acrobat PDF "
                                                        "reader (or equivalent) must be installed on this computer.")});
}

TEST(SetupFrame, IsListedInTheWindowDirectoryUnderItsTitle)
{
    SetupEnvironment env;
    RunningSetup run;
    // Publishing needs a session bus. Without one the test stops here with that hint.
    ASSERT_TRUE(run.frame->IsPublished()) << "run under dbus-run-session";
    bool listed = false;
    for (const auto& entry : velmora::ipc::WindowDirectory::ListWindows()) {
        if (entry.service == run.frame->ServiceName()) {
            listed = true;
            EXPECT_EQ(entry.title, QStringLiteral("Keyloom AT Setup"));
            EXPECT_TRUE(entry.visible);
        }
    }
    EXPECT_TRUE(listed);
    // A loaded setup name is appended to the title after " - ".
    run.app.SetMainTitle(QStringLiteral("a.KLom_AT"));
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup - a.KLom_AT"));
}

TEST(SetupCommandLineTest, TheFArgument)
{
    struct Case {
        QStringList arguments;
        const char* fileArg;
        int pending;
    };
    // Accepted prefixes are "-F", "/F" and a bare "F". Lowercase and "--F" give nothing. A later
    // -F replaces an earlier one, an empty "-F" gives nothing, and a plain path is ignored.
    // "F12345678" gives the value but pending 0, while "-F123456789" and "Fsetup.KLom_AT" give 1.
    const Case cases[] = {
        {{"-F123456789"}, "123456789", 1},
        {{"F12345678"}, "12345678", 0},
        {{"/Fsetup.KLom_AT"}, "setup.KLom_AT", 1},
        {{"Fsetup.KLom_AT"}, "setup.KLom_AT", 1},
        {{"fsetup.KLom_AT"}, "", 0},
        {{"-fsetup.KLom_AT"}, "", 0},
        {{"setup.KLom_AT"}, "", 0},
        {{"--Fsetup.KLom_AT"}, "", 0},
        {{"-F123456789", "-Fabc"}, "abc", 1},
        {{"-H", "-C3", "/tmp/x.KLom_AT"}, "", 0},
        {{"-F"}, "", 0},
    };
    for (const Case& c : cases) {
        SetupCommandLine line;
        line.Parse(c.arguments);
        EXPECT_EQ(line.SetupFileArg, QString::fromLatin1(c.fileArg)) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.SetupFilePending, c.pending) << c.arguments.join(u' ').toStdString();
    }
}

TEST(SetupCommandLineTest, FileNamesOnTheCommandLineAreNotOpened)
{
    SetupEnvironment env;
    const QString path = env.Path(QStringLiteral("named.KLom_AT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 496-byte file of zeros, passed as a plain argument without -F.
    file.write(QByteArray(496, '\0'));
    file.close();
    RunningSetup run({path});
    // The file is not opened: the title has no file name, OpenedFromFile stays 0, and the current
    // setup equals the factory defaults.
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup"));
    EXPECT_EQ(run.app.Document->OpenedFromFile, 0);
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
}
