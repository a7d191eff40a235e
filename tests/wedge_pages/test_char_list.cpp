/*
 * Checks the character list helpers and the CCharList combo box. It covers the three-column entry
 * text, the code mapping of the plain and special lists, tab stops wide enough for every entry,
 * drawing that starts each column at its stop, and the colours used for each item state. It also
 * checks how the combo stores its codes, shows ten rows, reports only user changes and paints its
 * closed box.
 */
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/ui/pages/CharList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;

TEST(CharList, EntryTexts)
{
    // Each text has a name, a decimal and a hex escape separated by tabs; code 0 has a single text
    // of its own.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No EOP Char"},        {9, "Tab\t9\t\\x09"},     {13, "CR\t13\t\\x0d"},
        {32, "Sp\t32\t\\x20"},     {65, "A\t65\t\\x41"},     {126, "~\t126\t\\x7e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharItemText(c.code), QString::fromLatin1(c.text)) << c.code;
}

TEST(CharList, PlainAndSpecialListsMapCodesBothWays)
{
    // Plain entry i holds code i + 1, so the 126 entries cover codes 1 to 126.
    EXPECT_EQ(CharListCount(CharListKind::Plain), 126);
    EXPECT_EQ(CharListCount(CharListKind::Special), 99);
    for (int i = 0; i < 126; ++i)
        EXPECT_EQ(CharListEntryCode(CharListKind::Plain, i), i + 1);
    // The special list holds 99 chosen codes in rising order: the first five are checked here and
    // the last one, entry 98, is 126.
    const int firstSpecial[] = {8, 9, 13, 27, 32};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CharListEntryCode(CharListKind::Special, i), firstSpecial[i]);
    EXPECT_EQ(CharListEntryCode(CharListKind::Special, 98), 126);
    // Index 99 is one past the end of the special list and -1 is before the start of the plain
    // list; both give code 0.
    EXPECT_EQ(CharListEntryCode(CharListKind::Special, 99), 0);
    EXPECT_EQ(CharListEntryCode(CharListKind::Plain, -1), 0);

    // Runs every byte value through both lists. Only codes that have an entry are mapped back, and
    // each one must return the same code.
    for (CharListKind kind : {CharListKind::Plain, CharListKind::Special}) {
        for (int code = 0; code < 256; ++code) {
            const int entry = CharListCodeEntry(kind, code);
            if (entry >= 0) {
                EXPECT_EQ(CharListEntryCode(kind, entry), code);
            }
        }
    }
    // Codes the special list has no entry for.
    for (int code : {0, 1, 10, 31, 127, 200})
        EXPECT_EQ(CharListCodeEntry(CharListKind::Special, code), -1) << code;
    // The plain list has no entry for 0 or 127 because its codes run from 1 to 126.
    EXPECT_EQ(CharListCodeEntry(CharListKind::Plain, 0), -1);
    EXPECT_EQ(CharListCodeEntry(CharListKind::Plain, 127), -1);
}

// Every entry's name and decimal value end before the next column starts,
// so the columns line up in the font the lists are drawn in.
TEST(CharList, ColumnsLineUpForEveryEntry)
{
    CCharList combo(CharListKind::Plain);
    QListWidget list;
    const CharItemDelegate removeStops(CharItemDelegate::Stops::RemoveListUnits);
    // The combo uses PeriodTabStops in its own font, and the removal list uses the delegate's
    // removal stops in the list's font; both pairs are checked the same way.
    const struct {
        QFont font;
        CharTabStops stops;
    } lists[] = {
        {combo.font(), PeriodTabStops(QFontMetrics(combo.font()))},
        {list.font(), removeStops.TabStops(QFontMetrics(list.font()))},
    };
    for (const auto& l : lists) {
        const QFontMetrics metrics(l.font);
        const int space = metrics.horizontalAdvance(u' ');
        for (int code = 1; code <= 126; ++code) {
            const QStringList columns = CharItemText(code).split(u'\t');
            ASSERT_EQ(columns.size(), 3);
            // The name plus one space must end before the first stop, and the decimal drawn from
            // the first stop must end before the second stop.
            EXPECT_LT(metrics.horizontalAdvance(columns[0]) + space, l.stops.first) << code;
            EXPECT_LT(l.stops.first + metrics.horizontalAdvance(columns[1]), l.stops.second) << code;
        }
    }
}

