// While a device sequence runs the window takes no input, and its toolbar
// and menu commands say so: greyed from the moment the sequence starts to its
// end, for Find, Send Setup and Set to Defaults alike, and back afterwards.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/SequenceRunner.h"

#include <QAction>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

// Every command of the menus (recent files too) and of the toolbar.
std::vector<QAction*> MenuAndToolbarCommands(CMainFrame* frame)
{
    std::set<QAction*> seen;
    std::vector<QAction*> commands;
    const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator() && seen.insert(a).second)
                commands.push_back(a);
        }
    };
    walk(frame->menuBar()->actions());
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        walk(bar->actions());
    return commands;
}

// The commands a user could operate now, drawn enabled: actions and the
// toolbar's buttons.
QStringList EnabledCommands(CMainFrame* frame)
{
    QStringList enabled;
    for (QAction* a : MenuAndToolbarCommands(frame)) {
        if (a->isEnabled())
            enabled << a->objectName() + u' ' + a->text();
    }
    for (QToolButton* button : frame->findChildren<QToolButton*>()) {
        if (button->defaultAction() && button->isVisible() && button->isEnabled())
            enabled << QStringLiteral("button ") + button->defaultAction()->objectName();
    }
    return enabled;
}

struct Sequence {
    const char* name;
    QMessageBox::StandardButton answer;
    std::function<void(RunningSetup&)> start;
};

class BusyCommands : public ::testing::TestWithParam<Sequence> {
protected:
    SetupEnvironment env;
    SimulatedDevice device{env, 4};
};

} // namespace

TEST_P(BusyCommands, GreyedFromStartToEnd)
{
    RunningSetup run;
    ModalWatcher watcher(GetParam().answer);
    ASSERT_TRUE(run.Find());
    ASSERT_TRUE(WaitFor([&] { return !run.view->SequenceRunning(); }, 20000));
    const QStringList idle = EnabledCommands(run.frame);
    ASSERT_TRUE(idle.contains(QStringLiteral("button %1").arg(ID_SEND_SETUP))) << idle.join(u'|').toStdString();
    ASSERT_TRUE(run.frame->Action(ID_FILE_NEW)->isEnabled());

    // As the sequence starts (the runner reports it before the worker
    // begins), and at every turn of the event loop while it runs.
    QStringList atStart{QStringLiteral("not started")};
    QObject::connect(&run.view->Runner(), &SequenceRunner::BusyChanged, run.frame, [&](bool busy) {
        if (busy)
            atStart = EnabledCommands(run.frame);
    });
    int busyTicks = 0;
    QStringList meanwhile;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!run.view->SequenceRunning())
            return;
        ++busyTicks;
        meanwhile += EnabledCommands(run.frame);
    });
    ticker.start(10);
    GetParam().start(run);
    ASSERT_TRUE(WaitFor([&] { return !run.view->SequenceRunning(); }, 20000));
    ticker.stop();

    EXPECT_TRUE(atStart.isEmpty()) << atStart.join(u'|').toStdString();
    EXPECT_GT(busyTicks, 0);
    meanwhile.removeDuplicates();
    EXPECT_TRUE(meanwhile.isEmpty()) << meanwhile.join(u'|').toStdString();
    // Afterwards the same commands as before.
    EXPECT_EQ(EnabledCommands(run.frame), idle);
    EXPECT_TRUE(run.view->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BusyCommands,
    ::testing::Values(Sequence{"Find", QMessageBox::Ok, [](RunningSetup& run) { run.Click(IDC_FIND); }},
                      Sequence{"SendSetup", QMessageBox::Ok,
                               [](RunningSetup& run) { run.frame->Action(ID_SEND_SETUP)->trigger(); }},
                      Sequence{"SetToDefaults", QMessageBox::Yes, [](RunningSetup& run) { run.Click(IDC_SET_DEFAULTS); }}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });
