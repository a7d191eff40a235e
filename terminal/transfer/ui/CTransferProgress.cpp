/*
 * Shows a transfer's progress. The constructor builds five selectable labels, a bar and a Cancel
 * button. Each Show call computes the rate from clock_, which restarts whenever the file name
 * changes, and derives the time left from that rate. reject turns Cancel into a CancelRequested
 * signal instead of closing, so whoever owns the window must close it.
 */
#include "terminal/transfer/ui/CTransferProgress.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::lorvex::transfer {

CTransferProgress::CTransferProgress(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferProgress"));
    setWindowTitle(title);
    auto* form = new QFormLayout;
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        return l;
    };
    file_ = label("TransferFile");
    bytes_ = label("TransferBytes");
    rate_ = label("TransferRate");
    left_ = label("TransferTimeLeft");
    retries_ = label("TransferRetries");
    form->addRow(QStringLiteral("File:"), file_);
    form->addRow(QStringLiteral("Bytes:"), bytes_);
    form->addRow(QStringLiteral("Rate:"), rate_);
    form->addRow(QStringLiteral("Time left:"), left_);
    form->addRow(QStringLiteral("Retries:"), retries_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("TransferBar"));
    // A range of 0 to 1000 gives tenths of a percent. For example, done 512 of total 2048 gives
    // 512 * 1000 / 2048 = 250.
    bar_->setRange(0, 1000);
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("TransferCancel"));
    connect(cancel_, &QPushButton::clicked, this, &CTransferProgress::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    clock_.start();
    // Filling the labels from a default progress means the window never shows blank fields before
    // the first update.
    Show({});
}

QString CTransferProgress::RateText(double bytesPerSecond)
{
    // Rounds to the nearest whole number: 1234.6 bytes/s shows as "1235 bytes/s".
    return QStringLiteral("%1 bytes/s").arg(static_cast<qint64>(bytesPerSecond + 0.5));
}

QString CTransferProgress::TimeLeftText(int64_t done, int64_t total, double bytesPerSecond)
{
    // Shows "-" when the total is unknown (negative) or no rate exists yet.
    if (total < 0 || bytesPerSecond <= 0.0)
        return QStringLiteral("-");
    // Example: total 10000, done 4000 at 100 bytes/s gives 60 s, shown as "1:00". If done exceeds
    // total, the remainder is clamped to 0.
    const auto seconds = static_cast<qint64>(static_cast<double>(std::max<int64_t>(total - done, 0)) / bytesPerSecond + 0.5);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CTransferProgress::Show(const TransferProgress& progress)
{
    const QString name = QString::fromStdString(progress.fileName);
    if (name != lastFile_) {
        // A new file of a batch: its rate starts afresh.
        lastFile_ = name;
        clock_.restart();
    }
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    // Under 0.2 s, a rate from so little elapsed time would be wildly high. It is held at 0
    // instead, which also makes the time left read "-".
    const double rate = seconds > 0.2 ? static_cast<double>(progress.done) / seconds : 0.0;
    file_->setText(name);
    bytes_->setText(progress.total >= 0 ? QStringLiteral("%1 of %2").arg(progress.done).arg(progress.total)
                                        : QString::number(progress.done));
    rate_->setText(RateText(rate));
    left_->setText(TimeLeftText(progress.done, progress.total, rate));
    retries_->setText(QString::number(progress.retries));
    // A zero or unknown total leaves the bar empty and avoids dividing by zero.
    if (progress.total > 0)
        bar_->setValue(static_cast<int>(progress.done * 1000 / progress.total));
    else
        bar_->setValue(0);
}

QString CTransferProgress::FileText() const
{
    return file_->text();
}

QString CTransferProgress::BytesText() const
{
    return bytes_->text();
}

QString CTransferProgress::RetriesText() const
{
    return retries_->text();
}

// The Cancel button's clicked signal is connected here. Disabling the button stops the request
// from being sent twice.
void CTransferProgress::reject()
{
    // The window stays until the transfer has ended; Cancel only asks.
    cancel_->setEnabled(false);
    emit CancelRequested();
}

} // namespace velmora::lorvex::transfer
