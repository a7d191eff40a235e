// The progress window of a transfer: file name, bytes done of total, rate,
// time left, retries and Cancel. Closing it cancels too.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora::lorvex::transfer {

class CTransferProgress : public QDialog {
    Q_OBJECT
public:
    CTransferProgress(const QString& title, QWidget* parent);

    void Show(const TransferProgress& progress);
    // The texts as shown (for tests and screen readers alike).
    QString FileText() const;
    QString BytesText() const;
    QString RetriesText() const;

    static QString RateText(double bytesPerSecond);
    static QString TimeLeftText(int64_t done, int64_t total, double bytesPerSecond);

signals:
    void CancelRequested();

protected:
    void reject() override;

private:
    QLabel* file_;
    QLabel* bytes_;
    QLabel* rate_;
    QLabel* left_;
    QLabel* retries_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QElapsedTimer clock_;
    QString lastFile_;
};

} // namespace velmora::lorvex::transfer
