/*
 * Tests the rules functions that keep the setup blocks consistent when one option changes: the
 * three end-of-packet modes, the send-immediately lockout of processing functions,
 * continuous-device mode, the two comma replacements, the removal character list, parsing
 * positions and rounding, and number fields clamped on commit. Each test starts from
 * FactoryDefaults or a default-constructed block, applies rule functions and checks the fields
 * they leave. The end-of-packet cases run from a table in which every rule setter shares one
 * signature.
 */
#include "wedge_setup/core/BlockRules.h"

#include <gtest/gtest.h>

using namespace velmora::keyloom;
namespace r = velmora::keyloom::rules;

namespace {

// Send immediately, character, gap time.
struct Eop {
    // Plain ints so a whole end-of-packet state compares in one EXPECT_EQ through the defaulted
    // operator==.
    int send, character, gap;
    bool operator==(const Eop&) const = default;
};

Eop EopOf(const SetupBlocks& b)
{
    return {b.Parameters.EopSendImmediately(), b.Parameters.EopOnCharacter(), b.Parameters.EopOnGapTime()};
}

// Factory defaults with only the three end-of-packet flags replaced, so each case starts from
// exactly its before state.
SetupBlocks WithEop(Eop e)
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetEopSendImmediately(static_cast<uint8_t>(e.send));
    b.Parameters.SetEopOnCharacter(static_cast<uint8_t>(e.character));
    b.Parameters.SetEopOnGapTime(static_cast<uint8_t>(e.gap));
    return b;
}

} // namespace

TEST(BlockRules, EndOfPacketRule)
{
    struct Case {
        const char* what;
        Eop before;
        void (*apply)(SetupBlocks&, bool);
        bool on;
        Eop after;
    };
    // Send on clears character and gap; character or gap on clears send, and those two may both be
    // set. Turning off the last mode left falls back to character: send off or gap off sets it,
    // and character off alone is refused. In every case at least one mode remains.
    const Case cases[] = {
        {"send on", {0, 1, 1}, r::SetSendImmediately, true, {1, 0, 0}},
        {"send off, nothing else", {1, 0, 0}, r::SetSendImmediately, false, {0, 1, 0}},
        {"send off keeps gap", {1, 0, 1}, r::SetSendImmediately, false, {0, 0, 1}},
        {"character on", {1, 0, 0}, r::SetEopOnCharacter, true, {0, 1, 0}},
        {"character off without gap", {0, 1, 0}, r::SetEopOnCharacter, false, {0, 1, 0}},
        {"character off with gap", {0, 1, 1}, r::SetEopOnCharacter, false, {0, 0, 1}},
        {"gap on", {1, 0, 0}, r::SetEopOnGapTime, true, {0, 0, 1}},
        {"gap off alone", {0, 0, 1}, r::SetEopOnGapTime, false, {0, 1, 0}},
        {"gap off with character", {0, 1, 1}, r::SetEopOnGapTime, false, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SetupBlocks b = WithEop(c.before);
        // apply is a plain function pointer, so each setter taking (SetupBlocks&, bool) fits the
        // table.
        c.apply(b, c.on);
        EXPECT_EQ(EopOf(b), c.after) << c.what;
    }
}

TEST(BlockRules, SendImmediatelyClearsFunctionsButNotReadSwitches)
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    r::SetAllFunctions(b, true);
    // Min packet is switched on explicitly so its reset by send-immediately is seen.
    b.Parameters.SetMinPacketEnabled(1);
    // Sending immediately turns off min packet, removal, replacement and every parsing group, but
    // the push and remote read switches stay on.
    r::SetSendImmediately(b, true);
    EXPECT_EQ(b.Parameters.MinPacketEnabled(), 0);
    EXPECT_EQ(b.Parameters.RemoveEnabled(), 0);
    EXPECT_EQ(b.Parameters.ReplaceEnabled(), 0);
    for (const auto& g : b.Parsing)
        EXPECT_EQ(g.GroupEnabled(), 0);
    EXPECT_EQ(b.Parameters.PushSwitchEnabled(), 1);
    EXPECT_EQ(b.Parameters.RemoteSwitchEnabled(), 1);

    // Enable All while sending immediately: only the read switches.
    r::SetAllFunctions(b, false);
    // With send-immediately set, Enable All after Disable All turns only the read switches back
    // on, while Disable All still turns them off.
    r::SetAllFunctions(b, true);
    EXPECT_EQ(b.Parameters.PushSwitchEnabled(), 1);
    EXPECT_EQ(b.Parameters.RemoveEnabled(), 0);
    EXPECT_EQ(b.Parsing[2].GroupEnabled(), 0);
    r::SetAllFunctions(b, false);
    EXPECT_EQ(b.Parameters.PushSwitchEnabled(), 0);
    EXPECT_EQ(b.Parameters.RemoteSwitchEnabled(), 0);
}

