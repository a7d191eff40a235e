/*
 * Tests the window directory on a D-Bus session bus. Each TestWindow registers a directory entry
 * backed by callbacks the test controls, and static calls list, find, post to and activate entries
 * by service name. Posted messages and activations reach the callbacks only when the event loop
 * runs, so the tests pump it with PumpUntil or PumpFor. Tests that need another process start the
 * windir_peer program and read its stdout lines. ListWindows sees every entry on the bus, so each
 * test's windows are locals that are gone before the next test counts entries.
 */
#include "common/ipc/WindowDirectory.h"
#include "common/ipc/PortRequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using velmora::ipc::WindowDirectory;
using velmora::ipc::WindowEntry;

namespace {

// One postMessage call as the callback received it; the defaulted == lets EXPECT_EQ compare whole
// vectors in order.
struct Received {
    unsigned message;
    int wParam;
    int lParam;
    bool operator==(const Received&) const = default;
};

// A window of this process whose title and visibility the test controls.
class TestWindow {
public:
    // The callbacks capture this, so a TestWindow must stay at one address for its lifetime; that
    // is why the find test holds them through unique_ptr.
    TestWindow(QString title, bool visible) : title_(std::move(title)), visible_(visible)
    {
        WindowDirectory::Callbacks callbacks;
        callbacks.title = [this] { return title_; };
        callbacks.visible = [this] { return visible_; };
        callbacks.postMessage = [this](unsigned m, int w, int l) { received.push_back({m, w, l}); };
        callbacks.activate = [this] { ++activations; };
        directory_ = std::make_unique<WindowDirectory>(callbacks);
    }
    WindowDirectory& Directory() { return *directory_; }
    std::vector<Received> received;
    int activations = 0;

private:
    QString title_;
    bool visible_;
    std::unique_ptr<WindowDirectory> directory_;
};

// Polls done between event batches of up to 20 ms with a 2 ms sleep, and stops at the deadline
// without reporting it; callers check their own condition afterwards.
void PumpUntil(const std::function<bool()>& done, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Unlike PumpUntil, runs events for the whole time, so late replies or errors are handled before
// the test ends.
void PumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QStringList Services(const QList<WindowEntry>& entries)
{
    QStringList names;
    for (const auto& e : entries)
        names << e.service;
    return names;
}

// Computed once at static initialisation and shared by the find tests.
const QStringList TerminalPrefixes = velmora::ipc::TerminalTitlePrefixes();

} // namespace

TEST(WindowDirectory, RegistersUnderProcessNameWithSuffixForSecondWindow)
{
    // The exact counts below assume a private bus that holds no other windows.
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    TestWindow first(QStringLiteral("first"), true);
    TestWindow second(QStringLiteral("second"), false);
    ASSERT_TRUE(first.Directory().IsRegistered());
    ASSERT_TRUE(second.Directory().IsRegistered());
    // The first window of a process takes the bare pid-based name and the second gets "_2"
    // appended.
    const QString base = QStringLiteral("com.velmora.Window.p%1").arg(::getpid());
    EXPECT_EQ(first.Directory().ServiceName(), base);
    EXPECT_EQ(second.Directory().ServiceName(), base + QStringLiteral("_2"));

    // The test expects entries in registration order.
    const auto all = WindowDirectory::ListWindows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].title, QStringLiteral("first"));
    EXPECT_TRUE(all[0].visible);
    EXPECT_EQ(all[1].title, QStringLiteral("second"));
    EXPECT_FALSE(all[1].visible);
}

TEST(WindowDirectory, UnregistersWhenDestroyed)
{
    {
        TestWindow w(QStringLiteral("Velmora Lorvex (COM1 @ 9600-N-8-1)"), true);
        ASSERT_EQ(WindowDirectory::ListWindows().size(), 1);
    }
    EXPECT_TRUE(WindowDirectory::ListWindows().isEmpty());
}

TEST(WindowDirectory, FindsVisibleWindowsByPrefixWithoutRegardToCase)
{
    struct Case {
        const char* title;
        bool visible;
        bool found;
    };
    // Each case says whether FindVisibleWindows must return that title: matching ignores case,
    // hidden windows are left out, and a title shorter than a prefix does not match.
    const Case cases[] = {
        {"velmora lorvex (COM3 @ 9600-N-8-1)", true, true},
        {"VELMORA SERIAL TEST PROGRAM v2", true, true},
        {"Velmora Lorvex", true, true},
        {"Velmora Lorvex (COM4 @ 9600-N-8-1)", false, false},  // hidden
        {"Velmora Lorve", true, false},                        // shorter than the prefix
        {"Keyloom AT Setup", true, false},
        {"", true, false},
    };
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (const auto& c : cases)
        windows.push_back(std::make_unique<TestWindow>(QString::fromLatin1(c.title), c.visible));

    const QStringList found = Services(WindowDirectory::FindVisibleWindows(TerminalPrefixes));
    // Index i pairs each case with the window made from it.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(found.contains(windows[i]->Directory().ServiceName()), cases[i].found) << cases[i].title;
}

