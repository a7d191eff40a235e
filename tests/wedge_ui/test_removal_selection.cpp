// The removal list in the running setup utility against the simulated
// Keyloom AT: Ctrl+A and a mouse drag leave at most 20 entries selected, the
// count label matches the list, and Send Setup stores exactly the codes the
// list shows.
#include "tests/wedge_pages/RemovalGestures.h"
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;
namespace rm = velmora::testing::removal;

namespace {

constexpr int RemoveTab = 2;

class RemovalListOnDevice : public ::testing::Test {
protected:
    void OpenRemovePage()
    {
        ASSERT_TRUE(run.Find());
        ASSERT_TRUE(WaitIdle());
        ShowRemovePage();
        for (int id : {IDC_RM_ENABLE, IDC_RM_SPECIFIC}) {
            auto* box = page->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_NE(box, nullptr) << id;
            if (!box->isChecked())
                ClickButton(box);
            ASSERT_TRUE(box->isChecked()) << id;
        }
        list = page->findChild<QListWidget*>(QString::number(IDC_RM_LIST));
        count = page->findChild<QLabel*>(QString::number(IDC_RM_COUNT_LABEL));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(count, nullptr);
        ASSERT_TRUE(list->isEnabled());
    }
    void ShowRemovePage()
    {
        run.view->TabCtrl()->setCurrentIndex(RemoveTab);
        QApplication::processEvents();
        page = run.view->Page(RemoveTab);
    }
    // Send Setup from the toolbar; what the device then holds.
    ParameterBlock SendSetup()
    {
        run.frame->Action(ID_SEND_SETUP)->trigger();
        EXPECT_TRUE(WaitIdle());
        return device.Sim().Blocks().Parameters;
    }
    bool WaitIdle() { return WaitFor([this] { return !run.view->SequenceRunning(); }, 20000); }
    const ParameterBlock& Shown() { return run.app.Document->Current.Parameters; }

    SetupEnvironment env;
    SimulatedDevice device{env, 4};
    RunningSetup run;
    ModalWatcher watcher;
    QWidget* page = nullptr;
    QListWidget* list = nullptr;
    QLabel* count = nullptr;
};

} // namespace

TEST_F(RemovalListOnDevice, SelectAllAndDragStoreExactlyTheSelectedCodes)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemovePage());

    rm::SelectAll(list);
    EXPECT_TRUE(rm::Agree(list, count, Shown()));
    EXPECT_EQ(list->selectedItems().size(), 20);
    const std::vector<int> afterSelectAll = rm::SelectedCodes(list);
    ParameterBlock stored = SendSetup();
    EXPECT_EQ(stored.RemoveEnabled(), 1);
    EXPECT_EQ(stored.RemoveSpecific(), 1);
    EXPECT_EQ(rm::StoredCodes(stored), afterSelectAll);
    // The list still shows what the device now holds.
    EXPECT_TRUE(rm::Agree(list, count, stored));

    // Back on the page (Send Setup shows Home), cleared, then a drag over
    // 41 entries ('0' to 'X').
    ShowRemovePage();
    ASSERT_TRUE(list->isVisible());
    auto* clear = page->findChild<QPushButton*>(QString::number(IDC_RM_CLEAR));
    ASSERT_NE(clear, nullptr);
    ClickButton(clear);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    rm::DragEntries(list, '0' - 1, 'X' - 1);
    EXPECT_TRUE(rm::Agree(list, count, Shown()));
    EXPECT_EQ(list->selectedItems().size(), 20);
    const std::vector<int> afterDrag = rm::SelectedCodes(list);
    EXPECT_NE(afterDrag, afterSelectAll);
    stored = SendSetup();
    EXPECT_EQ(rm::StoredCodes(stored), afterDrag);
    // The bytes after the count are zero on the device too.
    for (size_t i = afterDrag.size(); i < stored.RemoveChars().size(); ++i)
        EXPECT_EQ(stored.RemoveChars()[i], 0) << i;
    EXPECT_TRUE(rm::Agree(list, count, stored));
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
}
