// The capture's place in the main window: "Capture to File..." and "Stop
// Capture" appended to the File menu, a toolbar button that shows while a
// capture runs (it stops it), and the file's name and size in the status
// bar. Owned by the frame; a capture that runs when the frame goes (Exit)
// is stopped and its file closed.
#pragma once

#include "terminal/capture/CCaptureSession.h"

#include <QObject>
#include <QTimer>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;

namespace velmora::lorvex::capture {

class CaptureUi : public QObject {
    Q_OBJECT
public:
    CaptureUi(QMainWindow* frame, QMenu* fileMenu, QToolBar* toolBar, CPortSession& session);

    CCaptureSession& Capture() { return capture_; }
    // Asks for the choices and starts a capture; false when cancelled or
    // the file cannot be opened (the user is told why).
    bool ChooseAndStart();
    // Starts a capture without asking (the command line's -L).
    bool Start(const CaptureOptions& options);

private:
    void UpdateState();

    QMainWindow* frame_;
    CPortSession& session_;
    // Before the capture: a capture that ends as it goes tells UpdateState,
    // which stops this timer, so the timer must outlive it.
    QTimer sizeTimer_;
    CCaptureSession capture_;
    QAction* start_;
    QAction* stop_;
    QAction* button_;
    QLabel* status_;
};

} // namespace velmora::lorvex::capture
