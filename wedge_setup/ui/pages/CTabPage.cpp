#include "wedge_setup/ui/pages/CTabPage.h"

#include <QApplication>
#include <QLabel>
#include <QShowEvent>

namespace velmora::keyloom {

CTabPage::CTabPage(PageHost& host, QWidget* parent) : QWidget(parent), host_(host) {}

QString CTabPage::PageStatusText(int kind)
{
    switch (kind) {
    case StatusDiffers:
        return QStringLiteral("The Keyloom parameters have been modified.  You need to send the modified values to Keyloom.");
    case StatusSameAsDevice:
        return QStringLiteral("The parameters displayed are the same as stored in Keyloom.");
    default:
        return QString();
    }
}

QLabel* CTabPage::MakeStatusLine()
{
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QString::number(IDC_STATUS_LINE));
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setBold(true);
    statusLine_->setFont(font);
    statusLine_->setAlignment(Qt::AlignCenter);
    statusLine_->setWordWrap(true);
    // Two lines of text, whatever they say, so the page does not jump.
    statusLine_->setMinimumHeight(2 * statusLine_->fontMetrics().lineSpacing() + 4);
    RefreshStatusColor();
    return statusLine_;
}

void CTabPage::SetPageStatus(int kind)
{
    if (!statusLine_ || (kind != StatusDiffers && kind != StatusSameAsDevice && kind != StatusEmpty))
        return;
    statusLine_->setText(PageStatusText(kind));
    RefreshStatusColor();
}

void CTabPage::RefreshStatusColor()
{
    if (!statusLine_)
        return;
    QPalette palette = statusLine_->palette();
    palette.setColor(QPalette::WindowText, host_.StatusColor());
    statusLine_->setPalette(palette);
}

QString CTabPage::StatusText() const
{
    return statusLine_ ? statusLine_->text() : QString();
}

void CTabPage::PageShown()
{
    host_.SetHelpContext(HelpContext());
}

void CTabPage::TakeFocus()
{
    // A focused entry field stores what was typed before the pages reload,
    // whether or not the tab container moved the focus away first.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

void CTabPage::PageHidden()
{
    TakeFocus();
    host_.ReloadAllPages();
}

void CTabPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        PageShown();
}

void CTabPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a tab change counts: a window that is closing, minimised or torn
    // down hides its pages too, and then nothing is to be stored or reloaded.
    if (!event->spontaneous() && window() != this && window()->isVisible())
        PageHidden();
}

} // namespace velmora::keyloom
