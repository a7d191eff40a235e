// A terminal core that captures COM3 raw into the file its argument names,
// for the test that kills it: it says "ready" once the capture runs and then
// polls until it is killed.
#include "terminal/capture/CCaptureSession.h"
#include "terminal/core/CPortSession.h"

#include <QCoreApplication>

#include <cstdio>

using namespace velmora::lorvex;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    CPortSession session;
    session.SetSettings({ 3, 115200, 'N', 8, 1 });
    if (!session.Open())
        return 3;
    capture::CCaptureSession capture(session);
    capture::CaptureOptions options;
    options.path = QString::fromLocal8Bit(argv[1]);
    options.format = capture::CaptureFormat::Raw;
    if (!capture.Start(options))
        return 4;
    session.StartPolling();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
