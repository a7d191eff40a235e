/*
 * Connects the device link to the window. ViewLinkUi carries out each call on the GUI thread
 * against the app's document, view and main frame, and skips any step whose object does not exist
 * yet. LinkUiBridge forwards each call through SequenceRunner::OnGuiThread. That call runs it at
 * once on the GUI thread, or blocks the worker thread until the GUI thread has run it.
 */
#include "wedge_setup/ui/LinkUi.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTab_Home.h"
#include "wedge_setup/ui/SequenceRunner.h"

#include "common/ui/MessageBox.h"

#include <QApplication>

namespace velmora::keyloom {

ViewLinkUi::ViewLinkUi(CKeyloom_AT_SetupApp& app) : app_(app) {}

void ViewLinkUi::ShowMessage(const QString& text)
{
    // The box is answered with the ordinary pointer, whatever runs behind it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ui::ShowMessage(app_.MainFrame, text);
    QApplication::restoreOverrideCursor();
}

void ViewLinkUi::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ViewLinkUi::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void ViewLinkUi::FindStarting()
{
    CKeyloom_AT_SetupDoc* doc = app_.Document;
    CKeyloom_AT_SetupView* view = app_.View;
    // Without a document or view there is nothing to clear, so the search starts with the window
    // unchanged.
    if (!doc || !view)
        return;
    doc->Modified = false;
    doc->OnNewDocument();
    view->ReloadAllPages();
    view->ClearStatusLines();
    if (app_.MainFrame) {
        app_.MainFrame->UpdateCommandStates();
        // The cleared page is painted before the search starts.
        app_.MainFrame->repaint();
    }
}

void ViewLinkUi::DeviceBlocksRead()
{
    // The app decides how blocks read from the device are shown.
    app_.ShowReadBlocks();
}

void ViewLinkUi::ShowBlocks()
{
    if (CKeyloom_AT_SetupView* view = app_.View) {
        view->ReloadAllPages();
        view->ClearStatusLines();
        view->repaint();
    }
}

void ViewLinkUi::ShowInputSettings()
{
    if (app_.View)
        app_.View->Home()->ShowInputSettings();
}

void ViewLinkUi::UpdateModifiedIndication()
{
    if (app_.View)
        app_.View->UpdateModifiedIndication();
}

LinkUiBridge::LinkUiBridge(SequenceRunner& runner, DeviceLinkUi& gui) : runner_(runner), gui_(gui) {}

void LinkUiBridge::ShowMessage(const QString& text)
{
    // Capturing by reference is enough here: OnGuiThread does not return until the call has run.
    runner_.OnGuiThread([&] { gui_.ShowMessage(text); });
}

void LinkUiBridge::BeginWaitCursor()
{
    runner_.OnGuiThread([&] { gui_.BeginWaitCursor(); });
}

void LinkUiBridge::EndWaitCursor()
{
    runner_.OnGuiThread([&] { gui_.EndWaitCursor(); });
}

void LinkUiBridge::FindStarting()
{
    runner_.OnGuiThread([&] { gui_.FindStarting(); });
}

void LinkUiBridge::DeviceBlocksRead()
{
    runner_.OnGuiThread([&] { gui_.DeviceBlocksRead(); });
}

void LinkUiBridge::ShowBlocks()
{
    runner_.OnGuiThread([&] { gui_.ShowBlocks(); });
}

void LinkUiBridge::ShowInputSettings()
{
    runner_.OnGuiThread([&] { gui_.ShowInputSettings(); });
}

void LinkUiBridge::UpdateModifiedIndication()
{
    runner_.OnGuiThread([&] { gui_.UpdateModifiedIndication(); });
}

} // namespace velmora::keyloom
