// The live plot in the terminal: its command after the Edit menu's own
// items and in the communications screen's context menu, one window per
// terminal, fed by the terminal's port.
#include "UiTestSupport.h"

#include "terminal/plot/ui/CPlotWindow.h"
#include "terminal/plot/ui/PlotUi.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace velmora::lorvex;
using namespace velmora::testing;

namespace {

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* a : actions)
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

TEST(PlotMenu, ComesAfterTheDescribedItemsAndOpensOneWindowFedByThePort)
{
    CleanEnvironment env;
    PtyPair device;
    env.Ports().Link(3, device.SlavePath());
    RunningApp run({QStringLiteral("-C3")});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.view->Session().IsOpen());

    QMenu* edit = run.frame->menuBar()->actions().at(1)->menu();
    const QStringList texts = Texts(edit->actions());
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"Undo", "Cut", "Copy", "Paste"}));
    EXPECT_EQ(texts.last(), QStringLiteral("Plot Readings"));

    QMenu context;
    emit run.view->CommScreen()->ContextMenuPreparing(&context);
    EXPECT_EQ(Texts(context.actions()).last(), QStringLiteral("Plot Readings"));

    plot::PlotUi* plot = run.frame->Plot();
    ASSERT_NE(plot, nullptr);
    plot->Action()->trigger();
    plot::CPlotWindow* window = plot->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plot Readings - COM3"));
    context.actions().last()->trigger();
    EXPECT_EQ(plot->Window(), window) << "one plot window per terminal";

    // The first line may be a fragment (the plot joined a running stream):
    // it is dropped; the next ones are plotted.
    device.Send("5 mm\r\n+012.345 mm\r\n+012.350 mm\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Model().LinesRead() == 2; }, 10000));
    ASSERT_EQ(window->Model().SeriesCount(), 1);
    EXPECT_EQ(window->Model().Series(0).At(window->Model().Series(0).FirstIndex() + 1).v, 12.35);
    window->close();
    EXPECT_TRUE(WaitFor([&] { return plot->Window() == nullptr; }, 10000)) << "a closed plot window goes";
}

} // namespace