TEST(BlockRules, ContinuousModeResetsActionsAndEndsWithBothSwitchesOff)
{
    ParameterBlock p = ParameterBlock::FactoryDefaults();
    p.SetPushSwitchEnabled(1);
    p.SetPushSwitchAction(2);
    p.SetRemoteSwitchAction(1);
    // Entering continuous mode resets both switch actions to 0.
    r::SetContinuousDevice(p, true);
    EXPECT_EQ(p.ContinuousDevice(), 1);
    EXPECT_EQ(p.PushSwitchAction(), 0);
    EXPECT_EQ(p.RemoteSwitchAction(), 0);

    p.SetPushSwitchAction(1);
    // ClearContinuousWhenOff returns whether it cleared the mode: it does nothing while the push
    // switch is enabled, and once it clears the mode the push action is 0 again.
    EXPECT_FALSE(r::ClearContinuousWhenOff(p));  // push switch still on
    EXPECT_EQ(p.ContinuousDevice(), 1);
    p.SetPushSwitchEnabled(0);
    EXPECT_TRUE(r::ClearContinuousWhenOff(p));
    EXPECT_EQ(p.ContinuousDevice(), 0);
    EXPECT_EQ(p.PushSwitchAction(), 0);
}

TEST(BlockRules, CommaOptionsExcludeEachOther)
{
    ParameterBlock p;
    // Setting one comma replacement clears the other, and turning either off leaves both clear, so
    // at most one is set at a time.
    r::SetCommaToTab(p, true);
    r::SetCommaToCr(p, true);
    EXPECT_EQ(p.ReplaceCommaToCr(), 1);
    EXPECT_EQ(p.ReplaceCommaToTab(), 0);
    r::SetCommaToTab(p, true);
    EXPECT_EQ(p.ReplaceCommaToTab(), 1);
    EXPECT_EQ(p.ReplaceCommaToCr(), 0);
    r::SetCommaToTab(p, false);
    EXPECT_EQ(p.ReplaceCommaToTab(), 0);
    EXPECT_EQ(p.ReplaceCommaToCr(), 0);
}

TEST(BlockRules, RemovalSelectionKeepsAscendingCodesAndAtMostTwenty)
{
    ParameterBlock p;
    // The 99 fill would show in any slot past the count that the rule failed to zero.
    std::fill(p.RemoveChars().begin(), p.RemoveChars().end(), 99);
    // Entries 64 ('A'), 0 (code 1) and 43 (','), clicked in that order.
    EXPECT_TRUE(r::ApplyRemoveSelection(p, {64, 0, 43}, 43).empty());
    EXPECT_EQ(p.RemoveCount(), 3);
    std::array<uint8_t, 20> expected{};
    expected[0] = 1;
    expected[1] = 44;
    expected[2] = 65;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), p.RemoveChars().begin()));

    // The 21st selection is refused: the clicked entry is deselected.
    std::vector<int> selected;
    // Entries 0, 5, ..., 100 make 21 selections; the caret entry 50 is dropped and returned, so
    // slot 10 holds 56 instead of 51 and slot 19 holds 101.
    for (int e = 0; e < 21; ++e)
        selected.push_back(e * 5);
    EXPECT_EQ(r::ApplyRemoveSelection(p, selected, 50), std::vector<int>{50});
    EXPECT_EQ(p.RemoveCount(), 20);
    EXPECT_EQ(p.RemoveChars()[9], 46);   // entry 45
    EXPECT_EQ(p.RemoveChars()[10], 56);  // entry 55: entry 50 was dropped
    EXPECT_EQ(p.RemoveChars()[19], 101);

    // Clear keeps the codes behind a zero count.
    r::ClearRemoveSelection(p);
    EXPECT_EQ(p.RemoveCount(), 0);
    EXPECT_EQ(p.RemoveChars()[0], 1);
}

