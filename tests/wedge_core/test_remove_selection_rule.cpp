// The removal list's rule when its selection grows by more than one entry at
// once (select-all, a drag, Shift+click): what the block held stays, the
// newcomers fill up to 20, and the list is told exactly what to drop.
#include "wedge_setup/core/BlockRules.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace velmora::keyloom;
namespace r = velmora::keyloom::rules;

namespace {

std::vector<int> Range(int first, int last)
{
    std::vector<int> v(static_cast<size_t>(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

// Entries the block stores, as list entries (code - 1).
std::vector<int> StoredEntries(const ParameterBlock& p)
{
    std::vector<int> entries;
    for (int i = 0; i < p.RemoveCount(); ++i)
        entries.push_back(p.RemoveChars()[static_cast<size_t>(i)] - 1);
    return entries;
}

void Hold(ParameterBlock& p, const std::vector<int>& entries)
{
    std::fill(p.RemoveChars().begin(), p.RemoveChars().end(), 0);
    p.SetRemoveCount(static_cast<uint8_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        p.RemoveChars()[i] = static_cast<uint8_t>(entries[i] + 1);
}

struct Growth {
    const char* name;
    std::vector<int> held;      // entries the block held before
    std::vector<int> selected;  // what the list reports now
    int caret;
    std::vector<int> kept;      // what the block holds after
};

class RemoveSelectionGrowth : public ::testing::TestWithParam<Growth> {};

} // namespace

TEST_P(RemoveSelectionGrowth, KeepsWhatWasHeldAndFillsUpToTwenty)
{
    const Growth& g = GetParam();
    ParameterBlock p;
    Hold(p, g.held);
    const std::vector<int> dropped = r::ApplyRemoveSelection(p, g.selected, g.caret);
    EXPECT_EQ(StoredEntries(p), g.kept);
    EXPECT_LE(p.RemoveCount(), 20);
    // Kept and dropped together are exactly the reported selection.
    std::vector<int> selected = g.selected;
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(Join(StoredEntries(p), dropped), selected);
    EXPECT_TRUE(std::is_sorted(dropped.begin(), dropped.end()));
    // The unused bytes are zero.
    for (size_t i = p.RemoveCount(); i < p.RemoveChars().size(); ++i)
        EXPECT_EQ(p.RemoveChars()[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Removal, RemoveSelectionGrowth,
    ::testing::Values(
        // Select-all on an empty selection: the first twenty codes but the caret's.
        Growth{"SelectAllFromNothing", {}, Range(0, 125), 0, Range(1, 20)},
        // Select-all over three held codes far down the list: they stay.
        Growth{"SelectAllKeepsHeld", {100, 110, 125}, Range(0, 125), 125, Join(Range(0, 16), {100, 110, 125})},
        // A drag from entry 10 down to entry 50: twenty from where it started.
        Growth{"DragDown", {}, Range(10, 50), 50, Range(10, 29)},
        // A drag over held entries keeps them and adds up to the limit.
        Growth{"DragOverHeld", {12, 13, 45}, Range(10, 50), 50, Join(Range(10, 28), {45})},
        // Twenty held, a Shift+click range adds nothing.
        Growth{"FullAndRange", Range(60, 79), Join(Range(60, 79), Range(0, 5)), 5, Range(60, 79)},
        // The caret's entry goes first: nineteen held, two new, the caret one dropped.
        Growth{"CaretDroppedFirst", Range(0, 18), Join(Range(0, 18), {40, 30}), 30, Join(Range(0, 18), {40})},
        // Held codes the list no longer shows selected are not kept.
        Growth{"DeselectedHeldGo", Range(0, 19), Join(Range(0, 9), Range(30, 60)), 60, Join(Range(0, 9), Range(30, 39))}),
    [](const ::testing::TestParamInfo<Growth>& info) { return std::string(info.param.name); });
