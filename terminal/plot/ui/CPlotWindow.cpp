/*
 * Builds the plot window around its own PlotModel, a canvas that draws it, the controls and a
 * status label. Bytes received by the port session go straight into the model's Feed, and each
 * session Opened calls StreamStarted; nothing is drawn when data arrives. A timer, re-timed on
 * each tick to about one pixel of window time, calls the canvas's Refresh and updates the counts.
 * The controls pass their state to the canvas setters, Clear empties the model, and the export
 * writes the model's CSV through SaveFile.
 */
#include "terminal/plot/ui/CPlotWindow.h"

#include "common/files/SafeFile.h"
#include "terminal/core/CPortSession.h"
#include "terminal/plot/ui/CPlotCanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace velmora::lorvex::plot {

const QList<int>& CPlotWindow::WindowLengths()
{
    // Must contain 60, the default that the constructor looks up by indexOf.
    static const QList<int> lengths = {10, 30, 60, 300, 600, 1800, 3600};
    return lengths;
}

namespace {

// Whole minutes or hours by integer division: 1800 gives "30 min" and 3600 gives "1 h".
QString LengthText(int seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 h").arg(seconds / 3600);
}

} // namespace

CPlotWindow::CPlotWindow(CPortSession& session, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PlotWindow"));
    setWindowTitle(QStringLiteral("Plot Readings"));
    // A closed window deletes itself; PlotUi's QPointer then reads null and opens a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 420);

    canvas_ = new CPlotCanvas(model_, this);
    pause_ = new QPushButton(QStringLiteral("&Pause"), this);
    pause_->setObjectName(QStringLiteral("PlotPause"));
    pause_->setCheckable(true);
    length_ = new QComboBox(this);
    length_->setObjectName(QStringLiteral("PlotWindowLength"));
    for (int seconds : WindowLengths())
        length_->addItem(LengthText(seconds), seconds);
    length_->setCurrentIndex(static_cast<int>(WindowLengths().indexOf(60)));
    auto* lengthLabel = new QLabel(QStringLiteral("&Window:"), this);
    lengthLabel->setBuddy(length_);
    autoY_ = new QCheckBox(QStringLiteral("&Auto scale"), this);
    autoY_->setObjectName(QStringLiteral("PlotAutoY"));
    autoY_->setChecked(true);
    yMin_ = new QDoubleSpinBox(this);
    yMax_ = new QDoubleSpinBox(this);
    yMin_->setObjectName(QStringLiteral("PlotYMin"));
    yMax_->setObjectName(QStringLiteral("PlotYMax"));
    yMin_->setAccessibleName(QStringLiteral("Lowest value shown"));
    yMax_->setAccessibleName(QStringLiteral("Highest value shown"));
    // Both boxes start disabled because auto scale starts checked; applyY enables them when it is
    // cleared.
    for (QDoubleSpinBox* box : {yMin_, yMax_}) {
        box->setRange(-1e9, 1e9);
        box->setDecimals(4);
        box->setEnabled(false);
    }
    // 0 (the spin box's default minimum) and 100 match the canvas's default fixed range. The value
    // is set before applyY is connected.
    yMax_->setValue(100);
    auto* exportCsv = new QPushButton(QStringLiteral("&Export CSV..."), this);
    exportCsv->setObjectName(QStringLiteral("PlotExportCsv"));
    auto* clear = new QPushButton(QStringLiteral("C&lear"), this);
    clear->setObjectName(QStringLiteral("PlotClear"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PlotStatus"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(pause_);
    controls->addWidget(lengthLabel);
    controls->addWidget(length_);
    controls->addWidget(autoY_);
    controls->addWidget(yMin_);
    controls->addWidget(yMax_);
    controls->addStretch(1);
    controls->addWidget(clear);
    controls->addWidget(exportCsv);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(canvas_, 1);
    layout->addWidget(status_);

    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        canvas_->SetPaused(on);
        pause_->setText(on ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    });
    connect(length_, &QComboBox::currentIndexChanged, this,
            [this] { canvas_->SetWindowSeconds(length_->currentData().toInt()); });
    // Every change sends all three values, so the canvas always gets the full state; it orders min
    // and max itself.
    auto applyY = [this] {
        yMin_->setEnabled(!autoY_->isChecked());
        yMax_->setEnabled(!autoY_->isChecked());
        canvas_->SetYRange(autoY_->isChecked(), yMin_->value(), yMax_->value());
    };
    connect(autoY_, &QCheckBox::toggled, this, applyY);
    connect(yMin_, &QDoubleSpinBox::valueChanged, this, applyY);
    connect(yMax_, &QDoubleSpinBox::valueChanged, this, applyY);
    connect(exportCsv, &QPushButton::clicked, this, &CPlotWindow::ExportWithDialog);
    connect(clear, &QPushButton::clicked, this, [this] {
        model_.Clear();
        // Repaints now instead of waiting for the next tick.
        canvas_->update();
        UpdateStatus();
    });
    canvas_->SetWindowSeconds(60);

    // Lines go to the model as they come; drawing follows a timer, so a
    // fast line rate costs parsing, not repaints.
    connect(&session, &CPortSession::ReceivedAt, this,
            [this](const QByteArray& bytes, const serial::ArrivalMarks& marks) {
                model_.Feed(bytes.constData(), static_cast<int>(bytes.size()), marks);
            });
    connect(&session, &CPortSession::Opened, this, [this] { model_.StreamStarted(); });
    // Drawing follows the picture's own pace: about one pixel of time per
    // refresh, between 10 a second (short windows) and one a second.
    auto pace = [this] {
        // Recomputed on each tick as well, because resizing changes the canvas width. Example: 60
        // s on 600 px gives 0.1 s per pixel, so 100 ms; 3600 s gives 6 s, clamped to 1000 ms; 10 s
        // gives about 17 ms, raised to 100.
        const double secondsPerPixel = canvas_->WindowSeconds() / std::max(1, canvas_->width());
        refresh_.setInterval(std::clamp(static_cast<int>(secondsPerPixel * 1000), 100, 1000));
    };
    connect(length_, &QComboBox::currentIndexChanged, this, pace);
    pace();
    connect(&refresh_, &QTimer::timeout, this, [this, pace] {
        pace();
        canvas_->Refresh();
        UpdateStatus();
    });
    refresh_.start();
    UpdateStatus();
}

void CPlotWindow::SetPortName(const QString& name)
{
    setWindowTitle(QStringLiteral("Plot Readings - %1").arg(name));
}

void CPlotWindow::UpdateStatus()
{
    // The label is set only when the text changed, so an idle tick does not touch it.
    QString text = QStringLiteral("Lines plotted: %1    Lines skipped: %2").arg(model_.LinesRead()).arg(model_.LinesSkipped());
    // The part on dropped readings appears only once some were dropped.
    if (model_.ReadingsDropped())
        text += QStringLiteral("    Readings beyond %1 series: %2").arg(PlotModel::MaxSeries).arg(model_.ReadingsDropped());
    if (status_->text() != text)
        status_->setText(text);
}

bool CPlotWindow::ExportCsv(const QString& path, QString& error) const
{
    // Through the safe writer: whole or not at all, never onto a FIFO, a
    // device or another user's planted link.
    const files::FileResult saved = files::SaveFile(path.toStdString(), model_.Csv());
    if (!saved) {
        // The message names the path and the writer's reason.
        error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(saved.Reason()));
        return false;
    }
    return true;
}

void CPlotWindow::ExportWithDialog()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), QString(),
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!ExportCsv(path, error))
        QMessageBox::warning(this, QStringLiteral("Export CSV"), error);
}

} // namespace velmora::lorvex::plot
