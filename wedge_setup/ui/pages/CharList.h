// Character lists: one entry per character code, drawn as three aligned
// columns (name, decimal, hex: "A", "65", "\x41") by DrawCharItem.
//
// Using a drop-down character list (CCharList):
//
//     auto* list = new CCharList(CharListKind::Plain, this);   // 126 entries
//     list->setObjectName(QString::number(1013));
//     list->SelectCode(block.EopOtherChar());     // 0 or a code not in the list: no entry
//     connect(list, &CCharList::CodeSelected, this, [&](int code) { ... });
//     list->SelectedCode();                       // 0 while no entry is selected
//
// CharListKind::Plain holds codes 1 to 126 (entry i is code i + 1);
// CharListKind::Special holds 99 entries, BkSp, Tab, CR, Esc, then codes 32
// to 126 (8, 9, 13, 27 are entries 0 to 3, code k >= 32 is entry k - 28).
// SelectCode never emits CodeSelected; every other change of the selection
// (mouse, keyboard, setCurrentIndex) does, with the entry's code. The
// entries hold empty strings, as the device's lists do; the code of each is
// in CharCodeRole and its text in Qt::AccessibleTextRole for screen readers.
// The list shows 10 entries when dropped down; the closed box draws its
// selection the same way as the entries.
//
// CharItemDelegate draws the entries of any item view the same way; it also
// serves plain list widgets whose items carry CharListText as their text
// (the removal page's list), with tab stops of its own.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class QFontMetrics;
class QPainter;

namespace velmora::keyloom {

// Item data role with an entry's character code.
inline constexpr int CharCodeRole = Qt::UserRole + 1;

enum class CharListKind {
    Plain,    // 126 entries: codes 1 to 126
    Special,  // 99 entries: 8, 9, 13, 27, then 32 to 126
};

// Code of a list entry; 0 for an entry outside the list.
int CharListEntryCode(CharListKind kind, int entry);
// Entry of a code; -1 when the list has no entry for it.
int CharListCodeEntry(CharListKind kind, int code);
int CharListCount(CharListKind kind);

// The text of an entry: "No EOP Char" for code 0, otherwise the name (or the
// character), a tab, the decimal value, a tab and the hex value.
QString CharItemText(int code);

// The two tab stops of an entry's columns, in pixels from the text's left edge.
struct CharTabStops {
    int first = 0;
    int second = 0;
};
// The drop-down lists: the widths of 11 and of 18 periods in the list's font.
CharTabStops PeriodTabStops(const QFontMetrics& metrics);
// Tab stops given in dialog units (a quarter of the font's average
// character width), as the removal list's 35 and 56.
CharTabStops DialogUnitTabStops(const QFontMetrics& metrics, int first, int second);

// Draws `text` with each tab moving on to the next stop after what is drawn.
void DrawTabbedText(QPainter& painter, int left, int top, const QFontMetrics& metrics, const QString& text,
                    CharTabStops stops);

// Draws one entry in option.rect: highlight colours while selected, the
// base colour otherwise, grey text while disabled, text inset by 70 % of the
// width of "1" and centred vertically, a focus frame on the keyboard's entry.
void DrawCharItem(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, CharTabStops stops);
// The same for a character code with the drop-down lists' tab stops.
void DrawCharItem(QPainter& painter, const QStyleOptionViewItem& option, int code);

// Draws the entries of an item view: the item's text when it has one,
// otherwise the text of its CharCodeRole code; nothing for an item with neither.
class CharItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Stops {
        Periods,           // 11 and 18 periods (drop-down lists)
        RemoveListUnits,   // 35 and 56 dialog units (removal list)
    };
    explicit CharItemDelegate(Stops stops, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    CharTabStops TabStops(const QFontMetrics& metrics) const;

private:
    Stops stops_;
};

class CCharList : public QComboBox {
    Q_OBJECT
public:
    explicit CCharList(CharListKind kind, QWidget* parent = nullptr);

    CharListKind Kind() const { return kind_; }
    // Code of the selected entry; 0 while none is selected.
    int SelectedCode() const;
    // Selects the entry of `code`, or none when the list has no such entry,
    // without emitting CodeSelected.
    void SelectCode(int code);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The selection changed to an entry other than by SelectCode.
    void CodeSelected(int code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CharListKind kind_;
    CharItemDelegate* delegate_;
};

} // namespace velmora::keyloom
