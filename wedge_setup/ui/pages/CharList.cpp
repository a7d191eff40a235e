/*
 * Maps list entries to character codes for the two list kinds, builds each entry's text and tab
 * stops, and paints entries as three tab-aligned columns. DrawCharItem does all the painting.
 * CharItemDelegate calls it for any item view. CCharList, whose items hold empty text and keep
 * their code in CharCodeRole, reaches it through the delegate for the open list and from
 * paintEvent for the closed box. Sizes come from the same tab stops, so the delegate's size hint
 * fixes both the removal list's width and the combo box's width.
 */
#include "wedge_setup/ui/pages/CharList.h"

#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/EntryNotation.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cmath>

namespace velmora::keyloom {

namespace {

constexpr int VisibleEntries = 10;

// Windows' dialog base unit: the average width of the letters, rounded.
int AverageCharWidth(const QFontMetrics& metrics)
{
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The letters' total width over 26 is twice the average; adding 1 and halving rounds it. For
    // example, 364 pixels give 14 and then 7.
    return (width / 26 + 1) / 2;
}

} // namespace

int CharListEntryCode(CharListKind kind, int entry)
{
    return kind == CharListKind::Plain ? PlainListCode(entry) : SpecialListCode(entry);
}

int CharListCodeEntry(CharListKind kind, int code)
{
    return kind == CharListKind::Plain ? PlainListEntry(code) : SpecialListEntry(code);
}

int CharListCount(CharListKind kind)
{
    return kind == CharListKind::Plain ? PlainListCount : SpecialListCount;
}

QString CharItemText(int code)
{
    if (code == 0)
        return QStringLiteral("No EOP Char");
    return CAsciiText().CharListText(code);
}

CharTabStops PeriodTabStops(const QFontMetrics& metrics)
{
    return {metrics.horizontalAdvance(QString(11, u'.')), metrics.horizontalAdvance(QString(18, u'.'))};
}

CharTabStops DialogUnitTabStops(const QFontMetrics& metrics, int first, int second)
{
    const int base = AverageCharWidth(metrics);
    // With a base of 7, the removal list's 35 and 56 units become 61 and 98 pixels, the division
    // truncating.
    return {first * base / 4, second * base / 4};
}

void DrawTabbedText(QPainter& painter, int left, int top, const QFontMetrics& metrics, const QString& text,
                    CharTabStops stops)
{
    const int baseline = top + metrics.ascent();
    int x = left;
    // Example: A, 65 and \x41 joined by tabs, with stops 60 and 100. "A" starts at left, "65" at
    // left + 60 and the hex at left + 100. A first segment already past 60 sends the next one to
    // 100.
    const auto segments = text.split(u'\t');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            // A tab moves on to the first stop after what is drawn; past the
            // last stop the text simply continues.
            if (x < left + stops.first)
                x = left + stops.first;
            else if (x < left + stops.second)
                x = left + stops.second;
        }
        painter.drawText(x, baseline, segments[i]);
        x += metrics.horizontalAdvance(segments[i]);
    }
}

void DrawCharItem(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, CharTabStops stops)
{
    painter.save();
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = option.state & QStyle::State_Selected;
    // Disabled items use the disabled colours; otherwise the window's active state picks the
    // active or inactive group.
    const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    QColor textColor = option.palette.color(group, QPalette::Text);
    if (selected) {
        painter.fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
        textColor = option.palette.color(group, QPalette::HighlightedText);
    } else {
        painter.fillRect(option.rect, option.palette.color(group, QPalette::Base));
    }
    if (!enabled)
        textColor = option.palette.color(QPalette::Disabled, QPalette::Text);

    const QFontMetrics metrics(option.font);
    painter.setFont(option.font);
    painter.setPen(textColor);
    // With "1" 7 pixels wide, the inset is 0.7 × 7 = 4.9, rounded to 5.
    const int left = option.rect.left() + static_cast<int>(std::lround(0.7 * metrics.horizontalAdvance(u'1')));
    const int top = option.rect.top() + (option.rect.height() - metrics.height()) / 2;
    painter.setClipRect(option.rect);
    DrawTabbedText(painter, left, top, metrics, text, stops);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the QStyleOption base part (state, rect, palette and so on), which is what
        // the focus frame needs.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, option.widget);
    }
    painter.restore();
}

