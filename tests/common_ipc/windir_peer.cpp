// Test peer: "windir_peer register TITLE VISIBLE" registers a window, prints
// "ready <service>" (or "unregistered"), then one line per posted message or
// activation; "windir_peer list" prints the number of directory entries.
#include "common/ipc/WindowDirectory.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using velmora::ipc::WindowDirectory;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("list")) {
        const auto all = WindowDirectory::ListWindows();
        const bool posted = WindowDirectory::PostMessage(QStringLiteral("com.velmora.Window.p1"), 1, 2, 3);
        std::printf("count %lld posted %d\n", static_cast<long long>(all.size()), posted ? 1 : 0);
        return 0;
    }
    if (args.size() < 4 || args[1] != QLatin1String("register"))
        return 2;
    const QString title = args[2];
    const bool visible = args[3] == QLatin1String("1");
    WindowDirectory::Callbacks callbacks;
    callbacks.title = [title] { return title; };
    callbacks.visible = [visible] { return visible; };
    callbacks.postMessage = [](unsigned message, int wParam, int lParam) {
        std::printf("message %u %d %d\n", message, wParam, lParam);
        std::fflush(stdout);
    };
    callbacks.activate = [] {
        std::printf("activate\n");
        std::fflush(stdout);
    };
    WindowDirectory window(callbacks);
    if (!window.IsRegistered()) {
        std::printf("unregistered\n");
        return 0;
    }
    std::printf("ready %s\n", qPrintable(window.ServiceName()));
    std::fflush(stdout);
    // Ends when stdin closes (the test is done with it).
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