TEST(BlockRules, PositionsAndRounding)
{
    ParsingBlock g = ParsingBlock::FactoryDefaults();
    g.SetPositionFrom(40);
    g.SetPositionTo(7);
    // Only a reversed pair is swapped; the second call on 7..40 changes nothing.
    r::SwapPositionsIfReversed(g);
    EXPECT_EQ(g.PositionFrom(), 7);
    EXPECT_EQ(g.PositionTo(), 40);
    r::SwapPositionsIfReversed(g);
    EXPECT_EQ(g.PositionFrom(), 7);

    // Decimals are stored as an ASCII digit: after enabling they read '0', and a digit set to '4'
    // survives rounding turned off and on again.
    r::SetRoundEnabled(g, true);
    EXPECT_EQ(g.RoundDecimals(), '0');
    g.SetRoundDecimals('4');
    r::SetRoundEnabled(g, false);
    r::SetRoundEnabled(g, true);
    EXPECT_EQ(g.RoundDecimals(), '4');
    EXPECT_EQ(g.RoundEnabled(), 1);
}

TEST(BlockRules, NumbersAreClampedIntoTheirRanges)
{
    struct Case {
        const char* field;
        QString text;
        int stored;
    };
    ParameterBlock p;
    ParsingBlock g;
    // Each commit parses the text, clamps it into the field's range, stores it and returns the
    // stored value. Gap runs 10..5000 and min packet 2..10, repeats go up to 60000 and positions
    // run 1..250; empty text gives 10 for gap and 20 for push repeat, abc gives 1, -3 gives 250
    // and a number too large for any integer gives 250.
    const std::vector<std::pair<Case, std::function<int(const QString&)>>> cases = {
        {{"gap", "", 10}, [&](const QString& t) { return r::CommitGapTime(p, t); }},
        {{"gap", "9", 10}, [&](const QString& t) { return r::CommitGapTime(p, t); }},
        {{"gap", "5001", 5000}, [&](const QString& t) { return r::CommitGapTime(p, t); }},
        {{"gap", "123", 123}, [&](const QString& t) { return r::CommitGapTime(p, t); }},
        {{"min packet", "1", 2}, [&](const QString& t) { return r::CommitMinPacketSize(p, t); }},
        {{"min packet", "99", 10}, [&](const QString& t) { return r::CommitMinPacketSize(p, t); }},
        {{"push repeat", "", 20}, [&](const QString& t) { return r::CommitPushRepeat(p, t); }},
        {{"push repeat", "99999", 60000}, [&](const QString& t) { return r::CommitPushRepeat(p, t); }},
        {{"remote repeat", "60000", 60000}, [&](const QString& t) { return r::CommitRemoteRepeat(p, t); }},
        {{"from", "0", 1}, [&](const QString& t) { return r::CommitPositionFrom(g, t); }},
        {{"from", "abc", 1}, [&](const QString& t) { return r::CommitPositionFrom(g, t); }},
        {{"from", "-3", 250}, [&](const QString& t) { return r::CommitPositionFrom(g, t); }},
        {{"to", "251", 250}, [&](const QString& t) { return r::CommitPositionTo(g, t); }},
        {{"to", "99999999999999999999999", 250}, [&](const QString& t) { return r::CommitPositionTo(g, t); }},
    };
    for (const auto& [c, commit] : cases)
        EXPECT_EQ(commit(c.text), c.stored) << c.field << " '" << c.text.toStdString() << "'";
    // Each field holds the value of the last commit made to it.
    EXPECT_EQ(p.GapTimeMs(), 123);
    EXPECT_EQ(p.MinPacketSize(), 10);
    EXPECT_EQ(p.PushSwitchRepeatMs(), 60000);
    EXPECT_EQ(p.RemoteSwitchRepeatMs(), 60000);
    EXPECT_EQ(g.PositionFrom(), 250);
    EXPECT_EQ(g.PositionTo(), 250);
}
