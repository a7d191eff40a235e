// What assistive technologies (AT-SPI screen readers) see of a screen that
// draws its text itself: the text as shown (the same as Copy gives, line
// breaks included), the caret, the selection and the colours, read straight
// from the line store. Queries look at the few lines around an offset, not
// at the whole history.
//
// The screen reports its changes through the Tell... functions, and only
// while an assistive technology listens (QAccessible::isActive()), so a
// stream costs nothing more when none does.
#pragma once

#include <QAccessibleWidget>

namespace velmora::lorvex {

class CScreenView;

class ScreenAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ScreenAccessible(CScreenView* screen);

    // Makes every CScreenView use this interface; once is enough.
    static void Install();

    // Text added at `position` of the text as shown.
    static void TellInserted(CScreenView* screen, long long position, const QString& text);
    // Text taken away at `position` (the oldest lines, or everything).
    static void TellRemoved(CScreenView* screen, long long position, const QString& text);
    // The caret or the selection changed.
    static void TellCaret(CScreenView* screen);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    enum class Side { Before, At, After };
    CScreenView* Screen() const;
    // Offsets -1 (the end) and -2 (the caret) made plain.
    int Resolve(int offset) const;
    QString LineText(int offset, Side side, int* startOffset, int* endOffset) const;
    // The word, sentence or character holding `offset`.
    QString ItemAt(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const;
    QString NearText(int offset, QAccessible::TextBoundaryType boundaryType, Side side, int* startOffset,
                     int* endOffset) const;
    // The item just before or just after `offset`.
    QString TextBeside(int offset, QAccessible::TextBoundaryType boundaryType, Side side, int* startOffset,
                       int* endOffset) const;
};

} // namespace velmora::lorvex
