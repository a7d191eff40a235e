#include "wedge_setup/ui/pages/CTabPage.h"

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

void CTabPage::PageHidden()
{
    setFocus(Qt::OtherFocusReason);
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
    if (!event->spontaneous())
        PageHidden();
}

} // namespace velmora::keyloom
