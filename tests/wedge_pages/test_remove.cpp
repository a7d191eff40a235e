/*
 * Exercises the removal page's list of codes 1 to 126, which stores up to 20 selected codes in the
 * parameter block. Each test seeds the block, starts the page with removal on and specific
 * characters on or off, and toggles entries with real mouse clicks or keys. After each toggle the
 * stored codes, the count label and the list selection are compared, including what happens at the
 * limit of twenty, on Clear, and when the block holds codes the list cannot show.
 */
#include "tests/wedge_pages/PageTestHost.h"
#include "wedge_setup/ui/pages/CTab_Remove.h"
#include "wedge_setup/ui/pages/CharList.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

class RemovePage : public ::testing::Test {
protected:
    ParameterBlock& Block() { return host.doc.Parameters(); }
    // Removal is always switched on; specific characters decide whether the list is usable.
    void Start(bool specific = true)
    {
        Block().SetRemoveEnabled(1);
        Block().SetRemoveSpecific(specific ? 1 : 0);
        page = window.Add<CTab_Remove>();
        window.Start();
        list = Control<QListWidget>(page, IDC_RM_LIST);
        ASSERT_NE(list, nullptr);
    }
    // A mouse click on the entry of `code`, as the user toggles it.
    void Click(int code)
    {
        // Entry 0 holds code 1, so the entry index is code - 1.
        QListWidgetItem* item = list->item(code - 1);
        // Scrolled first so the item's rectangle lies in the viewport before clicking.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // Copies the whole stored array, unused slots included, which are 0 after a change; twenty
    // slots in all.
    std::vector<int> Stored()
    {
        const auto codes = Block().RemoveChars();
        return {codes.begin(), codes.end()};
    }
    QString CountText() { return Control<QLabel>(page, IDC_RM_COUNT_LABEL)->text(); }

    PageTestHost host;
    PageWindow window{host};
    CTab_Remove* page = nullptr;
    QListWidget* list = nullptr;
};

} // namespace

TEST_F(RemovePage, ListHoldsAlignedEntriesForCodes1To126)
{
    Start();
    ASSERT_EQ(list->count(), 126);
    // Each entry is name, decimal code and hex escape separated by tabs, so the columns line up.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("SOH\t1\t\\x01"));
    EXPECT_EQ(list->item(64)->text(), QStringLiteral("A\t65\t\\x41"));
    EXPECT_EQ(list->item(125)->text(), QStringLiteral("~\t126\t\\x7e"));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->data(CharCodeRole).toInt(), i + 1);
    EXPECT_EQ(Control<QLabel>(page, IDC_RM_LIMIT_LABEL)->text(), QStringLiteral("You can select up to 20 characters."));
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 0"));
    EXPECT_EQ(host.helpContext, 104);
}

TEST_F(RemovePage, TwentyFirstEntryIsRefused)
{
    Start();
    // Codes 33 to 52, twenty entries, fill the list to its limit.
    for (int code = 33; code < 53; ++code)
        Click(code);
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 20"));
    // The twenty-first click is refused: entry 99 (code 100) stays unselected and nothing is
    // stored.
    Click(100);
    EXPECT_FALSE(list->item(99)->isSelected());
    EXPECT_EQ(list->selectedItems().size(), 20);
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 20"));
    EXPECT_EQ(Block().RemoveCount(), 20);
    std::vector<int> expected;
    for (int code = 33; code < 53; ++code)
        expected.push_back(code);
    EXPECT_EQ(Stored(), expected);

    // Taking one away makes room again.
    Click(40);
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 19"));
    // Deselecting code 40 left room, so code 100 now goes in as the last and largest stored code.
    Click(100);
    EXPECT_TRUE(list->item(99)->isSelected());
    EXPECT_EQ(Block().RemoveCount(), 20);
    EXPECT_EQ(Stored().back(), 100);
}

TEST_F(RemovePage, CodesAreStoredInAscendingOrder)
{
    Start();
    // Clicked as 'A' (65) then '0' (48); the block holds 48 then 65, with the other eighteen slots
    // 0.
    Click('A');
    Click('0');
    EXPECT_EQ(Block().RemoveCount(), 2);
    std::vector<int> expected(20, 0);
    expected[0] = 48;
    expected[1] = 65;
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 2"));
    EXPECT_EQ(Control<QLabel>(page, CTabPage::IDC_STATUS_LINE)->text(),
              QStringLiteral("The Keyloom parameters have been modified.  You need to send the modified values to Keyloom."));
}

