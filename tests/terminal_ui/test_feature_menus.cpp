// The features beyond the described terminal append their commands after
// the described ones: the File, Edit and Help menus keep their own items in
// their own order at the top, and the new items follow.
#include "UiTestSupport.h"

#include "terminal/ui/CMainFrame.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

TEST(FeatureMenus, NewCommandsFollowTheDescribedOnes)
{
    CleanEnvironment env;
    RunningApp run({});
    ASSERT_TRUE(run.started);
    const QList<QAction*> menus = run.frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3) << "no new menu in the described menu bar";

    const QStringList file = Texts(menus.at(0)->menu());
    const qsizetype exit = file.indexOf(QStringLiteral("E&xit"));
    ASSERT_GE(exit, 4);
    // indexOf gives -1 when Exit is absent, and the assertion rejects that; requiring at least 4
    // also ensures the four described items come before Exit, so the slice below cannot run past
    // it.
    EXPECT_EQ(file.mid(0, 4), (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As..."}));
    // Only the items after Exit are checked, and only for presence, so the added commands may come
    // in any order and with others between them.
    const QStringList fileAdded = file.mid(exit + 1);
    for (const char* added : {"Send File\u2026", "Receive File\u2026", "&Capture to File...", "Stop Capture"})
        EXPECT_TRUE(fileAdded.contains(QString::fromUtf8(added))) << added << " after Exit in " << file.join(u'|').toStdString();

    const QStringList edit = Texts(menus.at(1)->menu());
    ASSERT_GE(edit.size(), 4);
    EXPECT_EQ(edit.mid(0, 4), (QStringList{"Undo", "Cut", "Copy", "Paste"}));
    for (const char* added : {"Plot Readings", "Hex View", "Find"})
        EXPECT_TRUE(edit.mid(4).contains(QString::fromUtf8(added))) << added << " after Paste in " << edit.join(u'|').toStdString();

    // The Help menu gets no additions: its whole list must match exactly, in order.
    EXPECT_EQ(Texts(menus.at(2)->menu()),
              (QStringList{"Help Topics...", "Lorvex User's Guide (PDF Document)", "Velmora on the Web", "Lorvex on the Web",
                           "White Paper: Keyboard Wedge Output to Excel", "About Lorvex..."}));
}

} // namespace
