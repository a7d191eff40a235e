// The plot window of a port: the received readings against their arrival
// times, with the window length, pause, y range and CSV export. It listens
// to the port session and never touches the port.
#pragma once

#include "terminal/plot/core/PlotModel.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace velmora::lorvex {
class CPortSession;
}

namespace velmora::lorvex::plot {

class CPlotCanvas;

class CPlotWindow : public QWidget {
    Q_OBJECT
public:
    CPlotWindow(CPortSession& session, QWidget* parent = nullptr);

    const PlotModel& Model() const { return model_; }
    CPlotCanvas* Canvas() const { return canvas_; }
    // The port's name for the title ("COM3").
    void SetPortName(const QString& name);
    // Writes what the plot holds; false with a message naming the file.
    bool ExportCsv(const QString& path, QString& error) const;

    // The window lengths offered, in seconds.
    static const QList<int>& WindowLengths();

private:
    void ExportWithDialog();
    void UpdateStatus();

    PlotModel model_;
    CPlotCanvas* canvas_ = nullptr;
    QPushButton* pause_ = nullptr;
    QComboBox* length_ = nullptr;
    QCheckBox* autoY_ = nullptr;
    QDoubleSpinBox* yMin_ = nullptr;
    QDoubleSpinBox* yMax_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer refresh_;
};

} // namespace velmora::lorvex::plot
