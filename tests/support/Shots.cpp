/*
 * Helpers for the screenshot programs: they take the output folder from the command line and save
 * a widget's rendering after letting events run.
 */
#include "tests/support/Shots.h"

#include "tests/support/EventWait.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace velmora::testing {

QString ShotFolder(int argc, char** argv, const char* program)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", program);
        return {};
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    return folder;
}

bool SaveShot(QWidget* widget, const QString& folder, const QString& name)
{
    // The 300 ms of event processing lets layout and pending paints finish before grab() renders
    // the widget.
    ProcessEvents(300);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace velmora::testing
