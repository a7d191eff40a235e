// File > Send File… and Receive File…: the choice of file and protocol, the
// progress window (file, bytes done of total, rate, time left, retries,
// Cancel) and the line the screen shows afterwards. The transfer itself runs
// on a worker (TransferJob); this only shows and forwards.
#pragma once

#include "terminal/transfer/core/TransferChannel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QAction;

namespace velmora::lorvex {
class CPortSession;
}

namespace velmora::lorvex::transfer {

class TransferJob;
class CTransferProgress;

class CTransferCommands : public QObject {
    Q_OBJECT
public:
    // `showLine` puts a line of text on the communications screen.
    CTransferCommands(QWidget* window, std::function<CPortSession*()> session, std::function<void(const QString&)> showLine);
    ~CTransferCommands() override;

    void SendFile();
    void ReceiveFile();
    bool IsRunning() const;
    // The progress window of the running transfer (nullptr when none).
    CTransferProgress* Progress() const { return progress_; }

    // What the screen shows after a transfer.
    static QString ResultLine(bool sent, const TransferResult& result, const QString& protocol);

private:
    bool Run(const QString& title, const QString& protocol, bool sent, std::function<TransferResult(TransferChannel&, TransferControl&)> work);

    QWidget* window_;
    std::function<CPortSession*()> session_;
    std::function<void(const QString&)> showLine_;
    std::unique_ptr<TransferJob> job_;
    CTransferProgress* progress_ = nullptr;
};

} // namespace velmora::lorvex::transfer
