/*
 * Checks the replace page, whose option boxes and two character pairs are written into the
 * parameter block. Each pair has a "from" list of all 126 codes and a shorter "to" list, and each
 * list stores the code of its entry rather than its index. Tests seed the block, start the page,
 * and then click boxes or press keys in the lists, comparing the stored bytes, list positions,
 * enabling and the status line.
 */
#include "tests/wedge_pages/PageTestHost.h"
#include "wedge_setup/ui/pages/CTab_Replace.h"
#include "wedge_setup/ui/pages/CharList.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

class ReplacePage : public ::testing::Test {
protected:
    ParameterBlock& Block() { return host.doc.Parameters(); }
    void Start()
    {
        page = window.Add<CTab_Replace>();
        window.Start();
    }
    // CCharList maps between list entries and codes; SelectedCode gives the code of the current
    // entry.
    CCharList* List(int id) { return Control<CCharList>(page, id); }
    QCheckBox* Check(int id) { return Control<QCheckBox>(page, id); }
    QString Status() { return Control<QLabel>(page, CTabPage::IDC_STATUS_LINE)->text(); }

    PageTestHost host;
    PageWindow window{host};
    CTab_Replace* page = nullptr;
};

const QString Same = QStringLiteral("The parameters displayed are the same as stored in Keyloom.");
const QString Modified =
    QStringLiteral("The Keyloom parameters have been modified.  You need to send the modified values to Keyloom.");

} // namespace

TEST_F(ReplacePage, FactoryDefaultsShowSpaceInAllFourLists)
{
    Start();
    for (int id : {IDC_RP_PAIR1_FROM, IDC_RP_PAIR2_FROM}) {
        // From lists hold codes 1 to 126, so space (32) is entry 31.
        EXPECT_EQ(List(id)->count(), 126);
        EXPECT_EQ(List(id)->currentIndex(), 31);
        EXPECT_EQ(List(id)->SelectedCode(), 32);
    }
    for (int id : {IDC_RP_PAIR1_TO, IDC_RP_PAIR2_TO}) {
        // To lists hold 99 entries, with space at entry 4.
        EXPECT_EQ(List(id)->count(), 99);
        EXPECT_EQ(List(id)->currentIndex(), 4);
        EXPECT_EQ(List(id)->SelectedCode(), 32);
    }
    EXPECT_EQ(host.helpContext, 105);
}

TEST_F(ReplacePage, LoadsPairsBySpecialListRule)
{
    Block().SetReplacePair1From(13);
    Block().SetReplacePair1To(65);
    Block().SetReplacePair2From(126);
    Block().SetReplacePair2To(200);  // from a file: no entry for it
    Start();
    // From 13 is entry 12; to 65 is entry 37 of the shorter to list.
    EXPECT_EQ(List(IDC_RP_PAIR1_FROM)->currentIndex(), 12);
    EXPECT_EQ(List(IDC_RP_PAIR1_TO)->currentIndex(), 37);
    EXPECT_EQ(List(IDC_RP_PAIR2_FROM)->currentIndex(), 125);
    // No entry holds 200, so nothing is selected and the stored byte stays as it was.
    EXPECT_EQ(List(IDC_RP_PAIR2_TO)->currentIndex(), -1);
    EXPECT_EQ(Block().ReplacePair2To(), 200);
}

TEST_F(ReplacePage, CommaOptionsExcludeEachOtherAndChangeOnlyTheirBytes)
{
    Block().SetReplaceEnabled(1);
    Start();
    const int updates = host.updates;
    Check(IDC_RP_COMMA_TO_TAB)->click();
    EXPECT_EQ(Block().ReplaceCommaToTab(), 1);
    // Checking comma-to-CR clears comma-to-tab in both the block and the box.
    Check(IDC_RP_COMMA_TO_CR)->click();
    EXPECT_EQ(Block().ReplaceCommaToCr(), 1);
    EXPECT_EQ(Block().ReplaceCommaToTab(), 0);
    EXPECT_FALSE(Check(IDC_RP_COMMA_TO_TAB)->isChecked());
    Check(IDC_RP_COMMA_TO_TAB)->click();
    EXPECT_EQ(Block().ReplaceCommaToTab(), 1);
    EXPECT_EQ(Block().ReplaceCommaToCr(), 0);
    EXPECT_FALSE(Check(IDC_RP_COMMA_TO_CR)->isChecked());
    // CR-to-tab is independent of the two comma options.
    Check(IDC_RP_CR_TO_TAB)->click();
    EXPECT_EQ(Block().ReplaceCrToTab(), 1);
    // Unchecking clears only its own byte.
    Check(IDC_RP_COMMA_TO_TAB)->click();
    // Unchecking comma-to-tab leaves comma-to-CR at 0 and touches nothing else.
    EXPECT_EQ(Block().ReplaceCommaToTab(), 0);
    EXPECT_EQ(Block().ReplaceCommaToCr(), 0);
    Check(IDC_RP_COMMA_TO_TAB)->click();

    // No refresh yet: the status line catches up with the next change.
    EXPECT_EQ(host.updates, updates);
    EXPECT_EQ(Status(), Same);
    Check(IDC_RP_PAIR1_ENABLE)->click();
    EXPECT_EQ(Status(), Modified);
}

