/*
 * Opens the serial port and setup dialogs over the frame, or over the view when there is no frame,
 * and passes accepted results back to the view; the print command prints the communications
 * screen. Both dialogs need the view's configuration and do nothing without it.
 */
#include "terminal/ui/CDialogCommands.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CSerial_Port_Dlg.h"
#include "terminal/ui/CSetup_Dlg.h"
#include "terminal/ui/ControlIds.h"

#include "common/ui/HelpRouter.h"

namespace velmora::lorvex {

// Sets the frame's help context on construction and restores the default on destruction, so the
// topic resets on every way out of the dialog method; it restores the default even if a different
// context was set before.
class CDialogCommands::HelpScope {
public:
    HelpScope(CMainFrame* frame, int context) : frame_(frame)
    {
        if (frame_)
            frame_->HelpContext = context;
    }
    ~HelpScope()
    {
        if (frame_)
            frame_->HelpContext = CMainFrame::DefaultHelpContext;
    }
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;

private:
    CMainFrame* frame_;
};

// As a child of the view, this object is deleted with it; without a frame, the view also becomes
// the print command's widget.
CDialogCommands::CDialogCommands(CLorvexApp* app, CMainFrame* frame, CLorvexView* view)
    : QObject(view), app_(app), frame_(frame), view_(view), print_(frame ? static_cast<QWidget*>(frame) : view)
{
    setObjectName(QStringLiteral("DialogCommands"));
    connect(view_, &CLorvexView::SerialPortRequested, this, &CDialogCommands::OnSerialPort);
    connect(view_, &CLorvexView::SetupRequested, this, &CDialogCommands::OnSetup);
    if (frame_)
        frame_->SetPrintHandler([this] { OnPrint(); });
}

void CDialogCommands::OnSerialPort()
{
    const CConfigRecord* cfg = view_->Config();
    if (!cfg)
        return;
    HelpScope help(frame_, HelpContextSerialPort);
    CSerial_Port_Dlg dialog(frame_ ? static_cast<QWidget*>(frame_) : view_);
    ui::HelpRouter::SetContext(&dialog, HelpContextSerialPort);
    dialog.PortNumber = cfg->PortNumber();
    dialog.BaudRate = cfg->BaudRate();
    dialog.Parity = static_cast<unsigned char>(cfg->Parity());
    dialog.DataBits = cfg->DataBits();
    dialog.StopBits = cfg->StopBits();
    if (dialog.DoModal() == QDialog::Accepted) {
        view_->ApplySerialSettings(LineSettings{dialog.PortNumber, dialog.BaudRate, static_cast<char>(dialog.Parity),
                                                dialog.DataBits, dialog.StopBits});
    } else if (app_) {
        app_->UpdateTitle();
    }
}

void CDialogCommands::OnSetup()
{
    const CConfigRecord* cfg = view_->Config();
    if (!cfg)
        return;
    HelpScope help(frame_, HelpContextSetup);
    const bool customerSet = view_->Document() && view_->Document()->Options().CommandSetCode == CLorvexDoc::CustomerSet;
    // The dialog works on a copy of the configuration; changes reach the view only through Record,
    // and only when the dialog is accepted.
    CSetup_Dlg dialog(*cfg, customerSet,
                      [this] {
                          if (frame_)
                              frame_->ShowHelp(HelpContextSetup);
                      },
                      frame_ ? static_cast<QWidget*>(frame_) : view_);
    ui::HelpRouter::SetContext(&dialog, HelpContextSetup);
    if (dialog.DoModal() == QDialog::Accepted)
        view_->ApplySetupResult(dialog.Record);
}

void CDialogCommands::OnPrint()
{
    const CConfigRecord* cfg = view_->Config();
    const QString title = frame_ ? frame_->windowTitle() : QString();
    // Without a configuration the page prints at font size 9, and without a frame the title is
    // empty.
    print_.Run(*view_->CommScreen(), title, cfg ? cfg->PrinterFontSize() : 9);
}

} // namespace velmora::lorvex
