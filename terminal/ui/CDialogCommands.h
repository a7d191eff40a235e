// The main view's dialog commands: "Serial Port" runs the port dialog and
// applies its choice, "Setup" runs the setup dialog on a copy of the
// configuration, "Print" prints the communications window. While a dialog
// is open the frame's help topic is the dialog's.
#pragma once

#include "terminal/ui/CPrintCommand.h"

#include <QObject>

namespace velmora::lorvex {

class CLorvexApp;
class CLorvexView;
class CMainFrame;

class CDialogCommands : public QObject {
    Q_OBJECT
public:
    // Lives as long as `view` (its child); connects the view's buttons and
    // gives the frame its print handler.
    CDialogCommands(CLorvexApp* app, CMainFrame* frame, CLorvexView* view);

    void OnSerialPort();
    void OnSetup();
    void OnPrint();

    CPrintCommand& Printing() { return print_; }

private:
    // Sets the frame's help topic for the lifetime of a dialog.
    class HelpScope;

    CLorvexApp* app_;
    CMainFrame* frame_;
    CLorvexView* view_;
    CPrintCommand print_;
};

} // namespace velmora::lorvex
