// The main frame: port requests from another process over the session bus,
// closing with changed settings, help contexts, Save and the Help menu.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/SaveAsPath.h"
#include "terminal/ui/CVideoScreen.h"

#include "common/ui/HelpWindow.h"

#include <QAction>
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::WaitFor;

namespace {

// Posts a message to the window from another process, as the setup
// utility does.
bool PostFromOutside(const QString& service, int wParam, int lParam)
{
    // gdbus runs as a separate process, so the message reaches the window over the session bus as
    // it would from another program. It gets the message number and the two parameters as decimal
    // text. The exit code is 0 only when the call was answered.
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), service,
                 QStringLiteral("--object-path"), QStringLiteral("/MainWindow"), QStringLiteral("--method"),
                 QStringLiteral("com.velmora.Window.PostMessage"), QStringLiteral("32869"), QString::number(wParam),
                 QString::number(lParam)});
    // The window answers from this process's event loop.
    return WaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000) && gdbus.exitCode() == 0;
}

// Runs this thread's events up to one queued now: whatever the window
// queued for later while it handled a message has happened on return.
bool RunQueuedEvents()
{
    // A zero-delay timer is queued behind every event already posted, so by the time it sets the
    // flag all of them have run.
    bool reached = false;
    QTimer::singleShot(0, [&] { reached = true; });
    return WaitFor([&] { return reached; }, 20000);
}

} // namespace

TEST(FramePortRequest, ReleaseAndTakeBackFromAnotherProcess)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    // The terminal started with -C3 opens this pseudo-terminal, as the IsOpen assertion below
    // checks.
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    CLorvexView* view = run.view;
    // Without a published service there is no name to address with gdbus, so nothing below could
    // run.
    ASSERT_TRUE(run.frame->IsPublished()) << "no session bus: run under dbus-run-session";
    const QString service = run.frame->ServiceName();
    ASSERT_TRUE(view->Session().IsOpen());

    struct Step {
        int wParam;
        int lParam;
        bool openAfter;
    };
    // The steps share one session, so each starts from the state the previous one left. Only the
    // low 8 bits of lParam are compared, so 256 + 3 still names port 3 and releases it. 1002 with
    // 5 leaves the port closed, and 1002 with 3 reopens it. 1003 closes whatever the port, and
    // 1004 reopens it.
    const Step steps[] = {
        {7, 0, true},        // unknown request
        {1001, 4, true},     // another port
        {1001, 256 + 3, false}, // low 8 bits name COM3
        {1002, 5, false},    // another port
        {1002, 3, true},
        {1003, 0, false},    // any port
        {1004, 0, true},
    };
    // Created before the loop so that any message box raised by a request is recorded; the final
    // check expects none.
    velmora::testing::ModalWatcher watcher;
    for (const Step& s : steps) {
        ASSERT_TRUE(PostFromOutside(service, s.wParam, s.lParam)) << s.wParam;
        // The state is checked a second time after the queued events have run, which catches a
        // port that flips again after the first wait saw the expected value.
        EXPECT_TRUE(WaitFor([&] { return view->Session().IsOpen() == s.openAfter; }, 20000)) << s.wParam << " " << s.lParam;
        // The call returns once the window took the message; a marker
        // queued then runs after anything the window queued for it.
        ASSERT_TRUE(RunQueuedEvents()) << "the event loop never reached the marker";
        EXPECT_EQ(view->Session().IsOpen(), s.openAfter) << s.wParam << " " << s.lParam;
        // The screen's background follows the port: black while open, dark blue (0, 0, 102) while
        // closed.
        EXPECT_EQ(view->CommScreen()->Background(), s.openAfter ? QColor(Qt::black) : QColor(0, 0, 102));
    }
    EXPECT_TRUE(watcher.texts.isEmpty());
    // A code that none of the steps used, sent directly rather than over the bus, must be answered
    // with 1.
    EXPECT_EQ(run.frame->OnPortRequest(12345, 0), 1);
}

TEST(FrameClosing, UnchangedClosesSilently)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    velmora::testing::ModalWatcher watcher;
    // close() returns true when the window accepted closing; with nothing changed, no dialog
    // appears and no default parameters file is written.
    EXPECT_TRUE(run.frame->close());
    EXPECT_TRUE(watcher.names.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(env.DefaultParametersFile()));
}

