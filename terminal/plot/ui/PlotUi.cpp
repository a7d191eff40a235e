/*
 * Adds the Plot Readings action to a menu and keeps at most one plot window, parented to the
 * frame, which the action opens or brings forward. Each time the session opens, an existing
 * window's title takes the current port name. window_ is a QPointer, so once the window closes and
 * deletes itself it reads null and the next Open builds a new one.
 */
#include "terminal/plot/ui/PlotUi.h"

#include "terminal/core/CPortSession.h"
#include "terminal/plot/ui/CPlotWindow.h"

#include <QAction>
#include <QMenu>

namespace velmora::lorvex::plot {

PlotUi::PlotUi(QWidget* frame, QMenu* menu, CPortSession& session, std::function<QString()> portName)
    : QObject(frame), frame_(frame), session_(session), portName_(std::move(portName))
{
    action_ = new QAction(QStringLiteral("Plot Readings"), frame);
    action_->setObjectName(QStringLiteral("PlotReadings"));
    action_->setStatusTip(QStringLiteral("Plot the numbers in the received lines against their arrival times"));
    connect(action_, &QAction::triggered, this, &PlotUi::Open);
    // With no menu, the action is reached only through Action().
    if (menu) {
        menu->addSeparator();
        menu->addAction(action_);
    }
    // The title follows the port the plot reads.
    connect(&session_, &CPortSession::Opened, this, [this] {
        if (window_)
            window_->SetPortName(portName_());
    });
}

CPlotWindow* PlotUi::Window() const
{
    return window_;
}

void PlotUi::Open()
{
    if (!window_) {
        window_ = new CPlotWindow(session_, frame_);
        window_->SetPortName(portName_());
    }
    // An existing window is shown, raised and focused instead of being built again.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace velmora::lorvex::plot
