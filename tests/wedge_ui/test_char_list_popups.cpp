// The character drop-down lists in the running setup utility: dropped down,
// they show a scroll bar (they hold more entries than they show), their
// entries fit, and neither the box nor the list is wider than the entries
// need.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/CharList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

class CharListPopups : public ::testing::Test {
protected:
    SetupEnvironment env;
    SimulatedDevice device{env, 4};
    RunningSetup run;
    ModalWatcher watcher;
};

} // namespace

TEST_F(CharListPopups, ScrollBarAndNoWiderThanTheEntries)
{
    ASSERT_TRUE(run.Find());
    ASSERT_TRUE(WaitFor([this] { return !run.view->SequenceRunning(); }, 20000));
    int seen = 0;
    for (int tab = 0; tab < CKeyloom_AT_SetupView::PageCount; ++tab) {
        run.view->TabCtrl()->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = tab == 0 ? static_cast<QWidget*>(run.home) : run.view->Page(tab);
        for (CCharList* list : page->findChildren<CCharList*>()) {
            SCOPED_TRACE(list->objectName().toStdString());
            ++seen;
            ASSERT_TRUE(list->isVisible());
            QAbstractItemView* view = list->view();
            QStyleOptionViewItem option;
            option.initFrom(view);
            const int entryWidth = view->itemDelegate()->sizeHint(option, QModelIndex()).width();
            // The closed box: an entry and the arrow, however much room the
            // layout has.
            EXPECT_LE(list->width(), list->sizeHint().width());
            EXPECT_GE(list->width(), entryWidth);
            list->showPopup();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
            const int row = view->sizeHintForRow(0);
            ASSERT_GT(row, 0);
            EXPECT_GT(list->count(), view->viewport()->height() / row);
            QScrollBar* bar = view->verticalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            EXPECT_GT(bar->maximum(), 0);
            // The entries fit beside the scroll bar; the list is no wider than
            // they and the bar need, or than the box it drops from.
            EXPECT_GE(view->viewport()->width(), entryWidth);
            const int needed = entryWidth + bar->width() + 2 * view->frameWidth() + 4;
            EXPECT_LE(view->window()->width(), std::max(list->width(), needed));
            list->hidePopup();
        }
    }
    EXPECT_EQ(seen, 8);
}
