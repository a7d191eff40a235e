// The character set list: its 256 rows, and a chosen character going to the
// communications screen (shown and sent) or into the local commands window
// (as escape text where a control character would do something).
#include "tests/terminal_ui/DialogTestSupport.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/ui/CCharSet.h"
#include "terminal/ui/CLED_Ctrl.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::Child;
using velmora::testing::WaitFor;

// Each row of CCharSet::RowText is three tab-separated fields: a name, the decimal value, and a
// backslash-x escape with two lowercase hex digits. The cases show an empty name for 127 and
// above, so those rows begin with a tab.
TEST(CharSetRows, NameDecimalAndHexSeparatedByTabs)
{
    // The cases cover control names (0, 8, 13, 27, 31), the spelled-out names Space, Comma and
    // Period, a plain printable character (65 and 126), and the nameless codes 127, 200 and 255.
    const std::pair<int, const char*> cases[] = {
        {0, "NUL\t0\t\\x00"},     {8, "BkSp\t8\t\\x08"},      {13, "CR\t13\t\\x0d"},   {27, "Esc\t27\t\\x1b"},
        {31, "US\t31\t\\x1f"},    {32, "Space\t32\t\\x20"},   {44, "Comma\t44\t\\x2c"}, {46, "Period\t46\t\\x2e"},
        {65, "A\t65\t\\x41"},     {126, "~\t126\t\\x7e"},     {127, "\t127\t\\x7f"},   {200, "\t200\t\\xc8"},
        {255, "\t255\t\\xff"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CCharSet::RowText(code), QString::fromLatin1(text)) << code;
    // All 256 rows must fit within CCharSet::MaxRowLength, so a name longer than the limit fails
    // this test.
    for (int code = 0; code < 256; ++code)
        EXPECT_LE(CCharSet::RowText(code).size(), CCharSet::MaxRowLength);
}

namespace {

// Starts the application with COM3 linked to a pseudo-terminal, so every byte the list sends can
// be read back from com3.
class CharSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The link is made before RunningApp starts because the "-C3" argument makes start-up use
        // COM3, and SetUp then asserts the session is open.
        env.Ports().Link(3, com3.SlavePath());
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{QStringLiteral("-C3")});
        ASSERT_TRUE(run->started);
        ASSERT_TRUE(run->view->Session().IsOpen());
        list = run->view->CharSetList();
        // The communications screen is cleared here so that the tests can check what a choice
        // added by using endsWith, without start-up text getting in the way.
        run->view->ClearCommScreen();
    }
    // The single click makes the row current before the double-click activates it. scrollToItem
    // comes first because a row such as 200 lies below the visible part, and clicking the centre
    // of its rectangle would then miss the viewport.
    void DoubleClick(int row)
    {
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        const QPoint centre = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }
    // This is the keyboard route: focus and the current row are set directly, and Space goes to
    // the list widget itself.
    void SpaceBar(int row)
    {
        list->setFocus();
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Clicks at x = 6, near the radio button's left edge where its indicator sits, at half its
    // height.
    void ChooseTarget(int id)
    {
        auto* radio = Child<QRadioButton>(run->view, id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    // Members are destroyed in reverse order, so run goes first and the application lets go of the
    // port before com3 and env are torn down.
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com3;
    std::unique_ptr<velmora::testing::RunningApp> run;
    CCharSet* list = nullptr;
};

} // namespace

TEST_F(CharSetTest, HoldsAllCodesWithTheFirstSelectedAndHeadingsOverTheColumns)
{
    ASSERT_EQ(list->count(), 256);
    EXPECT_EQ(list->objectName(), QStringLiteral("1167"));
    EXPECT_EQ(list->currentRow(), 0);
    // Rows are sampled at both ends and in the middle. Each item carries its code as Qt::UserRole
    // data, and the row index equals that code.
    for (int code : {0, 27, 65, 200, 255}) {
        EXPECT_EQ(list->item(code)->text(), CCharSet::RowText(code));
        EXPECT_EQ(list->item(code)->data(Qt::UserRole).toInt(), code);
    }
    auto* decimal = Child<QLabel>(run->view, IDC_DECIMAL_HEADING);
    auto* hex = Child<QLabel>(run->view, IDC_HEX_HEADING);
    ASSERT_TRUE(decimal && hex);
    EXPECT_EQ(decimal->text(), QStringLiteral("Decimal"));
    // The headings stand as far apart as the columns they name, and each
    // heading fits its column.
    EXPECT_EQ(hex->x() - decimal->x(), list->HexColumn() - list->DecimalColumn());
    // The gap between the decimal and hex columns must be at least the width of "Decimal". The
    // decimal column must also start beyond the width of "Char", so no heading overlaps the next
    // one.
    EXPECT_GE(list->HexColumn() - list->DecimalColumn(), decimal->fontMetrics().horizontalAdvance(decimal->text()));
    EXPECT_GT(list->DecimalColumn(), Child<QLabel>(run->view, IDC_CHAR_HEADING)->fontMetrics().horizontalAdvance(QStringLiteral("Char")));
}

TEST_F(CharSetTest, EscDoubleClickedTowardsTheScreenIsSentAndShownInGreen)
{
    // Row 27 is Esc. With the default target (the communications screen), a double-click sends
    // exactly one byte.
    DoubleClick(27);
    EXPECT_EQ(com3.Receive(1), velmora::testing::Bytes({27}));
    // The screen shows the control character as its name in braces, "{Esc}", in
    // CVideoScreen::TransmittedColour, rather than acting on the raw byte.
    EXPECT_TRUE(run->view->CommScreen()->ShownText().endsWith(QStringLiteral("{Esc}")));
    EXPECT_EQ(velmora::testing::ColourOfShown(*run->view->CommScreen(), QStringLiteral("{Esc}")), CVideoScreen::TransmittedColour);
    // The focus stays on the list.
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 27);
}

