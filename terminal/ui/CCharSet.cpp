/*
 * Shows a character table. It fills RowCount rows, each holding text, decimal and hex columns
 * separated by tabs, and a delegate draws those columns at pixel tab stops worked out from the
 * current font. DecimalColumn and HexColumn compute the stops. AlignHeadings and Fill size the
 * headings and the list to match those stops. A double-click or the space bar emits SendRequested,
 * and a font change repaints the list.
 */
#include "terminal/ui/CCharSet.h"

#include "terminal/core/CAsciiText.h"
#include "terminal/ui/ControlIds.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velmora::lorvex {

namespace {

// Draws a row's three tab-separated columns at the list's tab stops.
class TabbedRowDelegate : public QStyledItemDelegate {
public:
    // The const_cast only makes the list the delegate's QObject parent, so the delegate is deleted
    // with the list.
    explicit TabbedRowDelegate(const CCharSet* list) : QStyledItemDelegate(const_cast<CCharSet*>(list)), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The text is cleared so the style draws only the background, selection and focus; the
        // columns are then drawn by hand on top.
        const QStringList columns = opt.text.split(QLatin1Char('\t'));
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Without a style, the whole item rect is used as the text area.
        const QRect text = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget) : opt.rect;
        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        const int stops[] = {0, list_->DecimalColumn(), list_->HexColumn()};
        for (int i = 0; i < columns.size() && i < 3; ++i) {
            // Each cell runs from its stop to one pixel before the next stop, and the last one
            // runs to the right edge. Example: text.left 4, stops 40 and 90 give cells 4..43,
            // 44..93 and 94 onwards.
            QRect cell = text.adjusted(stops[i], 0, 0, 0);
            if (i + 1 < 3)
                cell.setRight(text.left() + stops[i + 1] - 1);
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns[i]);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width is the hex stop plus the width of the widest hex text and 12 px of padding.
        size.setWidth(list_->HexColumn() + option.fontMetrics.horizontalAdvance(QStringLiteral("\\xff")) + 12);
        return size;
    }

private:
    const CCharSet* list_;
};

} // namespace

CCharSet::CCharSet(QWidget* parent) : QListWidget(parent)
{
    setObjectName(IdName(IDC_CHARSET_LIST));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new TabbedRowDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit SendRequested(); });
}

QString CCharSet::RowText(int code)
{
    // The character table object is built once and shared by every call.
    static const CAsciiText ascii;
    const QString text = ascii.GetCharText(code, 0) + QStringLiteral("\t%1").arg(code) +
                         QStringLiteral("\t\\x%1").arg(code & 0xFF, 2, 16, QLatin1Char('0'));
    return text.left(MaxRowLength);
}

void CCharSet::Fill()
{
    clear();
    for (int code = 0; code < RowCount; ++code) {
        auto* item = new QListWidgetItem(RowText(code), this);
        // The code is stored separately from the text, so it can be read back even if the row text
        // was shortened.
        item->setData(Qt::UserRole, code);
    }
    setCurrentRow(0);
    // Wide enough for the three columns and the scroll bar.
    setMinimumWidth(HexColumn() + fontMetrics().horizontalAdvance(QStringLiteral("\\xff")) + TextStart() * 2 +
                    verticalScrollBar()->sizeHint().width() + 2 * frameWidth() + 8);
}

int CCharSet::DecimalColumn() const
{
    // Dialog units: a quarter of the average character width.
    return fontMetrics().averageCharWidth() * DecimalTabStop / 4;
}

int CCharSet::HexColumn() const
{
    // The heading "Decimal" must fit between its tab stop and the next one,
    // whatever the face's proportions.
    const QFontMetrics metrics = fontMetrics();
    // The larger of the two is used, so a face with a wide "Decimal" pushes the hex column right.
    return std::max(metrics.averageCharWidth() * HexTabStop / 4,
                    DecimalColumn() + metrics.horizontalAdvance(QStringLiteral("Decimal")) + metrics.averageCharWidth());
}

int CCharSet::TextStart() const
{
    // Where an item's text begins inside the list: the frame and the
    // style's text margin.
    return frameWidth() + style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

void CCharSet::AlignHeadings(QLabel* charHeading, QLabel* decimalHeading, QLabel* hexHeading) const
{
    // The first heading is as wide as the list's text indent plus the first column, so the other
    // headings start at the list's tab stops.
    const int start = TextStart();
    charHeading->setFixedWidth(start + DecimalColumn());
    charHeading->setIndent(start);
    decimalHeading->setFixedWidth(HexColumn() - DecimalColumn());
    decimalHeading->setIndent(0);
    hexHeading->setIndent(0);
}

void CCharSet::keyPressEvent(QKeyEvent* event)
{
    // The space bar sends; it is not typed into the list's search.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit SendRequested();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CCharSet::changeEvent(QEvent* event)
{
    // The columns follow the font.
    if (event->type() == QEvent::FontChange)
        viewport()->update();
    QListWidget::changeEvent(event);
}

} // namespace velmora::lorvex
