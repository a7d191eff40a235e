// The setup utility's share of faults met in use: help usable beside the
// input serial port dialog, toolbar pictures from the desktop's icon theme
// (ours where it has none), and the ending signals: a dialog, a device
// sequence, a changed setup, and the real program's exit.
#include "tests/support/ScopedIconTheme.h"
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/SequenceRunner.h"

#include "common/ipc/WindowDirectory.h"
#include "common/serial/CRS232.h"
#include "common/ui/HelpWindow.h"
#include "common/ui/ThemeIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::keyloom;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::SimulatedDevice;
using velmora::testing::ScopedIconTheme;
using velmora::testing::WaitFor;

namespace {

// Milliseconds given to every WaitFor and QProcess wait below. The device search uses its own
// 60000.
constexpr int Deadline = 15000;

// Toolbar command ids paired with their standard icon theme names. Both toolbar tests walk this
// table in the same order.
const std::pair<int, const char*> kToolbar[] = {{ID_FILE_NEW, "document-new"},
                                                {ID_FILE_OPEN, "document-open"},
                                                {ID_FILE_SAVE, "document-save"},
                                                {ID_LAUNCH_TERMINAL, "utilities-terminal"},
                                                {ID_SEND_SETUP, "document-send"}};

// Renders an icon at 22 by 22 and converts it to one pixel format. Two icons then compare pixel
// for pixel, whatever format they were loaded in.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(SetupHelpBesideDialog, TheInputPortDialogsHelpIsUsableAtOnce)
{
    SetupEnvironment env;
    RunningSetup run;
    // Closes any help window left over, so that after F1 Current() can only be the one this test
    // opened.
    if (ui::HelpWindow* old = ui::HelpWindow::Current())
        old->close();
    ModalWatcher watcher;
    int shown = 0;
    bool beside = false;
    bool closedFromHelp = false;
    bool dialogStayed = false;
    // The handler gets the modal dialog as it appears. Every path through it rejects the dialog,
    // so OnSetParameters returns.
    watcher.handler = [&](QWidget* dialog) {
        // F1 goes to the focused widget where there is one, and otherwise to the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
        // If help never shows, the dialog is rejected so the test does not hang. The expectations
        // below then fail on their defaults.
        if (!WaitFor([] { return ui::HelpWindow::Current() && ui::HelpWindow::Current()->isVisible(); }, Deadline)) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        ui::HelpWindow* help = ui::HelpWindow::Current();
        shown = help->Context();
        // "Beside" means the two window frames do not overlap at all.
        beside = !help->frameGeometry().intersects(dialog->frameGeometry());
        // A key pressed in the help window reaches it: Escape closes it.
        QPointer<ui::HelpWindow> watched = help;
        QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
        closedFromHelp = WaitFor([&] { return !watched || !watched->isVisible(); }, Deadline);
        // The dialog must still be the active modal widget, so the Escape closed only the help
        // window and not the dialog.
        dialogStayed = QApplication::activeModalWidget() == dialog;
        static_cast<QDialog*>(dialog)->reject();
    };
    QTimer::singleShot(0, run.home, [&] { run.home->OnSetParameters(); });
    // Done when the watcher has recorded at least one modal and none is still active, meaning the
    // dialog was closed.
    ASSERT_TRUE(WaitFor([&] { return !watcher.names.isEmpty() && !QApplication::activeModalWidget(); }, Deadline));
    EXPECT_EQ(shown, HELP_INPUT_PORT);
    EXPECT_TRUE(beside);
    EXPECT_TRUE(closedFromHelp) << "the help window did not get the key: blocked by the dialog";
    EXPECT_TRUE(dialogStayed);
    if (ui::HelpWindow* help = ui::HelpWindow::Current())
        help->close();
}

TEST(SetupToolbarPictures, TheDesktopThemesIconsByTheirStandardNames)
{
    QStringList names;
    for (const auto& [id, name] : kToolbar)
        names << QString::fromLatin1(name);
    // The theme is set up with every name in kToolbar before the setup starts, so the actions are
    // built while it is active. QIcon::name() is non-empty only for icons taken from a theme.
    ScopedIconTheme theme(names);
    SetupEnvironment env;
    RunningSetup run;
    for (const auto& [id, name] : kToolbar)
        EXPECT_EQ(run.frame->Action(id)->icon().name(), QString::fromLatin1(name)) << name;
}

TEST(SetupToolbarPictures, WithoutAThemeEachShowsItsOwnBundledPicture)
{
    // An empty theme list. Each picture must be non-null, must equal the bundled picture for its
    // name, and must differ from every earlier one, so no two of the five commands look alike.
    ScopedIconTheme theme({});
    SetupEnvironment env;
    RunningSetup run;
    QList<QImage> seen;
    for (const auto& [id, name] : kToolbar) {
        const QImage shown = Picture(run.frame->Action(id)->icon());
        EXPECT_FALSE(shown.isNull()) << name;
        EXPECT_EQ(shown, Picture(ui::BundledIcon(QString::fromLatin1(name)))) << name;
        for (const QImage& other : seen)
            EXPECT_NE(shown, other) << name << " looks like another command";
        seen << shown;
    }
}

TEST(SetupEndingSignals, ADialogIsClosedAndNothingIsAsked)
{
    SetupEnvironment env;
    RunningSetup run;
    // A setup with unsaved changes: File > Exit would ask about it.
    run.app.Document->Modified = true;
    ModalWatcher watcher;
    bool dialogUp = false;
    // SIGTERM is raised from inside the dialog's own event loop. The frame must still close
    // without any further box.
    watcher.handler = [&](QWidget*) {
        dialogUp = true;
        ::raise(SIGTERM);
    };
    QTimer::singleShot(0, run.home, [&] { run.home->OnSetParameters(); });
    ASSERT_TRUE(WaitFor([&] { return dialogUp && !run.frame->isVisible(); }, Deadline));
    // The joined list of modal names is printed when a SavePrompt slips through.
    EXPECT_FALSE(watcher.names.contains(QStringLiteral("SavePrompt"))) << watcher.names.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(SetupEndingSignals, ARunningSequenceFinishesAndThePortIsReleased)
{
    SetupEnvironment env;
    // A simulated device on port 6, which the Find search below should connect to.
    SimulatedDevice device(env, 6);
    RunningSetup run;
    ModalWatcher watcher;
    bool signalled = false;
    // Raises SIGTERM once, on the first switch to busy. The signalled flag keeps later busy
    // changes from raising it again.
    QObject::connect(&run.view->Runner(), &SequenceRunner::BusyChanged, [&](bool busy) {
        if (busy && !signalled) {
            signalled = true;
            ::raise(SIGTERM);
        }
    });
    QTimer::singleShot(0, run.home, [&] { run.Button(IDC_FIND)->click(); });
    // A longer deadline, because the search runs through the ports before the frame closes.
    ASSERT_TRUE(WaitFor([&] { return signalled && !run.frame->isVisible(); }, 60000));
    // The search was not cut short: it found the device, and let go of it.
    EXPECT_TRUE(run.view->Connected());
    EXPECT_FALSE(run.view->SequenceRunning());
    // Opening port 6 at 9600 baud, no parity, 8 data bits and 1 stop bit works only if the setup
    // released it.
    serial::CRS232 probe;
    EXPECT_TRUE(probe.OpenPort(6, 9600, 'N', 8, 1));
    probe.Close();
}

TEST(SetupEndingSignals, TheRealProgramExitsNormally)
{
    SetupEnvironment env;
    QProcess setup;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the real program run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    setup.setProcessEnvironment(environment);
    setup.start(QStringLiteral(KEYLOOM_SETUP), {});
    ASSERT_TRUE(setup.waitForStarted(Deadline));
    // The service name is the directory prefix plus "p" and the child's process id. Only this
    // child's entry matches, even if other setups are listed.
    const QString service = QString::fromLatin1(ipc::WindowDirectory::ServicePrefix) + QStringLiteral("p%1").arg(setup.processId());
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const ipc::WindowEntry& entry : ipc::WindowDirectory::FindVisibleWindows({QStringLiteral("Keyloom AT Setup")}))
                if (entry.service == service)
                    return true;
            return false;
        },
        Deadline))
        << "the setup utility did not show its window";
    // SIGTERM goes to the child process. It must end within the deadline with a normal exit and
    // code 0, and stderr is shown if the code differs.
    ASSERT_EQ(::kill(static_cast<pid_t>(setup.processId()), SIGTERM), 0);
    ASSERT_TRUE(setup.waitForFinished(Deadline)) << "still running after the signal";
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
}