TEST(WindowDirectory, PostedMessagesArriveInOrderAndActivateIsCalled)
{
    TestWindow w(QStringLiteral("velmora lorvex (COM3 @ 9600-N-8-1)"), true);
    const QString service = w.Directory().ServiceName();
    ASSERT_TRUE(WindowDirectory::PostMessage(service, velmora::ipc::WM_PORT_REQUEST, 1003, 0));
    ASSERT_TRUE(WindowDirectory::PostMessage(service, velmora::ipc::WM_PORT_REQUEST, 1004, 0));
    ASSERT_TRUE(WindowDirectory::Activate(service));
    // Posting returned before delivery: nothing arrives until the loop runs.
    EXPECT_TRUE(w.received.empty());
    PumpUntil([&] { return w.received.size() >= 2 && w.activations >= 1; });
    // 0x8065 is 32869, the number the peer prints in the cross-process test.
    const std::vector<Received> expected{{0x8065, 1003, 0}, {0x8065, 1004, 0}};
    EXPECT_EQ(w.received, expected);
    EXPECT_EQ(w.activations, 1);
}

TEST(WindowDirectory, PostingToAVanishedWindowDoesNotFail)
{
    // A name that nobody owns still counts as posted; pumping for 50 ms lets any late error be
    // handled inside the test.
    EXPECT_TRUE(WindowDirectory::PostMessage(QStringLiteral("com.velmora.Window.p999999999"), 0x8065, 1003, 0));
    PumpFor(50);
}

TEST(WindowDirectory, SeesAndReachesAWindowOfAnotherProcess)
{
    QProcess peer;
    // The final "1" makes the peer's window visible, so FindVisibleWindows can return it.
    peer.start(QStringLiteral(WINDIR_PEER), {QStringLiteral("register"), QStringLiteral("VELMORA Lorvex (COM7 @ 9600-N-8-1)"), QStringLiteral("1")});
    ASSERT_TRUE(peer.waitForStarted());
    ASSERT_TRUE(peer.waitForReadyRead(5000));
    const QString ready = QString::fromLatin1(peer.readLine()).trimmed();
    ASSERT_TRUE(ready.startsWith(QLatin1String("ready "))) << ready.toStdString();
    // Drops the six characters of "ready " and leaves the service name.
    const QString service = ready.mid(6);

    const auto found = WindowDirectory::FindVisibleWindows(TerminalPrefixes);
    // Exactly one entry, because this process registers no window in this test.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].service, service);
    EXPECT_EQ(found[0].title, QStringLiteral("VELMORA Lorvex (COM7 @ 9600-N-8-1)"));

    WindowDirectory::PostMessage(service, 0x8065, 1003, 0);
    WindowDirectory::Activate(service);
    QByteArray out;
    QDeadlineTimer deadline(5000);
    // Reads until both expected lines have ended with a newline, or until five seconds pass.
    while (out.count('\n') < 2 && !deadline.hasExpired()) {
        peer.waitForReadyRead(100);
        out += peer.readAll();
    }
    EXPECT_EQ(out, QByteArray("message 32869 1003 0\nactivate\n"));
    // The peer would otherwise keep running until its own 20 second timer.
    peer.kill();
    peer.waitForFinished();
}

TEST(WindowDirectory, WithoutASessionBusEverythingIsEmpty)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));  // no autolaunch either
    // With this address pointing at a path that does not exist, the peer cannot reach any bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/velmora-bus"));
    for (const QStringList& args : {QStringList{QStringLiteral("register"), QStringLiteral("Velmora Lorvex"), QStringLiteral("1")},
                                    QStringList{QStringLiteral("list")}}) {
        QProcess peer;
        peer.setProcessEnvironment(env);
        peer.start(QStringLiteral(WINDIR_PEER), args);
        ASSERT_TRUE(peer.waitForFinished(10000));
        EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer.exitCode(), 0);
        const QByteArray out = peer.readAllStandardOutput();
        // The peer still exits 0. "list" shows an empty listing and a PostMessage that returned
        // false, and "register" reports that the window is not registered.
        EXPECT_EQ(out, args[0] == QLatin1String("list") ? QByteArray("count 0 posted 0\n") : QByteArray("unregistered\n"));
    }
}

// The application object must exist for the whole run, because the tests pump its event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