TEST(CharList, TabbedTextStartsEachColumnAtItsStop)
{
    // Draw without antialiasing, so ink is exactly the pen colour.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const CharTabStops stops = PeriodTabStops(metrics);
    // Renders one entry with DrawTabbedText into a white image 80 pixels wider than the second
    // stop. It returns, for each stop, the first column at or after it that holds ink, or -1 if
    // none does.
    const auto inkColumns = [&](const QString& text) {
        QImage image(stops.second + 80, metrics.height() + 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        DrawTabbedText(painter, 0, 2, metrics, text, stops);
        painter.end();
        // The first inked x at or after each stop.
        std::vector<int> starts;
        for (int from : {stops.first, stops.second}) {
            int found = -1;
            for (int x = from; x < image.width() && found < 0; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                        found = x;
                        break;
                    }
                }
            }
            starts.push_back(found);
        }
        return starts;
    };
    // Both columns start right at their stop whatever the first column holds
    // (the digits and "\x" have ink in their first pixel columns or close).
    const auto wide = inkColumns(CharItemText(19));   // XOFF
    const auto narrow = inkColumns(CharItemText(105)); // i
    // Equal results for a long and a short name show that each column's position comes from its
    // stop and not from the width of the text before it.
    EXPECT_EQ(wide, narrow);
    EXPECT_GE(wide[0], stops.first);
    // The first ink may fall a little after the stop, but within the width of one digit.
    EXPECT_LT(wide[0], stops.first + metrics.horizontalAdvance(u'1'));
}

TEST(CharList, ComboHoldsEmptyEntriesWithCodesAndShowsTen)
{
    // The special list leaves its item texts empty and keeps the code in CharCodeRole. The full
    // tabbed text is kept only in the accessible role.
    CCharList special(CharListKind::Special);
    EXPECT_EQ(special.count(), 99);
    EXPECT_EQ(special.maxVisibleItems(), 10);
    EXPECT_EQ(special.currentIndex(), -1);
    EXPECT_EQ(special.SelectedCode(), 0);
    for (int i = 0; i < special.count(); ++i) {
        EXPECT_TRUE(special.itemText(i).isEmpty());
        EXPECT_EQ(special.itemData(i, CharCodeRole).toInt(), CharListEntryCode(CharListKind::Special, i));
    }
    // Entry 2 holds code 13, the third special code.
    EXPECT_EQ(special.itemData(2, Qt::AccessibleTextRole).toString(), QStringLiteral("CR\t13\t\\x0d"));
}

TEST(CharList, DropsDownTenEntries)
{
    CCharList list(CharListKind::Plain);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.SelectCode('A');
    list.showPopup();
    QAbstractItemView* view = list.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // The number of whole rows that fit in the popup viewport must be ten.
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(view->viewport()->height() / row, 10);
    list.hidePopup();
}

TEST(CharList, SelectCodeIsSilentUserChangesAreReported)
{
    CCharList list(CharListKind::Special);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    QSignalSpy chosen(&list, &CCharList::CodeSelected);

    list.SelectCode(65);
    // Code 65 sits at entry 37 of the special list. Setting it from code emits no CodeSelected
    // signal.
    EXPECT_EQ(list.currentIndex(), 37);
    EXPECT_EQ(list.SelectedCode(), 65);
    list.SelectCode(200);  // not in the special list
    // A code with no entry clears the selection, and SelectedCode then reads 0.
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.SelectedCode(), 0);
    EXPECT_EQ(chosen.count(), 0);

    list.SelectCode(13);
    list.setFocus();
    // From entry 2 (code 13), Down moves to entry 3, which is code 27; this user change emits
    // exactly one signal.
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 27);
    EXPECT_EQ(list.SelectedCode(), 27);
}

TEST(CharList, ItemColoursFollowSelectionAndEnabledState)
{
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 200));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(250, 250, 0));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));

    // Draws item 65 into a magenta-filled image, so any pixel that DrawCharItem leaves unpainted
    // stays magenta.
    const auto render = [&](QStyle::State state) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, QFontMetrics(font).height() + 4);
        option.font = font;
        option.palette = palette;
        option.state = state;
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        DrawCharItem(painter, option, 65);
        painter.end();
        return image;
    };
    const auto count = [](const QImage& image, QColor colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QImage selected = render(QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected);
    // When selected, the background at the corner takes the Highlight colour and the text takes
    // HighlightedText.
    EXPECT_EQ(selected.pixelColor(0, 0), QColor(10, 20, 200));
    EXPECT_GT(count(selected, QColor(250, 250, 0)), 0);

    const QImage normal = render(QStyle::State_Enabled | QStyle::State_Active);
    EXPECT_EQ(normal.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_GT(count(normal, QColor(0, 0, 0)), 0);

    // Leaving out State_Enabled must switch the text to the disabled colour, with no pixel in the
    // active text colour.
    const QImage disabled = render(QStyle::State_Active);
    EXPECT_GT(count(disabled, QColor(128, 128, 128)), 0);
    EXPECT_EQ(count(disabled, QColor(0, 0, 0)), 0);
}

TEST(CharList, ClosedBoxDrawsItsEntry)
{
    CCharList list(CharListKind::Plain);
    list.resize(list.sizeHint());
    // The box is grabbed before and after selecting 'W'; a different image shows the closed box
    // paints the selected entry.
    const QImage empty = list.grab().toImage();
    list.SelectCode('W');
    const QImage withEntry = list.grab().toImage();
    EXPECT_NE(empty, withEntry);
    // Wide enough for the three columns.
    const QFontMetrics metrics(list.font());
    // The size hint must reach past the second stop by at least the width of the hex column
    // "\x7e".
    EXPECT_GT(list.sizeHint().width(), PeriodTabStops(metrics).second + metrics.horizontalAdvance(QStringLiteral("\\x7e")));
}
