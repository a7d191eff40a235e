// Figures of the Lorvex user's guide, taken from the real windows during the
// build: the main window receiving readings on COM3 (the chapter of help
// page 103), the Serial Port dialog (106), the Setup dialog (107), the plot
// of the readings (plot) and the capture dialog (capture).
//
//   lorvex_figures FOLDER      writes FOLDER/<page>.png
#include "tools/guide_figures/FigureStage.h"

#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexApp.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/ControlIds.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>

using namespace velmora::guide;
using namespace velmora::lorvex;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lorvex_figures FOLDER\n");
        return 2;
    }
    FigureStage::Limit(120);
    FigureStage stage;
    const int com3 = stage.AddLine(3);
    QApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    if (!stage.Ready() || com3 < 0) {
        std::fprintf(stderr, "lorvex_figures: cannot prepare a serial line\n");
        return 1;
    }

    int result = 1;
    {
        CLorvexApp app;
        if (!app.InitInstance({QStringLiteral("-H"), QStringLiteral("-C3")}) || !app.View || !app.MainFrame) {
            std::fprintf(stderr, "lorvex_figures: the terminal did not start\n");
            return 1;
        }
        FigureStage::Send(com3, "Gauge 7 ready\r\nReading 1: +0012.345 mm\r\nReading 2: +0012.351 mm\r\n"
                                "Reading 3: +0012.349 mm\r\n\x1b*\r\n");
        const bool shown = FigureStage::WaitFor(
            [&] { return app.View->CommScreen()->ShownText().contains(QStringLiteral("Reading 3")); });
        bool ok = shown && FigureStage::Save(app.MainFrame, folder, QStringLiteral("103"));
        ok = FigureStage::SaveModal(folder, QStringLiteral("106"), [&] {
                 app.View->findChild<QPushButton*>(IdName(IDC_SERIAL_PORT))->click();
             }) && ok;
        ok = FigureStage::SaveModal(folder, QStringLiteral("107"), [&] {
                 app.View->findChild<QPushButton*>(IdName(IDC_SETUP))->click();
             }) && ok;
        // The plot window fed with a run of readings.
        auto* plot = app.MainFrame->findChild<QAction*>(QStringLiteral("PlotReadings"));
        QWidget* plotWindow = nullptr;
        if (plot) {
            plot->trigger();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != app.MainFrame && w->isVisible() && !qobject_cast<QDialog*>(w))
                    plotWindow = w;
            }
            // The shortest window, so a few seconds of readings fill part of it.
            if (auto* length = plotWindow ? plotWindow->findChild<QComboBox*>() : nullptr)
                length->setCurrentIndex(0);
            for (int i = 0; i < 60; ++i) {
                const double value = 12.345 + 0.008 * std::sin(i / 5.0) + 0.002 * ((i * 7) % 3);
                FigureStage::Send(com3, QStringLiteral("Gauge: +%1 mm\r\n").arg(value, 9, 'f', 3, QLatin1Char('0')).toStdString());
                FigureStage::WaitFor([] { return false; }, 60);
            }
        }
        ok = plotWindow && FigureStage::Save(plotWindow, folder, QStringLiteral("plot")) && ok;
        if (plotWindow)
            plotWindow->close();
        auto* capture = app.MainFrame->findChild<QAction*>(QStringLiteral("ID_FILE_CAPTURE"));
        // The folder a user would see rather than this run's private one.
        const auto userFolder = [](QWidget* dialog) {
            for (auto* edit : dialog->findChildren<QLineEdit*>()) {
                if (edit->text().endsWith(QStringLiteral("/Documents")))
                    edit->setText(QStringLiteral("/home/user/Documents"));
            }
        };
        ok = capture && FigureStage::SaveModal(folder, QStringLiteral("capture"), [&] { capture->trigger(); }, userFolder) && ok;
        if (!plot || !capture)
            std::fprintf(stderr, "lorvex_figures: no plot or capture command\n");

        // Closes without a question: nothing of the user's is at stake here.
        if (app.Document)
            app.Document->SavedCopy = app.Document->Record;
        result = ok ? 0 : 1;
    }
    return result;
}