void DrawCharItem(QPainter& painter, const QStyleOptionViewItem& option, int code)
{
    DrawCharItem(painter, option, CharItemText(code), PeriodTabStops(QFontMetrics(option.font)));
}

CharItemDelegate::CharItemDelegate(Stops stops, QObject* parent) : QStyledItemDelegate(parent), stops_(stops) {}

CharTabStops CharItemDelegate::TabStops(const QFontMetrics& metrics) const
{
    if (stops_ == Stops::RemoveListUnits)
        return DialogUnitTabStops(metrics, 35, 56);
    return PeriodTabStops(metrics);
}

void CharItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    QString text = index.data(Qt::DisplayRole).toString();
    // Items with display text, as in the removal list, are drawn from it. The combo box's empty
    // items fall back to their code.
    if (text.isEmpty()) {
        const QVariant code = index.data(CharCodeRole);
        if (!code.isValid())
            return;
        text = CharItemText(code.toInt());
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    DrawCharItem(*painter, opt, text, TabStops(QFontMetrics(opt.font)));
}

QSize CharItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics metrics(option.font);
    const CharTabStops stops = TabStops(metrics);
    const int inset = metrics.horizontalAdvance(u'1');
    // The index is ignored, so every entry has one size. The width is a "1"-wide inset on each
    // side, plus the distance to the second stop, plus the width of the hex text of 126. The
    // height is the font's plus 2.
    return {inset + stops.second + metrics.horizontalAdvance(QStringLiteral("\\x7e")) + inset, metrics.height() + 2};
}

CCharList::CCharList(CharListKind kind, QWidget* parent)
    : QComboBox(parent), kind_(kind), delegate_(new CharItemDelegate(CharItemDelegate::Stops::Periods, this))
{
    setItemDelegate(delegate_);
    setMaxVisibleItems(VisibleEntries);
    // Styles that open the list over the box ignore the visible count; a
    // list dropped below the box shows the 10 entries.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list was made under the plain style, which scrolls a list opened
    // over the box with arrows and hides its scroll bar; dropped below the
    // box it needs one whenever it holds more than it shows.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // As wide as an entry and the arrow: a layout's spare room stays beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int count = CharListCount(kind);
    for (int i = 0; i < count; ++i) {
        const int code = CharListEntryCode(kind, i);
        // Items get empty text and carry the code in CharCodeRole and the readable text for
        // accessibility. Item i is entry i.
        addItem(QString());
        setItemData(i, code, CharCodeRole);
        setItemData(i, CharItemText(code), Qt::AccessibleTextRole);
    }
    // Adding the first item made it current; this returns the box to no entry. The signal is
    // connected only afterwards, so construction emits no CodeSelected.
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit CodeSelected(CharListEntryCode(kind_, index));
    });
}

int CCharList::SelectedCode() const
{
    return currentIndex() < 0 ? 0 : CharListEntryCode(kind_, currentIndex());
}

void CCharList::SelectCode(int code)
{
    // Blocking currentIndexChanged keeps the loading of a page from writing back through
    // CodeSelected handlers.
    const QSignalBlocker blocker(this);
    setCurrentIndex(CharListCodeEntry(kind_, code));
    update();
}

QSize CCharList::sizeHint() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QStyleOptionViewItem item;
    item.initFrom(this);
    const QSize content = delegate_->sizeHint(item, QModelIndex());
    // The entry's size plus the style's frame and arrow. minimumSizeHint returns the same, so
    // layouts never squeeze the box.
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this);
}

QSize CCharList::minimumSizeHint() const
{
    return sizeHint();
}

void CCharList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Text and icon are cleared so the style draws only the frame and arrow; the entry is drawn
    // over them below.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (currentIndex() < 0)
        return;  // no entry, nothing drawn
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    item.font = font();
    item.widget = this;
    // The closed box shows its entry highlighted while it has the focus.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (hasFocus())
        item.state |= QStyle::State_Selected;
    DrawCharItem(painter, item, SelectedCode());
}

} // namespace velmora::keyloom
