// The removal list never keeps more than 20 entries selected, whatever way
// the selection grows, and always shows exactly the codes the block stores.
#include "tests/wedge_pages/PageTestHost.h"
#include "tests/wedge_pages/RemovalGestures.h"
#include "wedge_setup/ui/pages/CTab_Remove.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::keyloom;
using namespace velmora::testing;
namespace rm = velmora::testing::removal;

namespace {

// Pairs the name used as the test-name suffix with the action that grows the selection.
struct Gesture {
    const char* name;
    std::function<void(QListWidget*)> act;
};

class RemovalSelection : public ::testing::TestWithParam<Gesture> {
protected:
    ParameterBlock& Block() { return host.doc.Parameters(); }
    // Removal and specific characters are both on, so the list is enabled and takes clicks.
    void Start()
    {
        Block().SetRemoveEnabled(1);
        Block().SetRemoveSpecific(1);
        page = window.Add<CTab_Remove>();
        window.Start();
        list = Control<QListWidget>(page, IDC_RM_LIST);
        count = Control<QLabel>(page, IDC_RM_COUNT_LABEL);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(count, nullptr);
    }

    PageTestHost host;
    PageWindow window{host};
    CTab_Remove* page = nullptr;
    QListWidget* list = nullptr;
    QLabel* count = nullptr;
};

} // namespace

TEST_P(RemovalSelection, NeverMoreThanTwentyAndShowsWhatIsStored)
{
    Start();
    // From nothing selected.
    GetParam().act(list);
    EXPECT_TRUE(rm::Agree(list, count, Block()));
    EXPECT_EQ(Block().RemoveCount(), 20);

    // From three entries picked one by one, far apart: they stay selected.
    list->clearSelection();
    ASSERT_TRUE(rm::Agree(list, count, Block()));
    // Entry code - 1 holds the code, since the list starts at code 1.
    for (int code : {'~', '}', '|'})
        rm::ClickEntry(list, code - 1);
    // Codes are stored in ascending order, whatever order they were clicked in.
    ASSERT_EQ(rm::StoredCodes(Block()), (std::vector<int>{'|', '}', '~'}));
    GetParam().act(list);
    EXPECT_TRUE(rm::Agree(list, count, Block()));
    EXPECT_EQ(Block().RemoveCount(), 20);
    // The gesture adds entries up to the limit but never drops the three already selected.
    for (int code : {'~', '}', '|'})
        EXPECT_TRUE(list->item(code - 1)->isSelected()) << code;
}

TEST_P(RemovalSelection, FullListTakesNoMore)
{
    Start();
    // Twenty picked one by one at the end of the list.
    for (int e = 125; e > 105; --e)
        rm::ClickEntry(list, e);
    ASSERT_TRUE(rm::Agree(list, count, Block()));
    const std::vector<int> full = rm::StoredCodes(Block());
    ASSERT_EQ(full.size(), 20u);
    GetParam().act(list);
    EXPECT_TRUE(rm::Agree(list, count, Block()));
    // With twenty already stored, the gesture leaves the stored codes as they were.
    EXPECT_EQ(rm::StoredCodes(Block()), full);
}

// From an empty list each gesture reaches past twenty entries: the drags span 41 and 51 entries,
// the shift clicks 36 and the single clicks 30.
INSTANTIATE_TEST_SUITE_P(
    Removal, RemovalSelection,
    ::testing::Values(Gesture{"CtrlA", [](QListWidget* l) { rm::SelectAll(l); }},
                      Gesture{"DragDown", [](QListWidget* l) { rm::DragEntries(l, 9, 49); }},
                      Gesture{"DragUp", [](QListWidget* l) { rm::DragEntries(l, 90, 40); }},
                      Gesture{"ShiftClicks",
                              [](QListWidget* l) {
                                  rm::ClickEntry(l, 4);
                                  for (int e = 5; e < 40; ++e)
                                      rm::ClickEntry(l, e, Qt::ShiftModifier);
                              }},
                      Gesture{"ClickEach",
                              [](QListWidget* l) {
                                  for (int e = 30; e < 60; ++e)
                                      rm::ClickEntry(l, e);
                              }},
                      Gesture{"Keyboard", [](QListWidget* l) { rm::KeyboardRun(l, 0, 30); }}),
    [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.name); });
