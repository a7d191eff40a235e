// The Home tab's device actions and its input-port dialog. The wire side of
// each action is the device link's; here is what the window does around it.
// Each sequence runs off the GUI thread through the view's runner, so the
// window keeps painting and takes no input until it ends.
#include "wedge_setup/ui/CTab_Home.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/ui/CInfo_Dlg.h"
#include "wedge_setup/ui/CInput_SP_Param_Dlg.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/ControlIds.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::keyloom {

namespace {

// Shown in the confirmation box before a factory reset; the box defaults to No, so pressing Enter
// declines.
const char* const ResetQuestion = "Are you sure you want to reset the Keyloom AT parameters to the factory defaults?";

} // namespace

void CTab_Home::OnFind()
{
    // An entry field being left commits before the blocks are replaced.
    find_->setFocus(Qt::OtherFocusReason);
    CSerial_Com& link = view_.Link();
    CKeyloom_AT_SetupDoc& doc = *view_.App().Document;
    // The lambda captures references to locals, so the sequence must finish before this method
    // returns.
    view_.RunSequence([&] { link.Find(doc); });
}

void CTab_Home::OnDisconnect()
{
    CSerial_Com& link = view_.Link();
    // The link is marked disconnected before the document is rebuilt. The steps then follow
    // ViewLinkUi::FindStarting (modified flag cleared, new document, pages reloaded, status lines
    // cleared), with factory defaults loaded in between.
    link.Connected = 0;
    find_->setFocus(Qt::OtherFocusReason);
    CKeyloom_AT_SetupDoc& doc = *view_.App().Document;
    doc.Modified = false;
    doc.OnNewDocument();
    doc.SetFactoryDefaults();
    view_.ReloadAllPages();
    view_.ClearStatusLines();
    // The document is marked as not opened from a file only after the pages reload, just before
    // the menu and toolbar states are refreshed.
    doc.OpenedFromFile = 0;
    if (CMainFrame* frame = view_.App().MainFrame)
        frame->UpdateCommandStates();
}

void CTab_Home::OnInformation()
{
    information_->setFocus(Qt::OtherFocusReason);
    CSerial_Com& link = view_.Link();
    DeviceIdentity identity;
    bool read = false;
    // The && skips ReadIdentity when the port cannot be opened, so read stays false and no dialog
    // is shown.
    view_.RunSequence([&] { read = link.OpenForIdentity() && link.ReadIdentity(identity); });
    if (!read)
        return;
    // ModalOpen is 1 only while the information dialog runs.
    view_.ModalOpen = 1;
    CInfo_Dlg dialog(identity, window());
    dialog.exec();
    view_.ModalOpen = 0;
}

void CTab_Home::OnSetDefaults()
{
    setDefaults_->setFocus(Qt::OtherFocusReason);
    QMessageBox question(QMessageBox::Question, QApplication::applicationName(), QString::fromLatin1(ResetQuestion),
                         QMessageBox::Yes | QMessageBox::No, window());
    question.setObjectName(QStringLiteral("ResetQuestion"));
    // No is the default button, so only an explicit Yes leads to the reset.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;

    CSerial_Com& link = view_.Link();
    CKeyloom_AT_SetupDoc& doc = *view_.App().Document;
    // Before the slow reset sequence starts, the window already holds factory defaults and shows
    // them. repaint() paints at once rather than waiting for the event loop, which the runner then
    // drives.
    link.Connected = 0;
    doc.SetFactoryDefaults();
    view_.ReloadAllPages();
    view_.ClearStatusLines();
    repaint();
    view_.RunSequence([&] { link.ResetToDefaults(doc); });
}

void CTab_Home::OnSendSetup()
{
    sendSetup_->setFocus(Qt::OtherFocusReason);
    CSerial_Com& link = view_.Link();
    CKeyloom_AT_SetupDoc& doc = *view_.App().Document;
    view_.RunSequence([&] { link.SendSetup(doc); });
}

void CTab_Home::OnSetParameters()
{
    // The dialog starts from the block's current input port fields. They are written back only on
    // Accepted, and the Home text is refreshed then. ModalOpen and the help context are restored
    // on either outcome.
    ParameterBlock& p = Params();
    view_.ModalOpen = 1;
    view_.SetHelpContext(HELP_INPUT_PORT);
    CInput_SP_Param_Dlg dialog(window());
    dialog.BaudCode = p.InputBaudCode();
    dialog.Parity = p.InputParity();
    dialog.DataBits = p.InputDataBits();
    dialog.StopBits = p.InputStopBits();
    dialog.AutoBaud = p.InputAutoBaud();
    if (dialog.exec() == QDialog::Accepted) {
        p.SetInputBaudCode(dialog.BaudCode);
        p.SetInputParity(dialog.Parity);
        p.SetInputDataBits(dialog.DataBits);
        p.SetInputStopBits(dialog.StopBits);
        p.SetInputAutoBaud(dialog.AutoBaud);
        ShowInputSettings();
        // Accepting counts as a change even if every value is the same as before.
        view_.UpdateModifiedIndication();
    }
    view_.ModalOpen = 0;
    view_.SetHelpContext(HELP_HOME);
}

} // namespace velmora::keyloom
