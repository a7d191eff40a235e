/*
 * Presents a CScreenView's line store to assistive tools as one read-only, multi-line text.
 * Offsets are positions in the text as shown, converted to store positions with ShownIndex and
 * FromShownIndex. Install registers the factory once; the screen calls TellInserted, TellRemoved
 * and TellCaret to push events. Line and paragraph queries go through LineOf, which joins store
 * lines cut by the length limit; word, sentence and character queries go through ItemAt, which
 * reads only a few store lines around the offset.
 */
#include "terminal/ui/ScreenAccessible.h"

#include "terminal/ui/CScreenView.h"

#include <QAccessible>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmora::lorvex {

namespace {

using Pos = CScreenLines::Pos;

// A line as shown: store lines joined across the cuts of the length limit,
// with the range it covers in the text as shown (its line break included).
struct ShownLine {
    long long first = 0;  // store line ids
    long long last = 0;
    long long start = 0;  // offsets in the text as shown
    long long end = 0;
};

ShownLine LineOf(const CScreenLines& lines, long long id)
{
    ShownLine line{id, id, 0, 0};
    while (line.first > lines.FirstId() && lines.EndsSoft(line.first - 1))
        --line.first;
    while (line.last < lines.LastId() && lines.EndsSoft(line.last))
        ++line.last;
    line.start = lines.ShownIndex({line.first, 0});
    line.end = line.start;
    for (long long k = line.first; k <= line.last; ++k)
        line.end += lines.Length(k);
    // The last store line has no break after it.
    if (line.last < lines.LastId())
        ++line.end;  // the line break
    return line;
}

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    // Covers CScreenView and anything derived from it; nullptr lets Qt use its other factories.
    if (auto* screen = qobject_cast<CScreenView*>(object))
        return new ScreenAccessible(screen);
    return nullptr;
}

// -1 for both ends marks that there is no such item.
void NoItem(int* startOffset, int* endOffset)
{
    *startOffset = *endOffset = -1;
}

} // namespace

ScreenAccessible::ScreenAccessible(CScreenView* screen) : QAccessibleWidget(screen, QAccessible::EditableText)
{
}

void ScreenAccessible::Install()
{
    // A function-local static runs its initialiser once, so repeated calls register the factory
    // only once.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    Q_UNUSED(installed);
}

void ScreenAccessible::TellInserted(CScreenView* screen, long long position, const QString& text)
{
    // Qt's event takes an int offset, so the position is narrowed.
    QAccessibleTextInsertEvent event(screen, static_cast<int>(position), text);
    QAccessible::updateAccessibility(&event);
}

void ScreenAccessible::TellRemoved(CScreenView* screen, long long position, const QString& text)
{
    QAccessibleTextRemoveEvent event(screen, static_cast<int>(position), text);
    QAccessible::updateAccessibility(&event);
}

void ScreenAccessible::TellCaret(CScreenView* screen)
{
    const int caret = static_cast<int>(screen->Lines().ShownIndex(screen->Caret()));
    // With a selection, a selection event goes out first, carrying the caret; the cursor event
    // follows in every case.
    if (screen->HasSelection()) {
        const CScreenView::Selection selection = screen->CurrentSelection();
        QAccessibleTextSelectionEvent event(screen, static_cast<int>(selection.start), static_cast<int>(selection.end));
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(screen, caret);
    QAccessible::updateAccessibility(&event);
}

CScreenView* ScreenAccessible::Screen() const
{
    return static_cast<CScreenView*>(widget());
}

QAccessible::State ScreenAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Keys typed into the screen are sent, not edited into its text.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* ScreenAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Text questions are answered by this object; other interfaces come from the widget base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void ScreenAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Only index 0 exists; otherwise both offsets stay 0.
    if (selectionIndex != 0 || !Screen()->HasSelection())
        return;
    const CScreenView::Selection selection = Screen()->CurrentSelection();
    *startOffset = static_cast<int>(selection.start);
    *endOffset = static_cast<int>(selection.end);
}

int ScreenAccessible::selectionCount() const
{
    return Screen()->HasSelection() ? 1 : 0;
}

void ScreenAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection only: a new one replaces it.
    setSelection(0, startOffset, endOffset);
}

void ScreenAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0 && Screen()->HasSelection()) {
        // Removing the selection collapses it onto the caret.
        const int caret = cursorPosition();
        Screen()->Select(caret, caret);
    }
}

void ScreenAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int count = characterCount();
    // Offsets are clamped into the text: with 50 characters, (-3, 80) selects 0 to 50.
    Screen()->Select(std::clamp(startOffset, 0, count), std::clamp(endOffset, 0, count));
}

int ScreenAccessible::cursorPosition() const
{
    return static_cast<int>(Screen()->Lines().ShownIndex(Screen()->Caret()));
}

void ScreenAccessible::setCursorPosition(int position)
{
    position = std::clamp(position, 0, characterCount());
    Screen()->Select(position, position);
    Screen()->EnsureCaretVisible();
}

QString ScreenAccessible::text(int startOffset, int endOffset) const
{
    const CScreenLines& lines = Screen()->Lines();
    // A negative end means up to the end of the text.
    if (endOffset < 0)
        endOffset = characterCount();
    if (startOffset < 0 || endOffset <= startOffset)
        return {};
    return lines.TextBetween(lines.FromShownIndex(startOffset), lines.FromShownIndex(endOffset));
}

int ScreenAccessible::characterCount() const
{
    const CScreenLines& lines = Screen()->Lines();
    return static_cast<int>(lines.ShownIndex(lines.End()));
}

int ScreenAccessible::Resolve(int offset) const
{
    // -2 means the caret and -1 the end of the text; other values pass through.
    if (offset == -2)
        return cursorPosition();
    if (offset == -1)
        return characterCount();
    return offset;
}

QString ScreenAccessible::LineText(int offset, Side side, int* startOffset, int* endOffset) const
{
    const CScreenLines& lines = Screen()->Lines();
    ShownLine line = LineOf(lines, lines.FromShownIndex(offset).line);
    // Before and After step to the neighbouring shown line; there is none before the first or
    // after the last.
    if (side == Side::Before) {
        if (line.first == lines.FirstId()) {
            NoItem(startOffset, endOffset);
            return {};
        }
        // line.first - 1 is the last store line of the previous shown line; LineOf walks back from
        // there to its start.
        line = LineOf(lines, line.first - 1);
    } else if (side == Side::After) {
        if (line.last == lines.LastId()) {
            NoItem(startOffset, endOffset);
            return {};
        }
        line = LineOf(lines, line.last + 1);
    }
    *startOffset = static_cast<int>(line.start);
    *endOffset = static_cast<int>(line.end);
    return text(*startOffset, *endOffset);
}

QString ScreenAccessible::ItemAt(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                 int* endOffset) const
{
    // Words, sentences and characters: the store lines around the offset
    // are enough, whatever the history's length. (Qt's own reading of the
    // whole text would copy it at every question, and can loop at its end.)
    const CScreenLines& lines = Screen()->Lines();
    const long long id = lines.FromShownIndex(offset).line;
    const Pos from{std::max(lines.FirstId(), id - 1), 0};
    const Pos to = id + 2 <= lines.LastId() ? Pos{id + 2, 0} : lines.End();
    const int base = static_cast<int>(lines.ShownIndex(from));
    const QString near = lines.TextBetween(from, to);
    // The offset relative to the window's start.
    const int local = offset - base;
    // Only the offset at the very end of the text reaches past the window.
    if (local >= near.size()) {
        *startOffset = *endOffset = offset;  // the end: an empty item
        return {};
    }
    // Any other boundary type, such as characters, is read as graphemes.
    const QTextBoundaryFinder::BoundaryType type = boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
        : boundaryType == QAccessible::SentenceBoundary                                     ? QTextBoundaryFinder::Sentence
                                                                                            : QTextBoundaryFinder::Grapheme;
    QTextBoundaryFinder finder(type, near);
    finder.setPosition(local);
    int start = local;
    // An offset already on a boundary starts the item; otherwise the item starts at the previous
    // boundary, or at the window start when there is none.
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        start = previous < 0 ? 0 : static_cast<int>(previous);
    }
    finder.setPosition(local);
    // The item ends at the next boundary, or at the window end when there is none.
    const qsizetype next = finder.toNextBoundary();
    const int end = next < 0 ? static_cast<int>(near.size()) : static_cast<int>(next);
    *startOffset = base + start;
    *endOffset = base + end;
    return near.mid(start, end - start);
}