TEST(FrameClosing, ChangedDefaultConfigurationIsSavedWithoutAsking)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    // The click turns wrap from its default to 0, which marks the configuration as changed.
    QTest::mouseClick(run.view->Control(IDC_WRAP_TEXT), Qt::LeftButton);
    EXPECT_EQ(run.app.Document->Record.Wrap(), 0);
    velmora::testing::ModalWatcher watcher;
    EXPECT_TRUE(run.frame->close());
    EXPECT_TRUE(watcher.names.isEmpty());
    // An unnamed configuration is saved to the default parameters file on close, as a full record
    // with the wrap byte at 0.
    QFile file(env.DefaultParametersFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), CConfigRecord::Size);
    EXPECT_EQ(bytes[CConfigRecord::OffWrap], 0);
}

TEST(FrameClosing, ChangedNamedFileAsksAndCancelKeepsRunning)
{
    velmora::testing::CleanEnvironment env;
    const QString path = QString::fromStdString(env.Home()) + QStringLiteral("/Bench.lvx");
    {
        // This app saves the named file and is destroyed at the end of the block, so the next run
        // starts from that file alone.
        velmora::testing::RunningApp first({});
        ASSERT_TRUE(first.app.SaveAs(path));
    }
    velmora::testing::RunningApp run({path});
    // A named configuration adds " -- " and the file name after the port settings in the title.
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM1 @ 9600-N-8-1) -- Bench.lvx"));
    QTest::mouseClick(run.view->Control(IDC_WRAP_TEXT), Qt::LeftButton);
    {
        // Cancel at the save prompt refuses the close and keeps the window; Save then writes the
        // change to the named file and closes.
        velmora::testing::ModalWatcher cancel(QMessageBox::Cancel);
        EXPECT_FALSE(run.frame->close());
        EXPECT_EQ(cancel.names, QStringList{QStringLiteral("SavePrompt")});
    }
    {
        velmora::testing::ModalWatcher save(QMessageBox::Save);
        EXPECT_TRUE(run.frame->close());
        EXPECT_EQ(save.names, QStringList{QStringLiteral("SavePrompt")});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll()[CConfigRecord::OffWrap], 0);
    // The change went to the named file, so no default parameters file appears.
    EXPECT_FALSE(QFileInfo::exists(env.DefaultParametersFile()));
}

TEST(FrameCommands, SaveIsDisabledWhileACustomerSetIsActive)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({QStringLiteral("-ACUST_KLOM_AT"), QStringLiteral("-AMRSM")});
    EXPECT_EQ(run.app.Document->Record.CurrentSet(), 9);
    EXPECT_FALSE(run.frame->Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(run.frame->Action(ID_FILE_SAVE_AS)->isEnabled());
    EXPECT_EQ(qobject_cast<QAbstractButton*>(run.view->Control(1051))->text(), QStringLiteral("Copyright"));
    // A new configuration leaves the customer set, which re-enables Save and changes the current
    // set to 10.
    run.app.OnFileNew();
    EXPECT_TRUE(run.frame->Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_EQ(run.app.Document->Record.CurrentSet(), 10);
}

TEST(FrameCommands, MenusToolbarAndPromptsAreThere)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    CMainFrame* frame = run.frame;
    EXPECT_EQ(frame->Action(ID_FILE_NEW)->text(), QStringLiteral("&New\tCtrl+N"));
    EXPECT_EQ(frame->Action(ID_FILE_NEW)->statusTip(), QStringLiteral("Create a new configuration"));
    EXPECT_EQ(frame->Action(ID_FILE_NEW)->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(frame->Action(ID_EDIT_PASTE)->statusTip(), QStringLiteral("Insert Clipboard contents into Local Commands window"));
    EXPECT_EQ(frame->Action(ID_HELP_WHITE_PAPER)->text(), QStringLiteral("White Paper: Keyboard Wedge Output to Excel"));
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("Standard"));
    ASSERT_NE(bar, nullptr);
    QStringList ids;
    // Each toolbar action is listed by object name and each separator as "|", so the expected
    // string pins both the order and the grouping.
    for (QAction* a : bar->actions())
        ids << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    // The described buttons, then the capture's (shown only while one runs).
    EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("57600 57601 57603 | 57607 | 57635 57634 57637 CaptureButton"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
    // The keyboard indicators are found by object name among the status bar's children.
    for (const char* key : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(frame->statusBar()->findChild<QWidget*>(QString::fromLatin1(key)), nullptr);
}

TEST(FrameHelp, F1FollowsTheHelpContext)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    run.frame->activateWindow();
    run.view->CommScreen()->setFocus();
    // F1 on the communications screen shows the default context, 103.
    QTest::keyClick(run.view->CommScreen(), Qt::Key_F1);
    ASSERT_NE(ui::HelpWindow::Current(), nullptr);
    EXPECT_EQ(ui::HelpWindow::Current()->Context(), 103);
    run.frame->HelpContext = 107;
    run.frame->Action(ID_HELP)->trigger();
    EXPECT_EQ(ui::HelpWindow::Current()->Context(), 107);
    // A frame context of 0 falls back to the default, 103.
    run.frame->HelpContext = 0;
    run.frame->Action(ID_HELP)->trigger();
    EXPECT_EQ(ui::HelpWindow::Current()->Context(), 103);
    ui::HelpWindow::Current()->close();
}

TEST(FrameHelp, MissingUsersGuideNamesTheFile)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    // The home folder holds no guide, so the message names the full path under it; the trailing
    // spaces in the expected text are part of the message.
    run.app.ProgramFolder = QString::fromStdString(env.Home()) + QLatin1Char('/');
    velmora::testing::ModalWatcher watcher;
    run.app.OnHelpUsersGuide();
    ASSERT_EQ(watcher.texts.size(), 1);
    EXPECT_EQ(watcher.texts[0], QStringLiteral("Cannot find the file to be opened: ") + run.app.ProgramFolder +
                                    QStringLiteral("Lorvex_Users_Guide.pdf     \n\nThis file must be located in the program folder.     "));
}

