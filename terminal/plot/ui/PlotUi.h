// The plot's place in the terminal: the "Plot Readings" command (appended to
// a menu, offered in the screen's context menu by the frame) and the one
// plot window of the port it opens or brings forward.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace velmora::lorvex {
class CPortSession;
}

namespace velmora::lorvex::plot {

class CPlotWindow;

class PlotUi : public QObject {
    Q_OBJECT
public:
    // `portName` gives the port's name for the window title ("COM3").
    PlotUi(QWidget* frame, QMenu* menu, CPortSession& session, std::function<QString()> portName);

    QAction* Action() const { return action_; }
    // The open plot window, if any.
    CPlotWindow* Window() const;
    void Open();

private:
    QWidget* frame_;
    CPortSession& session_;
    std::function<QString()> portName_;
    QAction* action_ = nullptr;
    QPointer<CPlotWindow> window_;
};

} // namespace velmora::lorvex::plot