QString ScreenAccessible::NearText(int offset, QAccessible::TextBoundaryType boundaryType, Side side,
                                   int* startOffset, int* endOffset) const
{
    // Before asks for the item holding the character just before this one's start, After for the
    // item starting at this one's end: with an item at 10 to 15, Before looks at 9 and After at
    // 15.
    QString item = ItemAt(offset, boundaryType, startOffset, endOffset);
    if (side == Side::Before) {
        if (*startOffset <= 0) {
            NoItem(startOffset, endOffset);
            return {};
        }
        item = ItemAt(*startOffset - 1, boundaryType, startOffset, endOffset);
    } else if (side == Side::After) {
        if (*endOffset >= characterCount()) {
            NoItem(startOffset, endOffset);
            return {};
        }
        item = ItemAt(*endOffset, boundaryType, startOffset, endOffset);
    }
    return item;
}

QString ScreenAccessible::TextBeside(int offset, QAccessible::TextBoundaryType boundaryType, Side side, int* startOffset,
                                     int* endOffset) const
{
    offset = Resolve(offset);
    // With no boundary there is no item before or after.
    if (offset < 0 || offset > characterCount() || boundaryType == QAccessible::NoBoundary) {
        NoItem(startOffset, endOffset);
        return {};
    }
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary)
        return LineText(offset, side, startOffset, endOffset);
    return NearText(offset, boundaryType, side, startOffset, endOffset);
}

QString ScreenAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    return TextBeside(offset, boundaryType, Side::Before, startOffset, endOffset);
}

QString ScreenAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const
{
    return TextBeside(offset, boundaryType, Side::After, startOffset, endOffset);
}

QString ScreenAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                       int* endOffset) const
{
    offset = Resolve(offset);
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        NoItem(startOffset, endOffset);
        return {};
    }
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary)
        return LineText(offset, Side::At, startOffset, endOffset);
    return NearText(offset, boundaryType, Side::At, startOffset, endOffset);
}

QRect ScreenAccessible::characterRect(int offset) const
{
    const QRect rect = Screen()->CharacterRect(Resolve(offset));
    // CharacterRect is in viewport coordinates; assistive tools expect screen coordinates.
    return QRect(Screen()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int ScreenAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = Screen()->viewport()->mapFromGlobal(point);
    // Points outside the visible area give -1.
    if (!Screen()->viewport()->rect().contains(local))
        return -1;
    return static_cast<int>(Screen()->IndexAt(local));
}

void ScreenAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Scrolls by moving the caret to both ends, then puts caret and
    // selection back where the user left them.
    CScreenView* screen = Screen();
    const int caret = cursorPosition();
    int anchor = caret;
    if (screen->HasSelection()) {
        const CScreenView::Selection selection = screen->CurrentSelection();
        // The anchor is whichever selection end is not the caret.
        anchor = static_cast<int>(selection.start == caret ? selection.end : selection.start);
    }
    // Each move makes its end visible; the start goes last so it is the one left in view.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
    // Puts back the user's anchor and caret.
    screen->Select(anchor, caret);
}

QString ScreenAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    offset = Resolve(offset);
    const CScreenLines& lines = Screen()->Lines();
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        NoItem(startOffset, endOffset);
        return {};
    }
    // The colour run holding the offset, within its store line (and its
    // line break).
    const Pos pos = lines.FromShownIndex(offset);
    const std::vector<CScreenLines::Run> runs = lines.Runs(pos.line);
    size_t run = 0;
    // Picks the last run starting at or before the column.
    while (run + 1 < runs.size() && runs[run + 1].start <= pos.column)
        ++run;
    const int length = lines.Length(pos.line);
    const bool lineBreak = pos.line < lines.LastId() && !lines.EndsSoft(pos.line);
    // A run ends where the next one starts, or at the line's end plus one for a hard break.
    // Example: runs at 0 and 12 in a 20-character line with a break: column 14 is in the second
    // run, which spans 12 to 21 within the line.
    const int runEnd = run + 1 < runs.size() ? runs[run + 1].start : length + (lineBreak ? 1 : 0);
    const int lineStart = offset - pos.column;
    *startOffset = lineStart + runs[run].start;
    *endOffset = lineStart + runEnd;
    // The colour is packed as 0xRRGGBB: 0x102030 gives "color:rgb(16,32,48);".
    const uint32_t rgb = runs[run].rgb;
    // The names and colour form of the text widgets ("color:rgb(r,g,b)"):
    // the AT-SPI bridge turns them into its own (fg-color "r,g,b") and drops
    // names it does not know.
    return QStringLiteral("color:rgb(%1,%2,%3);").arg((rgb >> 16) & 0xFF).arg((rgb >> 8) & 0xFF).arg(rgb & 0xFF);
}

} // namespace velmora::lorvex