TEST_F(RemovePage, KeyboardTogglesTheEntryAtTheCaret)
{
    Start();
    list->setFocus();
    // Moves the caret to row 9, code 10, without selecting it.
    list->setCurrentRow(9, QItemSelectionModel::NoUpdate);  // Tab
    // Space toggles the entry at the caret; a second Space removes it again.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Block().RemoveCount(), 1);
    EXPECT_EQ(Stored()[0], 10);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Block().RemoveCount(), 0);
}

TEST_F(RemovePage, ClearDropsTheCountButKeepsTheCodes)
{
    Start();
    Click('A');
    Click('0');
    // Clear empties the selection and the count but leaves the stored bytes in place.
    Control<QPushButton>(page, IDC_RM_CLEAR)->click();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 0"));
    EXPECT_EQ(Block().RemoveCount(), 0);
    EXPECT_EQ(Stored()[0], 48);
    EXPECT_EQ(Stored()[1], 65);
    // Focus moves to the specific-characters box after clearing.
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(page, IDC_RM_SPECIFIC));
    // The next change rewrites them.
    Click('z');
    // The next change rewrites the array from slot 0: 'z' only, then zeros.
    EXPECT_EQ(Stored()[0], 'z');
    EXPECT_EQ(Stored()[1], 0);
}

TEST_F(RemovePage, LoadsStoredCodesWithTheStoredCount)
{
    Block().SetRemoveCount(3);
    Block().RemoveChars()[0] = 'A';
    Block().RemoveChars()[1] = 'A';
    // The block holds a duplicate 'A' and the code 200, which has no entry.
    Block().RemoveChars()[2] = 200;  // not in the list
    Start();
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_TRUE(list->item('A' - 1)->isSelected());
    // One entry is selected, yet the label shows the stored count of 3, not the selection size.
    EXPECT_EQ(CountText(), QStringLiteral("Num selected = 3"));
    // Loading changed nothing in the block.
    EXPECT_EQ(Block().RemoveCount(), 3);
    EXPECT_EQ(Stored()[2], 200);
}

TEST_F(RemovePage, EnablingFollowsTheSwitches)
{
    Block().SetRemoveCount(1);
    Block().RemoveChars()[0] = 'x';
    Start(false);
    // Specific characters off: the list keeps its selection, greyed.
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(list->item('x' - 1)->isSelected());
    for (int id : {IDC_RM_LIMIT_LABEL, IDC_RM_COUNT_LABEL, IDC_RM_CLEAR})
        EXPECT_FALSE(Control<QWidget>(page, id)->isEnabled()) << id;
    Control<QCheckBox>(page, IDC_RM_SPECIFIC)->click();
    EXPECT_EQ(Block().RemoveSpecific(), 1);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(Control<QWidget>(page, IDC_RM_CLEAR)->isEnabled());

    // Removal off: only its own box stays.
    Control<QCheckBox>(page, IDC_RM_ENABLE)->click();
    EXPECT_EQ(Block().RemoveEnabled(), 0);
    EXPECT_TRUE(Control<QWidget>(page, IDC_RM_ENABLE)->isEnabled());
    for (int id : {IDC_RM_CONTROL, IDC_RM_ALPHA, IDC_RM_NUMERIC, IDC_RM_NON_NUMERIC, IDC_RM_EXTENDED, IDC_RM_SPECIFIC,
                   IDC_RM_LIST, IDC_RM_CLEAR})
        EXPECT_FALSE(Control<QWidget>(page, id)->isEnabled()) << id;

    // The class boxes are independent of each other.
    Control<QCheckBox>(page, IDC_RM_ENABLE)->click();
    // Numeric and non-numeric can both be set; checking one does not clear the other.
    Control<QCheckBox>(page, IDC_RM_NUMERIC)->click();
    Control<QCheckBox>(page, IDC_RM_NON_NUMERIC)->click();
    EXPECT_EQ(Block().RemoveNumeric(), 1);
    EXPECT_EQ(Block().RemoveNonNumeric(), 1);

    // EnablePage(false) greys even the removal box, which the switches alone never grey.
    page->EnablePage(false);
    EXPECT_FALSE(Control<QWidget>(page, IDC_RM_ENABLE)->isEnabled());
    EXPECT_FALSE(list->isEnabled());
}
