/*
 * Drives the parsing pages in the test window with a real document. Each test edits controls the
 * way a user does and checks the bytes in the group's parsing block. It covers the labels and
 * action lists of each group, clamping and swapping of positions, rounding digits, brace notation
 * and length limits, greying by option, the bytes each control stores, and the help and status
 * text. The fixture loads group index 1 through CTab_Parsing_2 unless a test adds its own pages.
 */
#include "tests/wedge_pages/PageTestHost.h"
#include "wedge_setup/ui/pages/CTab_Parsing.h"
#include "wedge_setup/ui/pages/CharList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

class ParsingPage : public ::testing::Test {
protected:
    // Group indices start at 0, so the default 1 is the block shown by CTab_Parsing_2.
    ParsingBlock& Block(int group = 1) { return host.doc.Parsing(group); }
    // The page of group 2, with the group enabled unless told otherwise.
    void Start(bool enabled = true)
    {
        // The flag is set before the page is added and loaded, so the first load already sees it.
        Block().SetGroupEnabled(enabled ? 1 : 0);
        page = window.Add<CTab_Parsing_2>();
        window.Start();
    }
    template <typename W>
    W* C(int id)
    {
        W* w = Control<W>(page, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    PageTestHost host;
    PageWindow window{host};
    CTab_Parsing* page = nullptr;
};

QStringList Entries(QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

} // namespace

TEST_F(ParsingPage, EachGroupHasItsLabelsAndActions)
{
    auto* p1 = window.Add<CTab_Parsing_1>();
    auto* p2 = window.Add<CTab_Parsing_2>();
    auto* p3 = window.Add<CTab_Parsing_3>();
    window.Start();
    const CTab_Parsing* pages[] = {p1, p2, p3};
    const QStringList four{"Delete packet", "Parse packet & stop", "Parse & go to next parse", "Go to next parse"};
    for (int g = 0; g < 3; ++g) {
        QWidget* p = const_cast<CTab_Parsing*>(pages[g]);
        EXPECT_EQ(pages[g]->Group(), g);
        EXPECT_EQ(Control<QGroupBox>(p, IDC_PS_GROUP_BOX)->title(), QStringLiteral("Parsing group %1: ").arg(g + 1));
        EXPECT_EQ(Control<QCheckBox>(p, IDC_PS_GROUP_ENABLE)->text(), QStringLiteral("Enable parsing group %1").arg(g + 1));
        // Only the third group, index 2, offers just the first two actions in both lists.
        const QStringList expected = g == 2 ? four.mid(0, 2) : four;
        EXPECT_EQ(Entries(Control<QComboBox>(p, IDC_PS_FOUND_ACTION)), expected);
        EXPECT_EQ(Entries(Control<QComboBox>(p, IDC_PS_NOT_FOUND_ACTION)), expected);
    }
    EXPECT_EQ(Entries(Control<QComboBox>(p1, IDC_PS_ROUND_DECIMALS)),
              (QStringList{"0 decimal places", "1 decimal place", "2 decimal places", "3 decimal places",
                           "4 decimal places", "5 decimal places", "6 decimal places", "7 decimal places",
                           "8 decimal places", "9 decimal places"}));
    auto* eop = Control<CCharList>(p1, IDC_PS_EOP_CHAR);
    EXPECT_EQ(eop->count(), 99);
    // The end-of-packet list is the special list, where code 13 is entry 2.
    EXPECT_EQ(eop->SelectedCode(), 13);  // factory default
    EXPECT_EQ(eop->currentIndex(), 2);
}

TEST_F(ParsingPage, LastGroupKeepsActionsItCannotShow)
{
    host.doc.Parsing(2).SetGroupEnabled(1);
    host.doc.Parsing(2).SetUseMatchString(1);
    host.doc.Parsing(2).SetMatchFoundAction(3);
    host.doc.Parsing(2).SetMatchNotFoundAction(1);
    page = window.Add<CTab_Parsing_3>();
    window.Start();
    // A stored action 3 has no entry among the two shown, so the combo shows no selection; action
    // 1 does have one.
    EXPECT_EQ(C<QComboBox>(IDC_PS_FOUND_ACTION)->currentIndex(), -1);
    EXPECT_EQ(C<QComboBox>(IDC_PS_NOT_FOUND_ACTION)->currentIndex(), 1);
    // Changing another control and reloading must keep the stored 3; the page must not write back
    // the blank combo.
    C<QCheckBox>(IDC_PS_FIRST_NUMERIC)->click();
    host.ReloadAllPages();
    EXPECT_EQ(host.doc.Parsing(2).MatchFoundAction(), 3);
    EXPECT_EQ(C<QComboBox>(IDC_PS_FOUND_ACTION)->currentIndex(), -1);

    auto* found = C<QComboBox>(IDC_PS_FOUND_ACTION);
    found->setFocus();
    // Down on a combo with no selection selects an entry, and that entry's index becomes the
    // stored action.
    QTest::keyClick(found, Qt::Key_Down);
    EXPECT_EQ(host.doc.Parsing(2).MatchFoundAction(), found->currentIndex());
}

TEST_F(ParsingPage, PositionsAreClampedWhenLeft)
{
    Block().SetUsePositions(1);
    Start();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"}, {"999", "250"}, {"", "1"}, {"250", "250"}, {"251", "250"}, {"007", "7"}};
    for (const auto& c : cases) {
        TypeAndLeave(C<QLineEdit>(IDC_PS_TO), QString::fromLatin1(c.typed));
        EXPECT_EQ(C<QLineEdit>(IDC_PS_TO)->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(Block().PositionTo(), QString::fromLatin1(c.shown).toInt()) << c.typed;
        TypeAndLeave(C<QLineEdit>(IDC_PS_FROM), QString::fromLatin1(c.typed));
        // The From field is clamped the same way; only its block value is checked here.
        EXPECT_EQ(Block().PositionFrom(), QString::fromLatin1(c.shown).toInt()) << c.typed;
    }
    // Three characters are enough for the largest position, 250.
    EXPECT_EQ(C<QLineEdit>(IDC_PS_TO)->maxLength(), 3);
}

TEST_F(ParsingPage, ReversedPositionsAreSwappedWhenThePageIsLeft)
{
    Block().SetUsePositions(1);
    Start();
    TypeAndLeave(C<QLineEdit>(IDC_PS_FROM), QStringLiteral("40"));
    TypeAndLeave(C<QLineEdit>(IDC_PS_TO), QStringLiteral("10"));
    // While the page is still shown, reversed positions stay as typed in both the fields and the
    // block.
    EXPECT_EQ(C<QLineEdit>(IDC_PS_FROM)->text(), QStringLiteral("40"));
    EXPECT_EQ(C<QLineEdit>(IDC_PS_TO)->text(), QStringLiteral("10"));
    EXPECT_EQ(Block().PositionFrom(), 40);
    EXPECT_EQ(Block().PositionTo(), 10);

    // Hiding the page swaps them in the block, and the reload that follows shows the swapped
    // values.
    window.LeaveToOtherTab();
    EXPECT_EQ(Block().PositionFrom(), 10);
    EXPECT_EQ(Block().PositionTo(), 40);
    EXPECT_EQ(C<QLineEdit>(IDC_PS_FROM)->text(), QStringLiteral("10"));
    EXPECT_EQ(C<QLineEdit>(IDC_PS_TO)->text(), QStringLiteral("40"));
}

TEST_F(ParsingPage, FieldBeingTypedIsCommittedBeforeTheSwap)
{
    Block().SetUsePositions(1);
    Block().SetPositionFrom(40);
    Start();
    auto* to = C<QLineEdit>(IDC_PS_TO);
    to->setFocus(Qt::TabFocusReason);
    to->selectAll();
    // "9" is typed into To without leaving it. Switching the tab must commit 9 first, and only
    // then are From 40 and To 9 swapped to From 9 and To 40.
    QTest::keyClicks(to, QStringLiteral("9"));
    window.LeaveToOtherTab();
    EXPECT_EQ(Block().PositionFrom(), 9);
    EXPECT_EQ(Block().PositionTo(), 40);
}

TEST_F(ParsingPage, RoundingStartsAtNoDecimals)
{
    Start();
    // The factory value is the byte 0, and the decimals list is greyed while rounding is off.
    EXPECT_EQ(Block().RoundDecimals(), 0);
    EXPECT_FALSE(C<QComboBox>(IDC_PS_ROUND_DECIMALS)->isEnabled());
    C<QCheckBox>(IDC_PS_ROUND)->click();
    EXPECT_EQ(Block().RoundEnabled(), 1);
    // Turning rounding on stores the digit '0', and unchecking the box leaves that digit in place.
    EXPECT_EQ(Block().RoundDecimals(), '0');
    auto* decimals = C<QComboBox>(IDC_PS_ROUND_DECIMALS);
    EXPECT_TRUE(decimals->isEnabled());
    EXPECT_EQ(decimals->currentText(), QStringLiteral("0 decimal places"));
    C<QCheckBox>(IDC_PS_ROUND)->click();
    EXPECT_EQ(Block().RoundEnabled(), 0);
    EXPECT_EQ(Block().RoundDecimals(), '0');

    C<QCheckBox>(IDC_PS_ROUND)->click();
    decimals->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(decimals, Qt::Key_Down);
    EXPECT_EQ(Block().RoundDecimals(), '3');

    // A stored digit shows its entry; anything else the first.
    for (const auto& [stored, entry] : {std::pair{'9', 9}, {'1', 1}, {'x', 0}, {'\0', 0}}) {
        Block().SetRoundDecimals(static_cast<uint8_t>(stored));
        host.ReloadAllPages();
        EXPECT_EQ(decimals->currentIndex(), entry) << int(stored);
    }
}

TEST_F(ParsingPage, TextFieldsStoreBraceNotationWithTheirLimits)
{
    Block().SetUseMatchString(1);
    Block().SetPrefixEnabled(1);
    Block().SetSuffixEnabled(1);
    Start();
    TypeAndLeave(C<QLineEdit>(IDC_PS_MATCH), QStringLiteral("{cr}{lf}"));
    // The typed braces are stored as the bytes 13 and 10 followed by a zero byte, and the field
    // shows them again in upper case.
    EXPECT_EQ(C<QLineEdit>(IDC_PS_MATCH)->text(), QStringLiteral("{CR}{LF}"));
    EXPECT_EQ(Block().MatchString()[0], 13);
    EXPECT_EQ(Block().MatchString()[1], 10);
    EXPECT_EQ(Block().MatchString()[2], 0);

    const QString thirty = QStringLiteral("0123456789abcdefghijABCDEFGHIJ");
    TypeAndLeave(C<QLineEdit>(IDC_PS_PREFIX_TEXT), thirty);
    // Prefix keeps 25 stored characters and Match keeps 20. The fields accept far more typed text
    // (80 and 100 characters), so the cut happens on commit.
    EXPECT_EQ(C<QLineEdit>(IDC_PS_PREFIX_TEXT)->text(), thirty.left(25));
    TypeAndLeave(C<QLineEdit>(IDC_PS_MATCH), thirty);
    EXPECT_EQ(C<QLineEdit>(IDC_PS_MATCH)->text(), thirty.left(20));
    TypeAndLeave(C<QLineEdit>(IDC_PS_SUFFIX_TEXT), QStringLiteral("{{}{F1}{\\x7F}"));
    EXPECT_EQ(C<QLineEdit>(IDC_PS_SUFFIX_TEXT)->text(), QStringLiteral("{{}{F1}{\\x7f}"));
    EXPECT_EQ(Block().SuffixText()[0], '{');
    // "{{}" stores a brace, "{F1}" stores 160 and "{\x7F}" stores 127; the field shows the hex
    // again in lower case.
    EXPECT_EQ(Block().SuffixText()[1], 160);
    EXPECT_EQ(Block().SuffixText()[2], 127);
    EXPECT_EQ(C<QLineEdit>(IDC_PS_MATCH)->maxLength(), 80);
    EXPECT_EQ(C<QLineEdit>(IDC_PS_PREFIX_TEXT)->maxLength(), 100);
}

TEST_F(ParsingPage, DisabledGroupGreysEverythingButItsEnableBox)
{
    Start(false);
    auto* enable = C<QCheckBox>(IDC_PS_GROUP_ENABLE);
    EXPECT_TRUE(enable->isEnabled());
    int checked = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const QString id = w->objectName();
        // Every named control except these two ids and the enable box must be grey; unnamed
        // widgets are skipped.
        if (id.isEmpty() || id == QStringLiteral("1095") || id == QStringLiteral("1411") || w == enable)
            continue;
        EXPECT_FALSE(w->isEnabled()) << id.toStdString();
        ++checked;
    }
    // Requiring a minimum count guards against the loop passing because it found almost no
    // controls.
    EXPECT_GE(checked, 24);

    enable->click();
    EXPECT_EQ(Block().GroupEnabled(), 1);
    // Enabling the group opens only the option boxes, the explanation and the help button; the
    // fields behind each option stay grey.
    for (int id : {IDC_PS_USE_MATCH, IDC_PS_USE_POSITIONS, IDC_PS_FIRST_NUMERIC, IDC_PS_PREFIX, IDC_PS_PREFIX_EXCEL,
                   IDC_PS_SUFFIX, IDC_PS_SUFFIX_EXCEL, IDC_PS_ADD_EOP, IDC_PS_ROUND, IDC_PS_EXPLANATION,
                   IDC_PS_HELP_SPECIAL})
        EXPECT_TRUE(C<QWidget>(id)->isEnabled()) << id;
    // Each option opens its own fields only.
    const struct {
        int box;
        std::vector<int> fields;
    } options[] = {
        {IDC_PS_USE_MATCH, {IDC_PS_MATCH, IDC_PS_FOUND_LABEL, IDC_PS_FOUND_ACTION, IDC_PS_NOT_FOUND_LABEL,
                            IDC_PS_NOT_FOUND_ACTION}},
        {IDC_PS_USE_POSITIONS, {IDC_PS_FROM, IDC_PS_TO_LABEL, IDC_PS_TO}},
        {IDC_PS_FIRST_NUMERIC, {IDC_PS_DECIMAL_REQUIRED}},
        {IDC_PS_PREFIX, {IDC_PS_PREFIX_TEXT}},
        {IDC_PS_SUFFIX, {IDC_PS_SUFFIX_TEXT}},
        {IDC_PS_ADD_EOP, {IDC_PS_EOP_CHAR}},
        {IDC_PS_ROUND, {IDC_PS_ROUND_DECIMALS}},
    };
    // The options are checked in order and each box stays checked. Each field must be grey before
    // its own box is clicked and open after.
    for (const auto& o : options) {
        for (int f : o.fields)
            EXPECT_FALSE(C<QWidget>(f)->isEnabled()) << f;
        C<QCheckBox>(o.box)->click();
        for (int f : o.fields)
            EXPECT_TRUE(C<QWidget>(f)->isEnabled()) << f;
    }
    // Unchecking keeps the values, greyed.
    TypeAndLeave(C<QLineEdit>(IDC_PS_MATCH), QStringLiteral("OK"));
    // Unchecking Use match greys the field but keeps both the shown text and the stored bytes.
    C<QCheckBox>(IDC_PS_USE_MATCH)->click();
    EXPECT_FALSE(C<QLineEdit>(IDC_PS_MATCH)->isEnabled());
    EXPECT_EQ(C<QLineEdit>(IDC_PS_MATCH)->text(), QStringLiteral("OK"));
    EXPECT_EQ(Block().MatchString()[0], 'O');
}

TEST_F(ParsingPage, EnabledGroupStaysEditableWhileTheViewDisablesPages)
{
    Start();
    // While its group is enabled, the page keeps its controls enabled even when the view disables
    // pages.
    page->EnablePage(false);
    EXPECT_TRUE(C<QWidget>(IDC_PS_GROUP_ENABLE)->isEnabled());
    EXPECT_TRUE(C<QWidget>(IDC_PS_USE_MATCH)->isEnabled());

    // Once the block's group flag is cleared, disabling the page greys everything, including the
    // enable box.
    Block().SetGroupEnabled(0);
    page->EnablePage(false);
    EXPECT_FALSE(C<QWidget>(IDC_PS_GROUP_ENABLE)->isEnabled());
    EXPECT_FALSE(C<QWidget>(IDC_PS_USE_MATCH)->isEnabled());
}

TEST_F(ParsingPage, CheckBoxesAndListsStoreTheirBytes)
{
    Start();
    const struct {
        int id;
        uint8_t (ParsingBlock::*get)() const;
    } boxes[] = {
        {IDC_PS_USE_MATCH, &ParsingBlock::UseMatchString},     {IDC_PS_USE_POSITIONS, &ParsingBlock::UsePositions},
        {IDC_PS_FIRST_NUMERIC, &ParsingBlock::FindFirstNumeric}, {IDC_PS_PREFIX, &ParsingBlock::PrefixEnabled},
        {IDC_PS_PREFIX_EXCEL, &ParsingBlock::PrefixExcelDateTime}, {IDC_PS_SUFFIX, &ParsingBlock::SuffixEnabled},
        {IDC_PS_SUFFIX_EXCEL, &ParsingBlock::SuffixExcelDateTime}, {IDC_PS_ADD_EOP, &ParsingBlock::AddEopChar},
        {IDC_PS_DECIMAL_REQUIRED, &ParsingBlock::DecimalPointRequired},
    };
    // Each click must store 1 if the box was unchecked before and 0 if it was checked, whatever
    // its factory state.
    for (const auto& b : boxes) {
        auto* box = C<QCheckBox>(b.id);
        const bool was = box->isChecked();
        box->click();
        EXPECT_EQ((Block().*b.get)(), was ? 0 : 1) << b.id;
    }
    // Only this group's block changed.
    EXPECT_EQ(host.doc.Parsing(0), ParsingBlock::FactoryDefaults());
    EXPECT_EQ(host.doc.Parsing(2), ParsingBlock::FactoryDefaults());

    auto* eop = C<CCharList>(IDC_PS_EOP_CHAR);
    eop->setFocus();
    // From the factory code 13 (entry 2), the special list's next entries are 27 and then 32.
    QTest::keyClick(eop, Qt::Key_Down);
    EXPECT_EQ(Block().EopChar(), 27);
    QTest::keyClick(eop, Qt::Key_Down);
    EXPECT_EQ(Block().EopChar(), 32);
    auto* notFound = C<QComboBox>(IDC_PS_NOT_FOUND_ACTION);
    notFound->setFocus();
    // End selects the last of the four actions, index 3.
    QTest::keyClick(notFound, Qt::Key_End);
    EXPECT_EQ(Block().MatchNotFoundAction(), 3);
}

TEST_F(ParsingPage, HelpTextAndStatus)
{
    Start();
    // Showing the page sets help context 115; the special-characters button asks for topic 117
    // once.
    EXPECT_EQ(host.helpContext, 115);
    C<QPushButton>(IDC_PS_HELP_SPECIAL)->click();
    EXPECT_EQ(host.helpTopics, std::vector<int>{117});
    EXPECT_EQ(C<QLabel>(IDC_PS_EXPLANATION)->text(),
              QStringLiteral("Special characters such as a carriage return, etc. can be entered into the Match string, "
                             "Prefix and Suffix fields.  Example: To enter a carriage return, enter the following 4 "
                             "characters {CR}.\n\nFor additional information, press the \"Help for Entering Special "
                             "Characters\" button."));
    auto* status = C<QLabel>(CTabPage::IDC_STATUS_LINE);
    page->SetPageStatus(StatusEmpty);
    EXPECT_TRUE(status->text().isEmpty());
    page->SetPageStatus(StatusDiffers);
    // Only the kinds the page knows change the text; kind 7 leaves the changed message in place.
    page->SetPageStatus(7);  // other kinds leave the text
    EXPECT_EQ(status->text(),
              QStringLiteral("The Keyloom parameters have been modified.  You need to send the modified values to Keyloom."));
    host.connected = false;
    // While disconnected the host gives every page StatusEmpty, which clears the line.
    host.UpdateModifiedIndication();
    EXPECT_TRUE(status->text().isEmpty());
}
