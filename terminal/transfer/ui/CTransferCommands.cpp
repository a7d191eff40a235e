/*
 * Runs the Send File and Receive File commands. Each command asks for files or a target and a
 * protocol, then passes Run a closure that performs the transfer. Run checks the port session,
 * creates a TransferJob and a window-modal progress window, and wires them together: job progress
 * updates the window, the window's Cancel reaches the job, and Finished closes the window and
 * sends ResultLine's text to showLine_. Both commands return at once while a job is running, so
 * Run never replaces a job that is still working.
 */
#include "terminal/transfer/ui/CTransferCommands.h"

#include "terminal/core/CPortSession.h"
#include "terminal/transfer/core/RawSender.h"
#include "terminal/transfer/core/TransferJob.h"
#include "terminal/transfer/core/TransferSettings.h"
#include "terminal/transfer/core/XModemReceiver.h"
#include "terminal/transfer/core/XModemSender.h"
#include "terminal/transfer/ui/CTransferProgress.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardPaths>
#include <QWidget>

namespace velmora::lorvex::transfer {

namespace {

// The index order is relied on: SendFile treats choice 0 as Raw, 1 as XModem, 2 as XModem1K and 3
// as YModem, and passes the count 4 to ChooseProtocol.
const char* const SendProtocols[] = {"Raw", "XMODEM", "XMODEM-1K", "YMODEM"};
// ReceiveFile maps index 0 to XModemChecksum and 3 to YModem; both 1 and 2 map to XModemCrc.
const char* const ReceiveProtocols[] = {"XMODEM (checksum)", "XMODEM (CRC)", "XMODEM-1K", "YMODEM"};

// The protocol (and for Raw the pacing) of a transfer; -1 when cancelled.
int ChooseProtocol(QWidget* parent, const QString& title, const char* const* names, int count, RawPacing* pacing)
{
    // The dialog lives on the stack and every widget is parented to it, so each control's value
    // must be read before the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TransferProtocolDialog"));
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* protocol = new QComboBox(&dialog);
    protocol->setObjectName(QStringLiteral("TransferProtocol"));
    for (int i = 0; i < count; ++i)
        protocol->addItem(QString::fromLatin1(names[i]));
    form->addRow(QStringLiteral("&Protocol:"), protocol);
    QSpinBox* charDelay = nullptr;
    QSpinBox* lineDelay = nullptr;
    // Only sending passes pacing, so the delay rows appear only in the send dialog.
    if (pacing) {
        auto spin = [&dialog](const char* name, int value) {
            auto* s = new QSpinBox(&dialog);
            s->setObjectName(QLatin1String(name));
            s->setRange(0, 10000);
            s->setSuffix(QStringLiteral(" ms"));
            s->setValue(value);
            return s;
        };
        charDelay = spin("TransferCharDelay", pacing->charDelayMs);
        lineDelay = spin("TransferLineDelay", pacing->lineDelayMs);
        form->addRow(QStringLiteral("Delay per &character:"), charDelay);
        form->addRow(QStringLiteral("Delay after each &line end:"), lineDelay);
        // The delays apply only to Raw (index 0). The lambda holds copies of the two pointers,
        // which stay valid as long as the dialog does. The call below sets the first state,
        // because the signal fires only on a later change.
        auto enable = [=](int index) {
            charDelay->setEnabled(index == 0);
            lineDelay->setEnabled(index == 0);
        };
        QObject::connect(protocol, &QComboBox::currentIndexChanged, &dialog, enable);
        enable(protocol->currentIndex());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // On cancel, *pacing is left untouched, and -1 tells SendFile not to save it.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    if (pacing) {
        pacing->charDelayMs = charDelay->value();
        pacing->lineDelayMs = lineDelay->value();
    }
    return protocol->currentIndex();
}

// This is the folder the file dialogs start in.
QString Documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// The window is the QObject parent, so this object is deleted with it. showLine may be empty; the
// Finished handler checks it.
CTransferCommands::CTransferCommands(QWidget* window, std::function<CPortSession*()> session, std::function<void(const QString&)> showLine)
    : QObject(window), window_(window), session_(std::move(session)), showLine_(std::move(showLine))
{
}

CTransferCommands::~CTransferCommands() = default;

// Returns false when no job has been started yet, as well as after one has ended.
bool CTransferCommands::IsRunning() const
{
    return job_ && job_->IsRunning();
}

// Examples: a Done result with files 3, bytes 4096 and protocol "YMODEM" gives "Sent 3 files (4096
// bytes, YMODEM)". With files 1 it names the file instead. A failure with an empty fileName reads
// "Receiving the file failed (XMODEM (CRC)): " followed by the result's message.
QString CTransferCommands::ResultLine(bool sent, const TransferResult& result, const QString& protocol)
{
    const QString name = QString::fromStdString(result.fileName);
    if (result.status == TransferStatus::Done) {
        const QString what = result.files > 1 ? QStringLiteral("%1 files").arg(result.files) : name;
        return QStringLiteral("%1 %2 (%3 bytes, %4)").arg(sent ? QStringLiteral("Sent") : QStringLiteral("Received"), what).arg(result.bytes).arg(protocol);
    }
    return QStringLiteral("%1 %2 failed (%3): %4")
        .arg(sent ? QStringLiteral("Sending") : QStringLiteral("Receiving"), name.isEmpty() ? QStringLiteral("the file") : name, protocol,
             QString::fromStdString(result.message));
}

// session_ is asked each time, so the command uses whatever session is current. Returns false if
// the port is not open or the job does not start.
bool CTransferCommands::Run(const QString& title, const QString& protocol, bool sent,
                            std::function<TransferResult(TransferChannel&, TransferControl&)> work)
{
    CPortSession* session = session_();
    if (!session || !session->IsOpen()) {
        QMessageBox::warning(window_, title, QStringLiteral("Open the serial port first."));
        return false;
    }
    // This replaces the previous job; SendFile and ReceiveFile only get here when IsRunning is
    // false.
    job_ = std::make_unique<TransferJob>(*session);
    auto* progress = new CTransferProgress(title, window_);
    // The window deletes itself when closed. progress_ is cleared before every close, so
    // Progress() never hands out a pointer to a deleted window.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress_ = progress;
    // Cancel only asks the job to stop; the window stays open until Finished closes it.
    connect(progress, &CTransferProgress::CancelRequested, job_.get(), &TransferJob::Cancel);
    connect(job_.get(), &TransferJob::Progress, progress, &CTransferProgress::Show);
    connect(job_.get(), &TransferJob::Finished, this, [this, progress, sent, protocol](const TransferResult& result) {
        progress_ = nullptr;
        progress->close();
        if (showLine_)
            showLine_(ResultLine(sent, result, protocol));
    });
    // If the job does not start, the window is closed before it is ever shown, and no result line
    // is produced on this path.
    if (!job_->Start(std::move(work))) {
        progress_ = nullptr;
        progress->close();
        return false;
    }
    progress->show();
    return true;
}

void CTransferCommands::SendFile()
{
    if (IsRunning())
        return;
    // Several files may be picked, but Raw sends only the first.
    const QStringList paths = QFileDialog::getOpenFileNames(window_, QStringLiteral("Send File"), Documents());
    if (paths.isEmpty())
        return;
    // The saved delays seed the spin boxes. They are stored again only when the user accepts with
    // Raw chosen.
    RawPacing pacing = LoadPacing();
    const int choice = ChooseProtocol(window_, QStringLiteral("Send File"), SendProtocols, 4, &pacing);
    if (choice < 0)
        return;
    const QString protocol = QString::fromLatin1(SendProtocols[choice]);
    if (choice == 0) {
        SavePacing(pacing);
        const std::string path = paths.front().toStdString();
        const std::string name = QFileInfo(paths.front()).fileName().toStdString();
        // The path, name and pacing are captured by value, so the closure owns its data after this
        // function returns.
        Run(QStringLiteral("Send File"), protocol, true, [path, name, pacing](TransferChannel& channel, TransferControl& control) {
            return SendRawFile(channel, path, name, pacing, control);
        });
        return;
    }
    std::vector<transfer::SendFile> files;
    for (const QString& path : paths)
        files.push_back({path.toStdString(), QFileInfo(path).fileName().toStdString()});
    // Maps choice 1 to XModem, 2 to XModem1K and 3 to YModem; Raw (0) has already returned above.
    const SendProtocol kind = choice == 1 ? SendProtocol::XModem : choice == 2 ? SendProtocol::XModem1K : SendProtocol::YModem;
    Run(QStringLiteral("Send File"), protocol, true, [files, kind](TransferChannel& channel, TransferControl& control) {
        return SendXModem(channel, kind, files, control);
    });
}

void CTransferCommands::ReceiveFile()
{
    if (IsRunning())
        return;
    const int choice = ChooseProtocol(window_, QStringLiteral("Receive File"), ReceiveProtocols, 4, nullptr);
    if (choice < 0)
        return;
    const QString protocol = QString::fromLatin1(ReceiveProtocols[choice]);
    QString target;
    // YMODEM takes each file's name from the sender, so it asks for a folder; the other protocols
    // write one file at a chosen path.
    if (choice == 3)
        target = QFileDialog::getExistingDirectory(window_, QStringLiteral("Receive Files Into"), Documents());
    else
        target = QFileDialog::getSaveFileName(window_, QStringLiteral("Receive File"), Documents());
    if (target.isEmpty())
        return;
    const ReceiveProtocol kind = choice == 0 ? ReceiveProtocol::XModemChecksum : choice == 3 ? ReceiveProtocol::YModem : ReceiveProtocol::XModemCrc;
    const std::string where = target.toStdString();
    Run(QStringLiteral("Receive File"), protocol, false, [kind, where](TransferChannel& channel, TransferControl& control) {
        return ReceiveXModem(channel, kind, where, control);
    });
}

} // namespace velmora::lorvex::transfer
