/*
 * Provides a tab bar that draws tab shapes through the style and then paints the captions itself,
 * and a tab widget that installs that bar and keeps a per-page disabled flag beside the bar's own
 * tab enabling.
 */
#include "wedge_setup/ui/CTabCtrlWithDisable.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace velmora::keyloom {

namespace {

const QColor SelectedCaption(128, 0, 0);

} // namespace

CTabBarWithDisable::CTabBarWithDisable(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false);
    setUsesScrollButtons(false);
    setDrawBase(true);
}

QFont CTabBarWithDisable::CaptionFont(bool bold) const
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Example: a widest bold caption of 60 px with a 16 px font height gives every tab 72 by 26 px.
// The index is ignored.
QSize CTabBarWithDisable::tabSizeHint(int) const
{
    // Every tab as wide as the widest caption in bold, so selecting a tab
    // never moves the others.
    const QFontMetrics metrics(CaptionFont(true));
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(tabText(i)));
    return {width + 12, metrics.height() + 10};
}

QSize CTabBarWithDisable::minimumTabSizeHint(int index) const
{
    // Same as the size hint, so tabs are never shrunk below it.
    return tabSizeHint(index);
}

void CTabBarWithDisable::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const int current = currentIndex();
    // The selected tab last, so its shape overlaps its neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count(); ++i) {
            if ((i == current) != (pass == 1))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            // The caption is cleared so the style draws only the shape; the caption is then drawn
            // in its own font and colour.
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTabShape, option);

            const bool selected = i == current;
            QColor colour;
            if (selected)
                colour = SelectedCaption;
            else if (isTabEnabled(i))
                colour = palette().color(QPalette::Active, QPalette::ButtonText);
            else
                colour = palette().color(QPalette::Disabled, QPalette::ButtonText);
            painter.setFont(CaptionFont(selected));
            painter.setPen(colour);
            const QRect text = tabRect(i).translated(1, 1).adjusted(0, 4, 0, 0);
            painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, tabText(i));
        }
    }
}

CTabCtrlWithDisable::CTabCtrlWithDisable(QWidget* parent) : QTabWidget(parent), bar_(new CTabBarWithDisable(this))
{
    setTabBar(bar_);
}

void CTabCtrlWithDisable::SetTabDisabled(int index, int flag)
{
    // Indices outside 0 to TabCount-1 are ignored.
    if (index < 0 || index >= TabCount)
        return;
    disabled_[static_cast<size_t>(index)] = flag;
    // The flag is stored even for a page not yet added, and any nonzero flag disables a tab that
    // exists.
    if (index < count())
        setTabEnabled(index, flag == 0);
    bar_->update();
}

int CTabCtrlWithDisable::TabDisabled(int index) const
{
    // Out-of-range indices read as 0, which means not disabled.
    return index >= 0 && index < TabCount ? disabled_[static_cast<size_t>(index)] : 0;
}

} // namespace velmora::keyloom
