// Port requests reach the terminal's frame: a port the user closed, or one
// that could not be opened at start-up, stays closed whatever take-back is
// posted; a port released for a request comes back.
#include "tests/terminal_ui/UiTestSupport.h"

#include "common/ipc/PortRequest.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/ControlIds.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

// Posts a request as the window directory delivers it, then lets the
// reconnect watcher have its look: whatever either would open is open
// when this returns.
void Request(velmora::testing::RunningApp& run, int code, int lParam)
{
    run.frame->OnPortRequest(code, lParam);
    run.view->Watcher().Check();
}

TEST(FramePortRequests, APortTheUserClosedStaysClosed)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    ASSERT_TRUE(run.view->Session().IsOpen());

    auto* serialPort = qobject_cast<QAbstractButton*>(run.view->Control(IDC_SERIAL_PORT_CHECK));
    ASSERT_NE(serialPort, nullptr);
    QTest::mouseClick(serialPort, Qt::LeftButton);
    ASSERT_FALSE(run.view->Session().IsOpen());

    const std::pair<int, int> requests[] = {
        {ipc::PortRequestTakeBack, 0},
        {ipc::PortRequestRelease, 0}, {ipc::PortRequestTakeBack, 0},
        {ipc::PortRequestTakeBackPort, 3},
        {ipc::PortRequestReleasePort, 3}, {ipc::PortRequestTakeBackPort, 3},
    };
    for (const auto& [code, lParam] : requests) {
        Request(run, code, lParam);
        EXPECT_FALSE(run.view->Session().IsOpen()) << code;
    }

    // The user's own opening still works, and a release then comes back.
    QTest::mouseClick(serialPort, Qt::LeftButton);
    ASSERT_TRUE(run.view->Session().IsOpen());
    Request(run, ipc::PortRequestRelease, 0);
    EXPECT_FALSE(run.view->Session().IsOpen());
    Request(run, ipc::PortRequestTakeBack, 0);
    EXPECT_TRUE(run.view->Session().IsOpen());
}

TEST(FramePortRequests, APortHeldAtStartUpIsNotOpenedByATakeBack)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    // Another program holds the port while the terminal starts.
    const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    velmora::testing::ModalWatcher watcher;  // answers the open failure's box
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    ASSERT_FALSE(run.view->Session().IsOpen());
    ::close(holder);  // the port is free now: only a request could open it

    for (const auto& [code, lParam] : {std::pair{ipc::PortRequestRelease, 0}, std::pair{ipc::PortRequestTakeBack, 0},
                                       std::pair{ipc::PortRequestReleasePort, 3}, std::pair{ipc::PortRequestTakeBackPort, 3}}) {
        Request(run, code, lParam);
        EXPECT_FALSE(run.view->Session().IsOpen()) << code;
    }
}

TEST(FramePortRequests, ReleasedForARequestComesBackOnlyForItsPair)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    ASSERT_TRUE(run.view->Session().IsOpen());

    struct Step {
        int code;
        int lParam;
        bool openAfter;
    };
    const Step steps[] = {
        {ipc::PortRequestTakeBack, 0, true},          // nothing released: stays as it is
        {ipc::PortRequestRelease, 0, false},
        {ipc::PortRequestTakeBackPort, 3, false},     // not the pair of 1003
        {ipc::PortRequestTakeBack, 0, true},
        {ipc::PortRequestReleasePort, 256 + 3, false}, // low 8 bits name COM3
        {ipc::PortRequestTakeBack, 0, false},         // not the pair of 1001
        {ipc::PortRequestTakeBackPort, 4, false},     // another port
        {ipc::PortRequestTakeBackPort, 3, true},
    };
    for (const Step& s : steps) {
        Request(run, s.code, s.lParam);
        EXPECT_EQ(run.view->Session().IsOpen(), s.openAfter) << s.code << " " << s.lParam;
    }
}

} // namespace