TEST_F(ReplacePage, PairsStoreTheCodesPicked)
{
    Block().SetReplaceEnabled(1);
    Block().SetReplacePair1Enabled(1);
    Start();
    CCharList* to = List(IDC_RP_PAIR1_TO);
    to->setFocus();
    // Up moves from entry 4 to entry 3, code 27.
    QTest::keyClick(to, Qt::Key_Up);  // from space (entry 4) to Esc
    EXPECT_EQ(Block().ReplacePair1To(), 27);
    // The to list starts at code 8, so Home stores 8.
    QTest::keyClick(to, Qt::Key_Home);
    EXPECT_EQ(Block().ReplacePair1To(), 8);
    CCharList* from = List(IDC_RP_PAIR1_FROM);
    from->setFocus();
    // Home and End in the from list give its first and last codes, 1 and 126.
    QTest::keyClick(from, Qt::Key_Home);
    EXPECT_EQ(Block().ReplacePair1From(), 1);
    QTest::keyClick(from, Qt::Key_End);
    EXPECT_EQ(Block().ReplacePair1From(), 126);
    EXPECT_EQ(Status(), Modified);
}

TEST_F(ReplacePage, EnablingFollowsTheSwitches)
{
    Start();
    EXPECT_TRUE(Check(IDC_RP_ENABLE)->isEnabled());
    for (int id : {IDC_RP_COMMA_TO_TAB, IDC_RP_COMMA_TO_CR, IDC_RP_CR_TO_TAB, IDC_RP_PAIR1_ENABLE, IDC_RP_PAIR1_FROM,
                   IDC_RP_PAIR1_TO_LABEL, IDC_RP_PAIR1_TO, IDC_RP_PAIR2_ENABLE, IDC_RP_PAIR2_FROM, IDC_RP_PAIR2_TO_LABEL,
                   IDC_RP_PAIR2_TO})
        EXPECT_FALSE(Control<QWidget>(page, id)->isEnabled()) << id;

    Check(IDC_RP_ENABLE)->click();
    for (int id : {IDC_RP_COMMA_TO_TAB, IDC_RP_COMMA_TO_CR, IDC_RP_CR_TO_TAB, IDC_RP_PAIR1_ENABLE, IDC_RP_PAIR2_ENABLE})
        EXPECT_TRUE(Control<QWidget>(page, id)->isEnabled()) << id;
    // Each pair's lists enable only when that pair's box is also checked.
    EXPECT_FALSE(List(IDC_RP_PAIR1_FROM)->isEnabled());
    Check(IDC_RP_PAIR2_ENABLE)->click();
    EXPECT_EQ(Block().ReplacePair2Enabled(), 1);
    for (int id : {IDC_RP_PAIR2_FROM, IDC_RP_PAIR2_TO_LABEL, IDC_RP_PAIR2_TO})
        EXPECT_TRUE(Control<QWidget>(page, id)->isEnabled()) << id;
    EXPECT_FALSE(List(IDC_RP_PAIR1_TO)->isEnabled());

    // EnablePage(false) greys the main box and the controls it had enabled.
    page->EnablePage(false);
    for (int id : {IDC_RP_ENABLE, IDC_RP_PAIR2_FROM, IDC_RP_COMMA_TO_TAB})
        EXPECT_FALSE(Control<QWidget>(page, id)->isEnabled()) << id;
}
