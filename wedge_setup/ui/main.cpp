// Keyloom_AT_Setup: the setup utility of the Keyloom AT keyboard wedge.
#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Lets docks and task bars match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora_systems.KeyloomATSetup"));
    velmora::keyloom::CKeyloom_AT_SetupApp app;
    if (!app.InitInstance(QCoreApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
