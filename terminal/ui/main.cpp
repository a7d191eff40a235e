// Lorvex: the serial communications test terminal.
#include "terminal/ui/CLorvexApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Lets docks and task bars match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora_systems.Lorvex"));
    velmora::lorvex::CLorvexApp app;
    if (!app.InitInstance(QCoreApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