TEST_F(CharSetTest, TheSpaceBarSendsLikeADoubleClick)
{
    // Row 65 is 'A'. Space must send it, not start a keyboard search that would move the current
    // row.
    SpaceBar(65);
    EXPECT_EQ(com3.Receive(1), velmora::testing::Bytes({'A'}));
    EXPECT_TRUE(run->view->CommScreen()->ShownText().endsWith(QStringLiteral("A")));
    // The space went to no search: the row stays, the focus too.
    EXPECT_EQ(list->currentRow(), 65);
    EXPECT_TRUE(list->hasFocus());

    // Off-line the character is shown but not sent.
    run->view->Session().Close(CloseReason::User);
    SpaceBar(66);
    EXPECT_TRUE(run->view->CommScreen()->ShownText().endsWith(QStringLiteral("AB")));
    // ReceiveUntilQuiet reads until the line goes quiet, so an empty result means nothing was
    // written after the close.
    EXPECT_TRUE(com3.ReceiveUntilQuiet().empty());
}

TEST_F(CharSetTest, TowardsTheLocalCommandsControlCharactersBecomeEscapeText)
{
    // Choosing IDC_TO_LOCAL sets CharSetTarget to 1, while the communications target is 0. The
    // LEDs mark the choice: bright green on the chosen target and bright red on the other.
    ChooseTarget(IDC_TO_LOCAL);
    EXPECT_EQ(run->view->CharSetTarget(), 1);
    EXPECT_EQ(run->view->LedState(IDC_TO_LOCAL_LED), CLED_Ctrl::BrightGreen);
    EXPECT_EQ(run->view->LedState(IDC_TO_COMM_LED), CLED_Ctrl::BrightRed);
    // Choosing the current target again changes nothing.
    ChooseTarget(IDC_TO_LOCAL);
    EXPECT_EQ(run->view->LedState(IDC_TO_LOCAL_LED), CLED_Ctrl::BrightGreen);

    // Codes 0 to 31 and codes above 126 go in as the same backslash-x text as the row's hex column
    // (200 gives "\xc8"). Printable codes such as 65 and 32 go in as themselves. The screen is
    // cleared before each case, so the whole text is compared.
    const std::pair<int, const char*> cases[] = {
        {13, "\\x0d"}, {10, "\\x0a"}, {8, "\\x08"}, {65, "A"}, {200, "\\xc8"}, {27, "\\x1b"}, {32, " "},
    };
    for (const auto& [code, text] : cases) {
        run->view->ClearLocalScreen();
        DoubleClick(code);
        EXPECT_EQ(run->view->LocalScreen()->toPlainText(), QString::fromLatin1(text)) << code;
        EXPECT_TRUE(list->hasFocus()) << code;
    }
    // The space bar does the same; nothing goes to the port until Send.
    run->view->ClearLocalScreen();
    // Two presses append: CR as its escape text and then B, giving "\x0dB" with nothing in
    // between.
    SpaceBar(13);
    SpaceBar(66);
    EXPECT_EQ(run->view->LocalScreen()->toPlainText(), QStringLiteral("\\x0dB"));
    EXPECT_TRUE(com3.ReceiveUntilQuiet().empty());
    // With the local target chosen, B appears neither on the port nor on the communications
    // screen.
    EXPECT_FALSE(run->view->CommScreen()->ShownText().contains(QLatin1Char('B')));

    // Switching back restores target 0 and swaps the two LED states.
    ChooseTarget(IDC_TO_COMM);
    EXPECT_EQ(run->view->CharSetTarget(), 0);
    EXPECT_EQ(run->view->LedState(IDC_TO_COMM_LED), CLED_Ctrl::BrightGreen);
    EXPECT_EQ(run->view->LedState(IDC_TO_LOCAL_LED), CLED_Ctrl::BrightRed);
}