TEST(FrameFiles, OpeningAMissingFileReportsItAndKeepsDefaults)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    const QString path = QString::fromStdString(env.Home()) + QStringLiteral("/none.lvx");
    velmora::testing::ModalWatcher watcher;
    EXPECT_FALSE(run.app.OpenDocumentFile(path));
    ASSERT_EQ(watcher.texts.size(), 1);
    EXPECT_EQ(watcher.texts[0], QStringLiteral("Cannot find the Lorvex file to be opened:     \n\n") + path + QStringLiteral("     "));
    // The failed open leaves the default title, with no " -- name" suffix.
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM1 @ 9600-N-8-1)"));
}

TEST(FrameFiles, CustomerSetSaveInThePromptGoesOnToSaveAsAndTheOpenProceeds)
{
    struct Case {
        bool chooseFile;  // false: Save As is cancelled
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        velmora::testing::CleanEnvironment env;
        // The file saved by the first app uses the default port 1, and opening that file opens
        // this pseudo-terminal.
        velmora::testing::PtyPair pty;  // the files' port, COM1, opens after the open
        env.Ports().Link(1, pty.SlavePath());
        const QString other = QString::fromStdString(env.Home()) + QStringLiteral("/Other.lvx");
        const QString saved = QString::fromStdString(env.Home()) + QStringLiteral("/Saved.lvx");
        {
            velmora::testing::RunningApp first({});
            ASSERT_TRUE(first.app.SaveAs(other));
        }
        velmora::testing::RunningApp run({QStringLiteral("-ACUST_KLOM_AT")});
        ASSERT_FALSE(run.frame->Action(ID_FILE_SAVE)->isEnabled());
        const QString title = run.frame->windowTitle();
        QTest::mouseClick(run.view->Control(IDC_WRAP_TEXT), Qt::LeftButton);  // a change worth saving

        // Queued files and answers are used in order by the dialogs. The open dialog gets
        // Other.lvx, and the save prompt gets Save. Because Save is disabled for a customer set,
        // Save As follows. With chooseFile it gets Saved.lvx and Yes answers the create prompt.
        // Without it the Save As dialog has no file left and is cancelled.
        velmora::testing::ModalWatcher watcher;
        watcher.QueueFiles({other});
        if (c.chooseFile)
            watcher.QueueFiles({saved});
        watcher.QueueAnswers({QMessageBox::Save, QMessageBox::Yes});
        run.app.OnFileOpen();

        QStringList expected{QStringLiteral("OpenDialog"), QStringLiteral("SavePrompt"), QStringLiteral("SaveAsDialog")};
        if (c.chooseFile)
            expected << QStringLiteral("CreatePrompt");
        EXPECT_EQ(watcher.names, expected) << c.chooseFile;
        if (c.chooseFile) {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ASSERT_EQ(bytes.size(), CConfigRecord::Size);
            EXPECT_EQ(bytes[CConfigRecord::OffWrap], 0);
            // The open went ahead: the other file is the configuration now.
            EXPECT_TRUE(run.frame->windowTitle().endsWith(QStringLiteral(" -- Other.lvx"))) << run.frame->windowTitle().toStdString();
            // The opened file was saved with default wrap 1 and no customer set, so both replace
            // the current values.
            EXPECT_EQ(run.app.Document->Record.Wrap(), 1);
            EXPECT_EQ(run.app.Options.CustomerSetCode, 0);
        } else {
            // Cancelling Save As stops the open: nothing changed.
            EXPECT_FALSE(QFileInfo::exists(saved));
            EXPECT_EQ(run.frame->windowTitle(), title);
            EXPECT_EQ(run.app.Document->Record.Wrap(), 0);
            // The cancelled open keeps the customer set's code and the unsaved wrap of 0.
            EXPECT_EQ(run.app.Options.CustomerSetCode, 6);
        }
    }
}

