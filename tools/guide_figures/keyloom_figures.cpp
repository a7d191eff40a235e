// Figures of the Keyloom AT user's guide, taken from the real windows during
// the build against a simulated Keyloom AT on COM4 holding a sample setup:
// the window after Find (help page 107), the Home tab (109), the Read Sw,
// Remove, Replace and Parse #1 tabs (116, 104, 105, 115) and the input
// serial port dialog (110).
//
//   keyloom_figures FOLDER     writes FOLDER/<page>.png
#include "tools/guide_figures/FigureStage.h"

#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/CTab_Home.h"
#include "wedge_setup/ui/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

using namespace velmora::guide;
using namespace velmora::keyloom;

namespace {

// A setup as a user would have made it: readings cut at the decimal point,
// a unit removed, commas to tabs, a prefix.
SetupBlocks SampleSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    ParameterBlock& p = b.Parameters;
    p.SetPushSwitchEnabled(1);
    p.SetRemoveEnabled(1);
    p.SetRemoveSpecific(1);
    p.SetRemoveCount(3);
    p.RemoveChars()[0] = 'm';
    p.RemoveChars()[1] = '+';
    p.RemoveChars()[2] = ' ';
    p.SetReplaceEnabled(1);
    p.SetReplaceCommaToTab(1);
    ParsingBlock& g = b.Parsing[0];
    g.SetGroupEnabled(1);
    g.SetPrefixEnabled(1);
    const char prefix[] = "G7 ";
    std::memcpy(g.PrefixText().data(), prefix, std::strlen(prefix));
    return b;
}

// Tab order of the view: Home, Read Sw, Remove, Replace, Parse #1 to #3.
struct Figure {
    int tab;
    const char* name;
};
constexpr Figure TabFigures[] = {{1, "116"}, {2, "104"}, {3, "105"}, {4, "115"}};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyloom_figures FOLDER\n");
        return 2;
    }
    FigureStage::Limit(120);
    FigureStage stage;
    const int com4 = stage.AddLine(4);
    QApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    if (!stage.Ready() || com4 < 0) {
        std::fprintf(stderr, "keyloom_figures: cannot prepare a serial line\n");
        return 1;
    }
    sim::KeyloomSimulator device;
    device.SetBlocks(SampleSetup());
    device.Start(com4);

    int result = 1;
    {
        CKeyloom_AT_SetupApp app;
        if (!app.InitInstance({}) || !app.View || !app.MainFrame) {
            std::fprintf(stderr, "keyloom_figures: the setup utility did not start\n");
            return 1;
        }
        CKeyloom_AT_SetupView* view = app.View;
        view->Home()->findChild<QAbstractButton*>(IdName(IDC_FIND))->click();
        FigureStage::WaitFor([&] { return !view->SequenceRunning(); }, 30000);
        if (!view->Connected()) {
            std::fprintf(stderr, "keyloom_figures: the simulated Keyloom AT was not found\n");
            return 1;
        }
        bool ok = FigureStage::Save(app.MainFrame, folder, QStringLiteral("107"));
        ok = FigureStage::Save(view->Home(), folder, QStringLiteral("109")) && ok;
        ok = FigureStage::SaveModal(folder, QStringLiteral("110"), [&] {
                 view->Home()->findChild<QAbstractButton*>(IdName(IDC_SET_PARAMETERS))->click();
             }) && ok;
        for (const Figure& f : TabFigures) {
            view->TabCtrl()->setCurrentIndex(f.tab);
            ok = FigureStage::Save(app.MainFrame, folder, QString::fromLatin1(f.name)) && ok;
        }
        view->TabCtrl()->setCurrentIndex(0);
        if (app.Document)
            app.Document->Modified = false;
        result = ok ? 0 : 1;
    }
    device.Stop();
    return result;
}
