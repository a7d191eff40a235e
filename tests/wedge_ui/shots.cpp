// Takes pictures of the setup utility for a person to look at: the Home tab
// before and after Find, and the two device dialogs. Not a test; run it
// under a display (xvfb-run with QT_QPA_PLATFORM=xcb) with a folder for the
// pictures:  wedge_ui_shots /tmp/shots
#include "tests/wedge_ui/WedgeUiTestSupport.h"
#include "tests/support/Shots.h"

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

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    const QString folder = ShotFolder(argc, argv, "wedge_ui_shots");
    if (folder.isEmpty())
        return 2;

    SetupEnvironment env;
    SimulatedDevice device(env, 4);
    device.Sim().SetBlocks(DeviceSetup());
    RunningSetup run;
    ModalWatcher watcher;
    bool ok = SaveShot(run.frame, folder, QStringLiteral("home_before_find"));
    run.Find();
    ok = SaveShot(run.frame, folder, QStringLiteral("home_after_find")) && ok;
    run.Click(IDC_REMOTE_SWITCH);
    ok = SaveShot(run.frame, folder, QStringLiteral("home_changed")) && ok;
    run.Click(IDC_SEND_IMMEDIATELY);
    ok = SaveShot(run.frame, folder, QStringLiteral("home_send_immediately")) && ok;
    run.Click(IDC_SEND_IMMEDIATELY);

    watcher.handler = [&](QWidget* dialog) {
        ok = SaveShot(dialog, folder, dialog->objectName() == QStringLiteral("198") ? QStringLiteral("information_dialog")
                                                                              : QStringLiteral("input_port_dialog")) && ok;
        static_cast<QDialog*>(dialog)->reject();
    };
    run.Click(IDC_INFORMATION);
    run.Click(IDC_SET_PARAMETERS);
    for (int tab = 1; tab < CKeyloom_AT_SetupView::PageCount; ++tab) {
        run.view->TabCtrl()->setCurrentIndex(tab);
        ok = SaveShot(run.frame, folder, QStringLiteral("tab_%1").arg(tab)) && ok;
    }
    return ok ? 0 : 1;
}
