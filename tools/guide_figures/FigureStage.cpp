/*
 * Prepares a private, offscreen environment for the figure programs and offers helpers to drive
 * and picture their windows. The constructor creates a temporary home, points HOME, the XDG
 * folders, the serial map and sysfs variables and QSettings at it, and sets ready_ only when all
 * of that was done. AddLine opens raw pseudo-terminals and links each one into the map folder as
 * comN, keeping both ends open until the destructor closes them. Limit bounds the whole run.
 * WaitFor, Save and SaveModal pump the event loop, so they need a QApplication, unlike the
 * constructor and AddLine.
 */
#include "tools/guide_figures/FigureStage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace velmora::guide {

namespace {

// The offscreen platform says what it cannot do with windows (raise them,
// pass size hints to a window manager); nothing a figure needs, and noise
// in the build's output.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only warnings that begin with this exact text are dropped; every other message, of any type,
    // still goes to stderr.
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

FigureStage::FigureStage()
{
    qInstallMessageHandler(QuietMessages);
    // When the temporary folder could not be made, ready_ stays false and AddLine refuses every
    // line.
    if (!home_.isValid())
        return;
    const QString home = home_.path();
    // Owner-only access, since HOME and XDG_RUNTIME_DIR both point here.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mapFolder_ = home + QStringLiteral("/serial-ports");
    QDir().mkpath(mapFolder_);
    QDir().mkpath(home + QStringLiteral("/sys"));
    QDir().mkpath(home + QStringLiteral("/.config"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home));
    // Only the lines entered here; none of the build machine's ports.
    qputenv("VELMORA_SERIAL_MAP", QFile::encodeName(mapFolder_));
    qputenv("VELMORA_SERIAL_SYSFS", QFile::encodeName(home + QStringLiteral("/sys")));
    // Nobody to talk to on a session bus during a build.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // An explicit platform choice made by the caller is kept; offscreen is only the fallback.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/.config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + QStringLiteral("/.config"));
    ready_ = true;
}

FigureStage::~FigureStage()
{
    // Only the first lines_ pairs were opened; the rest of both arrays still hold -1.
    for (int i = 0; i < lines_; ++i) {
        close(masters_[i]);
        close(slaves_[i]);
    }
}

int FigureStage::AddLine(int com)
{
    // Eight is the size of masters_ and slaves_, so a ninth line is refused rather than written
    // past them.
    if (!ready_ || lines_ == 8)
        return -1;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return -1;
    // Both ends are made raw, so bytes pass unchanged in either direction: no echo back to the
    // master, no line editing and no CR/LF translation.
    for (int fd : {master, slave}) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    // The pair is recorded before the link is made, so even when the link fails and -1 is
    // returned, the destructor still closes both ends.
    masters_[lines_] = master;
    slaves_[lines_] = slave;
    ++lines_;
    // For example, com 4 gives a symbolic link "<map folder>/com4" that points at the slave's
    // device name returned by openpty.
    const QString link = mapFolder_ + QStringLiteral("/com%1").arg(com);
    if (!QFile::link(QString::fromLocal8Bit(name), link))
        return -1;
    return master;
}

void FigureStage::Send(int master, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        // Any write that returns zero or an error, EINTR included, ends the send and leaves the
        // rest of bytes unwritten.
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void FigureStage::Limit(int seconds)
{
    // The lambda captures nothing, so it converts to a plain handler pointer, and it calls only
    // write and _Exit from inside the signal.
    std::signal(SIGALRM, [](int) {
        static const char message[] = "guide figures: time limit reached\n";
        (void)!write(2, message, sizeof message - 1);
        std::_Exit(1);
    });
    // alarm replaces any alarm already pending, so a second call restarts the count from the new
    // value.
    alarm(static_cast<unsigned>(seconds));
}

bool FigureStage::WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    // done is checked before any event is processed, so a condition that already holds returns
    // true at once, even when ms is 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool FigureStage::Save(QWidget* widget, const QString& folder, const QString& name)
{
    // Let pending layouts, polls and paints run.
    QDeadlineTimer settle(300);
    // The full 300 ms is always spent, even when nothing is pending.
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // The image is rendered from the widget itself and written as PNG, the format Qt picks from
    // the ".png" suffix.
    const bool ok = widget->grab().save(path);
    if (!ok)
        std::fprintf(stderr, "guide figures: cannot write %s\n", qPrintable(path));
    return ok;
}

bool FigureStage::SaveModal(const QString& folder, const QString& name, const std::function<void()>& open,
                            const std::function<void(QWidget*)>& prepare)
{
    bool ok = false;
    bool seen = false;
    // open() blocks in the dialog's own event loop, and this zero-delay timer fires inside that
    // loop; the lambda captures the locals by reference, which stay alive because open has not
    // returned yet. Rejecting the dialog ends its loop and lets open return. When no modal dialog
    // shows up within WaitFor's default 10 s, nothing is saved, and seen and ok stay false.
    QTimer::singleShot(0, [&] {
        seen = WaitFor([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (prepare)
            prepare(dialog);
        ok = Save(dialog, folder, name);
        dialog->reject();
    });
    open();
    if (!seen)
        std::fprintf(stderr, "guide figures: no dialog for %s\n", qPrintable(name));
    return ok;
}

} // namespace velmora::guide
