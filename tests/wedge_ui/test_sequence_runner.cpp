// The runner of device sequences on its own: the work runs on another
// thread, what it asks of the window runs on the GUI thread and is waited
// for, one sequence at a time, the GUI thread keeps turning, input to the
// windows is dropped except for a box the sequence opens, and the window
// cannot be closed meanwhile.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/LinkUi.h"
#include "wedge_setup/ui/SequenceRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmora::keyloom;
using velmora::testing::WaitFor;

namespace {

// Records on which thread each call of the window's side arrived.
class ThreadRecordingUi : public DeviceLinkUi {
public:
    void ShowMessage(const QString& text) override { Record("message " + text.toStdString()); }
    void BeginWaitCursor() override { Record("begin"); }
    void EndWaitCursor() override { Record("end"); }
    void FindStarting() override { Record("find"); }
    void DeviceBlocksRead() override { Record("read"); }
    void ShowBlocks() override { Record("show"); }
    void ShowInputSettings() override { Record("input"); }
    void UpdateModifiedIndication() override { Record("modified"); }

    std::vector<std::string> calls;
    std::vector<QThread*> threads;

private:
    void Record(const std::string& call)
    {
        calls.push_back(call);
        threads.push_back(QThread::currentThread());
    }
};

} // namespace

TEST(SequenceRunnerTest, TheWorkRunsOffTheGuiThreadAndItsCallsRunOnIt)
{
    SequenceRunner runner;
    ThreadRecordingUi gui;
    LinkUiBridge bridge(runner, gui);
    QThread* workThread = nullptr;
    std::vector<std::string> seenAfterEachCall;
    ASSERT_TRUE(runner.Run([&] {
        workThread = QThread::currentThread();
        bridge.BeginWaitCursor();
        bridge.FindStarting();
        // Each call has run by the time it returns.
        seenAfterEachCall.push_back(gui.calls.back());
        bridge.ShowMessage(QStringLiteral("hello"));
        seenAfterEachCall.push_back(gui.calls.back());
        bridge.DeviceBlocksRead();
        bridge.ShowBlocks();
        bridge.ShowInputSettings();
        bridge.UpdateModifiedIndication();
        bridge.EndWaitCursor();
    }));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"begin", "find", "message hello", "read", "show", "input", "modified", "end"}));
    for (QThread* thread : gui.threads)
        EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(seenAfterEachCall, (std::vector<std::string>{"find", "message hello"}));

    // Called on the GUI thread itself, the bridge calls straight through.
    gui.calls.clear();
    bridge.ShowBlocks();
    EXPECT_EQ(gui.calls, std::vector<std::string>{"show"});
}

TEST(SequenceRunnerTest, OneAtATimeWithTheGuiThreadTurningAndInputDropped)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox(QStringLiteral("box"), &window);
    layout->addWidget(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    SequenceRunner runner;
    std::atomic<bool> release{false};
    int ticks = 0;
    bool nestedRan = true;
    bool closed = true;
    bool busySignal = false;
    QObject::connect(&runner, &SequenceRunner::BusyChanged, [&](bool busy) { busySignal = busySignal || busy; });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!runner.Busy())
            return;
        if (++ticks == 2) {
            nestedRan = runner.Run([] {});
            velmora::testing::ClickButton(box);
            QTest::keyClick(box, Qt::Key_Space);
            closed = window.close();
        }
        if (ticks >= 5)
            release = true;
    });
    ticker.start(20);
    ASSERT_TRUE(runner.Run([&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }));
    ticker.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(nestedRan);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(busySignal);
    EXPECT_FALSE(runner.Busy());

    // Afterwards the same input gets through.
    velmora::testing::ClickButton(box);
    EXPECT_TRUE(box->isChecked());
}

TEST(SequenceRunnerTest, ABoxTheSequenceOpensTakesTheMouse)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SequenceRunner runner;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // Clicks the box's button with the mouse once it shows.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
        }
    });
    clicker.start(20);
    ASSERT_TRUE(runner.Run([&] {
        runner.OnGuiThread([&] {
            QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No, &window);
            answer = static_cast<QMessageBox::StandardButton>(box.exec());
        });
    }));
    EXPECT_EQ(answer, QMessageBox::Yes);
}