TEST(FrameFiles, SaveAsAsksBeforeCreatingAndBeforeReplacing)
{
    struct Case {
        bool exists;
        QMessageBox::StandardButton answer;
    };
    // Each case pairs a target that exists or not with a Yes or No answer at the prompt that
    // follows.
    const Case cases[] = {{false, QMessageBox::Yes}, {false, QMessageBox::No}, {true, QMessageBox::Yes}, {true, QMessageBox::No}};
    for (const Case& c : cases) {
        velmora::testing::CleanEnvironment env;
        velmora::testing::RunningApp run({});
        const QString path = QString::fromStdString(env.Home()) + QStringLiteral("/Target.lvx");
        if (c.exists) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        velmora::testing::ModalWatcher watcher;
        watcher.QueueFiles({path});
        watcher.QueueAnswers({c.answer});
        const bool saved = run.app.OnFileSaveAs();

        const bool yes = c.answer == QMessageBox::Yes;
        QStringList expected{QStringLiteral("SaveAsDialog"), c.exists ? QStringLiteral("OverwritePrompt") : QStringLiteral("CreatePrompt")};
        // No returns to the dialog; with no file left queued it is cancelled, so OnFileSaveAs
        // returns false.
        if (!yes)
            expected << QStringLiteral("SaveAsDialog");  // No goes back to the dialog (cancelled here)
        EXPECT_EQ(watcher.names, expected) << c.exists << yes;
        // Exactly one prompt is shown, worded by whether the target exists.
        EXPECT_EQ(watcher.texts, QStringList{c.exists ? OverwriteQuestion(path) : CreateQuestion(path)});
        EXPECT_EQ(saved, yes);
        QFile file(path);
        if (yes) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.size(), CConfigRecord::Size);
            EXPECT_EQ(run.app.PathName(), path);
        } else if (c.exists) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // A declined replace leaves the old three bytes untouched.
            EXPECT_EQ(file.readAll(), QByteArray("old"));
        } else {
            EXPECT_FALSE(file.exists());
        }
    }
    // Both questions show only the file name, without its folder.
    EXPECT_EQ(CreateQuestion(QStringLiteral("/x/New.lvx")), QStringLiteral("New.lvx\nThis file does not exist.\nDo you want to create it?"));
    EXPECT_EQ(OverwriteQuestion(QStringLiteral("/x/Old.lvx")), QStringLiteral("Old.lvx already exists.\nDo you want to replace it?"));
}

TEST(FrameFiles, SaveAsIntoAMissingFolderSaysSoAndAsksAgain)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    const QString path = QString::fromStdString(env.Home()) + QStringLiteral("/missing/Target.lvx");
    velmora::testing::ModalWatcher watcher;
    watcher.QueueFiles({path});
    EXPECT_FALSE(run.app.OnFileSaveAs());
    // The missing folder is reported in a message box and the dialog opens again; with no second
    // file queued it is cancelled, so nothing is created.
    EXPECT_EQ(watcher.names, (QStringList{QStringLiteral("SaveAsDialog"), QStringLiteral("MessageBox"), QStringLiteral("SaveAsDialog")}));
    EXPECT_FALSE(QFileInfo::exists(path));
}
