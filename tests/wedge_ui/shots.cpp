// Takes pictures of the setup utility for a person to look at: the Home tab
// before and after Find, and the two device dialogs. Not a test; run it
// under a display (xvfb-run with QT_QPA_PLATFORM=xcb) with a folder for the
// pictures:  wedge_ui_shots /tmp/shots
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>

#include <cstdio>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

bool Save(QWidget* widget, const QString& folder, const QString& name)
{
    ProcessEvents(300);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wedge_ui_shots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    SetupEnvironment env;
    SimulatedDevice device(env, 4);
    device.Sim().SetBlocks(DeviceSetup());
    RunningSetup run;
    ModalWatcher watcher;
    bool ok = Save(run.frame, folder, QStringLiteral("home_before_find"));
    run.Find();
    ok = Save(run.frame, folder, QStringLiteral("home_after_find")) && ok;
    run.Click(IDC_REMOTE_SWITCH);
    ok = Save(run.frame, folder, QStringLiteral("home_changed")) && ok;
    run.Click(IDC_SEND_IMMEDIATELY);
    ok = Save(run.frame, folder, QStringLiteral("home_send_immediately")) && ok;
    run.Click(IDC_SEND_IMMEDIATELY);

    watcher.handler = [&](QWidget* dialog) {
        ok = Save(dialog, folder, dialog->objectName() == QStringLiteral("198") ? QStringLiteral("information_dialog")
                                                                              : QStringLiteral("input_port_dialog")) && ok;
        static_cast<QDialog*>(dialog)->reject();
    };
    run.Click(IDC_INFORMATION);
    run.Click(IDC_SET_PARAMETERS);
    for (int tab = 1; tab < CKeyloom_AT_SetupView::PageCount; ++tab) {
        run.view->TabCtrl()->setCurrentIndex(tab);
        ok = Save(run.frame, folder, QStringLiteral("tab_%1").arg(tab)) && ok;
    }
    return ok ? 0 : 1;
}
