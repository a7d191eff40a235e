/*
 * Builds the capture's menu entries, toolbar button and status label in the frame, and keeps them
 * in step with the CCaptureSession it owns. A capture starts from the dialog or from Start
 * directly. It stops from either stop action or when the application quits. Every Started and
 * Stopped signal, and a half-second timer while a capture runs, goes through UpdateState, which
 * shows or hides the button and label and refreshes the file size.
 */
#include "terminal/capture/CaptureUi.h"

#include "terminal/capture/CCaptureDialog.h"
#include "terminal/core/CPortSession.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

namespace velmora::lorvex::capture {

CaptureUi::CaptureUi(QMainWindow* frame, QMenu* fileMenu, QToolBar* toolBar, CPortSession& session)
    : frame_(frame), session_(session), capture_(session)
{
    // The actions and the label are created with the frame as parent.
    start_ = new QAction(QStringLiteral("&Capture to File..."), frame);
    start_->setObjectName(QStringLiteral("ID_FILE_CAPTURE"));
    start_->setStatusTip(QStringLiteral("Write what goes over the line to a file"));
    stop_ = new QAction(QStringLiteral("Stop Capture"), frame);
    stop_->setObjectName(QStringLiteral("ID_FILE_CAPTURE_STOP"));
    stop_->setStatusTip(QStringLiteral("Stop writing to the capture file"));
    // The toolbar's button: a recording sign that stops the capture.
    button_ = new QAction(QIcon::fromTheme(QStringLiteral("media-record")), QStringLiteral("Stop Capture"), frame);
    button_->setObjectName(QStringLiteral("CaptureButton"));
    button_->setStatusTip(stop_->statusTip());
    fileMenu->addSeparator();
    fileMenu->addAction(start_);
    fileMenu->addAction(stop_);
    toolBar->addAction(button_);

    status_ = new QLabel(frame);
    status_->setObjectName(QStringLiteral("CaptureStatus"));
    frame->statusBar()->addWidget(status_);

    connect(start_, &QAction::triggered, this, [this] { ChooseAndStart(); });
    // Both stop entries and the quit signal call Stop directly; Stop does nothing when no capture
    // runs.
    connect(stop_, &QAction::triggered, &capture_, &CCaptureSession::Stop);
    connect(button_, &QAction::triggered, &capture_, &CCaptureSession::Stop);
    connect(&capture_, &CCaptureSession::Started, this, &CaptureUi::UpdateState);
    connect(&capture_, &CCaptureSession::Stopped, this, &CaptureUi::UpdateState);
    // A write failure only warns here; the Stopped that follows it updates the controls.
    connect(&capture_, &CCaptureSession::Failed, this,
            [this](const QString& message) { QMessageBox::warning(frame_, QStringLiteral("Lorvex"), message); });
    // Exit ends the capture with everything written.
    connect(qApp, &QCoreApplication::aboutToQuit, &capture_, &CCaptureSession::Stop);
    // While a capture runs, the status label refreshes twice a second, so the size shown keeps up
    // with the file.
    sizeTimer_.setInterval(500);
    connect(&sizeTimer_, &QTimer::timeout, this, &CaptureUi::UpdateState);
    // Sets the first state: stop disabled, button and label hidden.
    UpdateState();
}

bool CaptureUi::ChooseAndStart()
{
    // The dialog suggests a name for the port the session is set to.
    CCaptureDialog dialog(session_.Settings().port, frame_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return Start(dialog.Options());
}

bool CaptureUi::Start(const CaptureOptions& options)
{
    QString error;
    if (!capture_.Start(options, &error)) {
        QMessageBox::warning(frame_, QStringLiteral("Lorvex"), error);
        return false;
    }
    return true;
}

void CaptureUi::UpdateState()
{
    const bool running = capture_.IsCapturing();
    // start_ stays enabled while capturing, since a new Start stops the running capture first.
    stop_->setEnabled(running);
    // The toolbar button shows only while a capture runs.
    button_->setVisible(running);
    status_->setVisible(running);
    if (running) {
        status_->setText(QStringLiteral("Capturing to %1 (%2)")
                             .arg(QFileInfo(capture_.Options().path).fileName(), QLocale().formattedDataSize(capture_.Size())));
        // Started only when idle, so each refresh does not restart the countdown.
        if (!sizeTimer_.isActive())
            sizeTimer_.start();
    } else {
        sizeTimer_.stop();
    }
}

} // namespace velmora::lorvex::capture
