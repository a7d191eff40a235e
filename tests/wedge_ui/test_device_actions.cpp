// The Home tab's device actions against the simulated Keyloom AT on a
// pseudo-terminal entered as a COM port: Find, edits and the status lines,
// Send Setup, Set to Defaults (with the window turning meanwhile),
// Information, Disconnect, a device failing mid-read, and the setup file of
// the command line opened after each find.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/core/SetupFile.h"
#include "wedge_setup/ui/CInfo_Dlg.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/SequenceRunner.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using velmora::testing::AllStatusLines;
using velmora::testing::DeviceSetup;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::SimulatedDevice;

namespace {

// Compared exactly, including the line break and the double space after the full stop.
const QString SameHome = QStringLiteral("Parameters displayed are the\nsame as stored in Keyloom.");
const QString ChangedHome = QStringLiteral("Parameters have changed.  You need\nto send the values to Keyloom.");

// Every control of the Home tab a user can operate or read, except Find.
const int HomeControlsButFind[] = {IDC_DISCONNECT, IDC_INFORMATION, IDC_SET_DEFAULTS, IDC_SEND_SETUP, IDC_INPUT_SETTINGS,
                                   IDC_AUTO_BAUD_TEXT, IDC_SET_PARAMETERS, IDC_SEND_IMMEDIATELY, IDC_EOP_CHARACTER, IDC_EOP_CRLF,
                                   IDC_EOP_OTHER, IDC_EOP_OTHER_CHAR, IDC_EOP_GAP_TIME, IDC_GAP_TIME, IDC_GAP_TIME_RANGE,
                                   IDC_MIN_PACKET_ENABLE, IDC_MIN_PACKET_LABEL, IDC_MIN_PACKET_SIZE, IDC_MIN_PACKET_RANGE,
                                   IDC_PUSH_SWITCH, IDC_REMOTE_SWITCH, IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION,
                                   IDC_PARSING_GROUP_1, IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3, IDC_ENABLE_ALL, IDC_DISABLE_ALL};

::testing::AssertionResult OnlyFindEnabled(const RunningSetup& run)
{
    // Find is checked first; then each listed control must exist and be grey, so a renamed or
    // missing id fails here instead of passing unnoticed.
    if (!run.HomeControl<QWidget>(IDC_FIND)->isEnabled())
        return ::testing::AssertionFailure() << "Find is grey";
    for (int id : HomeControlsButFind) {
        QWidget* control = run.HomeControl<QWidget>(id);
        if (!control)
            return ::testing::AssertionFailure() << "no control " << id;
        if (control->isEnabled())
            return ::testing::AssertionFailure() << "control " << id << " is enabled";
    }
    return ::testing::AssertionSuccess();
}

// These two are not each other's negation: with some of these commands on and some off, both
// return false.
bool CommandsEnabled(const RunningSetup& run)
{
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SEND_SETUP}) {
        if (!run.frame->Action(id)->isEnabled())
            return false;
    }
    return true;
}

bool CommandsDisabled(const RunningSetup& run)
{
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SEND_SETUP}) {
        if (run.frame->Action(id)->isEnabled())
            return false;
    }
    return true;
}

// The device is made on demand so a test can pick simulator options or run with no device at all.
class DeviceActions : public ::testing::Test {
protected:
    // The device on COM5, holding DeviceSetup() unless a test says otherwise.
    SimulatedDevice& StartDevice(sim::Options options = {}, int com = 5)
    {
        // Calling StartDevice again builds the new device before the old one is destroyed by the
        // assignment.
        device_ = std::make_unique<SimulatedDevice>(env, com, std::move(options));
        device_->Sim().SetBlocks(DeviceSetup());
        return *device_;
    }

    // env is declared before device_, so the device is destroyed first, while the environment and
    // its port map still exist.
    SetupEnvironment env;
    std::unique_ptr<SimulatedDevice> device_;
};

} // namespace

TEST_F(DeviceActions, FindFillsThePagesAndShowsTheSameTextInDarkGreen)
{
    StartDevice();
    RunningSetup run;
    ModalWatcher watcher;
    // Before any Find, the pages are empty, only Find can be used, and the file and send commands
    // are grey.
    EXPECT_TRUE(OnlyFindEnabled(run));
    EXPECT_TRUE(AllStatusLines(run, StatusEmpty, StatusSame));
    EXPECT_TRUE(CommandsDisabled(run));

    ASSERT_TRUE(run.Find());
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
    EXPECT_EQ(run.view->Link().DevicePort, 5);
    EXPECT_EQ(run.app.Document->Current, DeviceSetup());
    // The connection group's title gains the port and line settings only after a device answered.
    EXPECT_EQ(run.HomeControl<QGroupBox>(IDC_CONNECTION_GROUP)->title(), QStringLiteral("Connection status (COM5 @ 9600-N-8-1): "));
    EXPECT_EQ(run.Edit(IDC_GAP_TIME)->text(), QStringLiteral("1234"));
    // Built from DeviceSetup's baud code 8, parity 'E' and 7 data bits, with one stop bit.
    EXPECT_EQ(run.Edit(IDC_INPUT_SETTINGS)->text(), QStringLiteral("19.2K-E-7-1"));
    EXPECT_EQ(run.HomeControl<QLabel>(IDC_AUTO_BAUD_TEXT)->text(), QStringLiteral("(Baud rate manually set)"));
    EXPECT_TRUE(run.Check(IDC_EOP_GAP_TIME)->isChecked());
    EXPECT_TRUE(run.Check(IDC_PUSH_SWITCH)->isChecked());
    // Parsing blocks count from 0 and the Home boxes from 1: DeviceSetup enables Parsing[1], so
    // only group 2 is checked.
    EXPECT_FALSE(run.Check(IDC_PARSING_GROUP_1)->isChecked());
    EXPECT_TRUE(run.Check(IDC_PARSING_GROUP_2)->isChecked());
    EXPECT_TRUE(run.Edit(IDC_GAP_TIME)->isEnabled());

    EXPECT_EQ(run.home->StatusText(), SameHome);
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, QColor(0, 128, 0)));
    EXPECT_TRUE(CommandsEnabled(run));
}

// Each edit is made and then undone through the same control, and the status must follow the
// values themselves; e.g. typing 2000 and then 1234 again must bring back Same.
TEST_F(DeviceActions, OneEditTurnsEveryStatusLineRedAndUndoingItByHandTurnsThemBack)
{
    StartDevice();
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());

    struct Edit {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Edit edits[] = {
        {"a function box", [&] { run.Click(IDC_REMOTE_SWITCH); }, [&] { run.Click(IDC_REMOTE_SWITCH); }},
        {"the gap time", [&] { run.Type(IDC_GAP_TIME, QStringLiteral("2000")); }, [&] { run.Type(IDC_GAP_TIME, QStringLiteral("1234")); }},
        {"the end-of-packet rule", [&] { run.Click(IDC_EOP_CHARACTER); }, [&] { run.Click(IDC_EOP_CHARACTER); }},
    };
    for (const Edit& edit : edits) {
        edit.change();

        EXPECT_EQ(run.home->StatusText(), ChangedHome) << edit.what;
        EXPECT_TRUE(AllStatusLines(run, StatusDiffers, QColor(128, 0, 0))) << edit.what;
        edit.undo();
        EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, QColor(0, 128, 0))) << edit.what;
        // The undo must restore the exact configuration, not only the status lines.
        EXPECT_EQ(run.app.Document->Current, DeviceSetup()) << edit.what;
    }
    EXPECT_TRUE(watcher.texts.isEmpty());
}

TEST_F(DeviceActions, SendSetupWritesTheBlocksIntoTheDeviceAndReturnsToSame)
{
    SimulatedDevice& device = StartDevice();
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());
    run.Type(IDC_GAP_TIME, QStringLiteral("777"));
    run.Click(IDC_PARSING_GROUP_3);
    ASSERT_TRUE(AllStatusLines(run, StatusDiffers, StatusChanged));
    // Clearing here leaves in the transcript only what Send Setup exchanged.
    device.Sim().ClearTranscript();

    run.Click(IDC_SEND_SETUP);
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
    SetupBlocks expected = DeviceSetup();
    expected.Parameters.SetGapTimeMs(777);
    // Parsing[2] is the block behind IDC_PARSING_GROUP_3.
    expected.Parsing[2].SetGroupEnabled(1);
    EXPECT_EQ(run.app.Document->Current, expected);
    EXPECT_EQ(device.Sim().Blocks(), expected);
    EXPECT_EQ(run.app.Document->DeviceCopy, expected);
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, StatusSame));
    const auto transcript = device.Sim().Transcript();
    // The transcript must hold this exact line somewhere, and the last line below must be "<W".
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), std::string("<$:PR+128")), transcript.end());
    EXPECT_EQ(transcript.back(), "<W");
}

TEST_F(DeviceActions, ToolbarSendSetupSelectsHomeFocusesItsButtonAndSends)
{
    SimulatedDevice& device = StartDevice();
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());
    run.Click(IDC_REMOTE_SWITCH);
    // Another tab is shown first, so the test can see the toolbar command bring Home back.
    run.view->TabCtrl()->setCurrentIndex(3);
    ASSERT_EQ(run.view->TabCtrl()->currentIndex(), 3);

    run.frame->Action(ID_SEND_SETUP)->trigger();
    // The toolbar command shows Home again and focuses Home's own Send Setup button before
    // sending.
    EXPECT_EQ(run.view->TabCtrl()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), run.Button(IDC_SEND_SETUP));
    EXPECT_EQ(device.Sim().Blocks().Parameters.RemoteSwitchEnabled(), 1);
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, StatusSame));
}

TEST_F(DeviceActions, SetToDefaultsResetsTheDeviceAndReadsItBackWhileTheWindowKeepsTurning)
{
    SimulatedDevice& device = StartDevice();
    RunningSetup run;
    ModalWatcher watcher(QMessageBox::Yes);
    ASSERT_TRUE(run.Find());
    ASSERT_EQ(device.Sim().Blocks(), DeviceSetup());

    // A timer on the GUI thread: it must keep firing while the sequence runs,
    // and what it tries as the user must not get through.
    int busyTicks = 0;
    bool waitCursor = false;
    // Both start at the value that fails the test, so if the third busy tick never comes the
    // checks below fail instead of passing.
    bool secondSequenceRan = true;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!run.view->SequenceRunning())
            return;
        // On the third busy tick the wait cursor is sampled, a second sequence is tried, and a tab
        // click, Ctrl+Tab and a click on Find are sent; the checks below expect none of them to
        // take effect.
        if (++busyTicks == 3) {
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            secondSequenceRan = run.view->RunSequence([] {});
            QTabBar* bar = run.view->TabCtrl()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            QTest::keyClick(run.home, Qt::Key_Tab, Qt::ControlModifier);
            QTest::mouseClick(run.Button(IDC_FIND), Qt::LeftButton);
        }
    });
    ticker.start(50);

    // The watcher answers the reset question with Yes, and the click returns only once the
    // sequence is done.
    run.Click(IDC_SET_DEFAULTS);
    ticker.stop();
    // value(0) gives an empty string when no box was seen, so the comparison fails instead of
    // reading out of range.
    ASSERT_EQ(watcher.names.value(0), QStringLiteral("ResetQuestion"));
    EXPECT_EQ(watcher.texts.value(0), QStringLiteral("Are you sure you want to reset the Keyloom AT parameters to the factory defaults?"));
    EXPECT_EQ(watcher.texts.size(), 1) << watcher.texts.join(u'|').toStdString();

    EXPECT_EQ(device.Sim().Blocks(), SetupBlocks::FactoryDefaults());
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    EXPECT_TRUE(run.view->Connected());
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, StatusSame));
    EXPECT_EQ(run.Edit(IDC_GAP_TIME)->text(), QStringLiteral("50"));

    // At 50 ms per tick, ten or more ticks mean the event loop kept turning for at least about
    // half a second while the sequence ran.
    EXPECT_GE(busyTicks, 10);
    EXPECT_TRUE(waitCursor);
    EXPECT_FALSE(secondSequenceRan);
    EXPECT_EQ(run.view->TabCtrl()->currentIndex(), 0);
    EXPECT_FALSE(run.view->SequenceRunning());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const auto transcript = device.Sim().Transcript();
    // Exactly one reset was sent, so the refused second sequence and the ignored clicks added
    // none.
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), std::string("<Z")), 1);
    // One find after the reset, none from the click on Find meanwhile.
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), std::string("<V")), 2);
}

// Answered No, the question is the only modal box and nothing reaches the device.
TEST_F(DeviceActions, SetToDefaultsAnsweredNoChangesNothing)
{
    SimulatedDevice& device = StartDevice();
    RunningSetup run;
    ModalWatcher watcher(QMessageBox::No);
    ASSERT_TRUE(run.Find());
    run.Click(IDC_REMOTE_SWITCH);
    device.Sim().ClearTranscript();
    run.Click(IDC_SET_DEFAULTS);
    EXPECT_EQ(watcher.names, QStringList{QStringLiteral("ResetQuestion")});
    // Empty because the transcript was cleared just before the click.
    EXPECT_TRUE(device.Sim().Transcript().empty());
    EXPECT_EQ(run.app.Document->Current.Parameters.RemoteSwitchEnabled(), 1);
    EXPECT_TRUE(AllStatusLines(run, StatusDiffers, StatusChanged));
}

// Each case builds its own device, application and watcher; they are destroyed at the end of the
// iteration.
TEST_F(DeviceActions, InformationShowsTheFiveIdentityValues)
{
    struct Case {
        bool product;
        const char* expectedProduct;
    };
    // With productDescription off, the dialog shows the general wording instead of the device's
    // product name.
    for (const Case c : {Case{true, "Keyloom AT RS-232 Keyboard Wedge"}, Case{false, "Serial keyboard wedge"}}) {
        sim::Options options;
        options.productDescription = c.product;
        StartDevice(options);
        RunningSetup run;
        ModalWatcher watcher;
        ASSERT_TRUE(run.Find());
        QStringList shown;
        QString caption;
        int modalOpen = 0;
        watcher.handler = [&](QWidget* modal) {
            auto* dialog = qobject_cast<CInfo_Dlg*>(modal);
            // A fatal assertion here returns only from this lambda, and the dialog is then left to
            // the watcher's later ticks.
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            for (int id : {IDC_INFO_PRODUCT, IDC_INFO_MODEL, IDC_INFO_FIRMWARE_VERSION, IDC_INFO_FIRMWARE_DATE, IDC_INFO_SERIAL_NUMBER})
                shown << dialog->Value(id);
            // Read while the dialog is open; it must count this one box, and drop back to 0 once
            // it is closed.
            modalOpen = run.view->ModalOpen;
            dialog->reject();
        };
        run.Click(IDC_INFORMATION);
        EXPECT_EQ(caption, QStringLiteral("Keyloom Information"));
        // The version and date trimmed, the serial number as the device sent it.
        EXPECT_EQ(shown, (QStringList{QString::fromLatin1(c.expectedProduct), QStringLiteral("KLOM-AT"), QStringLiteral("1.04"),
                                      QStringLiteral("Mar 18 2024"), QStringLiteral("KA00123 ")}));
        EXPECT_EQ(modalOpen, 1);
        EXPECT_EQ(run.view->ModalOpen, 0);
        EXPECT_TRUE(watcher.texts.isEmpty());
        // The port is handed back before the box shows: the terminal may take it.
        EXPECT_FALSE(run.view->Link().Engine.IsOpen());
    }
}

// Disconnect discards the unsent edit, puts the factory values back on the pages and sends nothing
// to the device.
TEST_F(DeviceActions, DisconnectGreysEverythingButFindAndSendsNothing)
{
    SimulatedDevice& device = StartDevice();
    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find());
    run.Click(IDC_REMOTE_SWITCH);
    device.Sim().ClearTranscript();

    run.Click(IDC_DISCONNECT);
    EXPECT_TRUE(OnlyFindEnabled(run));
    EXPECT_EQ(QApplication::focusWidget(), run.Button(IDC_FIND));
    EXPECT_FALSE(run.view->Connected());
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(run.HomeControl<QGroupBox>(IDC_CONNECTION_GROUP)->title(), QStringLiteral("Connection status: "));
    EXPECT_TRUE(AllStatusLines(run, StatusEmpty, StatusSame));
    EXPECT_TRUE(CommandsDisabled(run));
    EXPECT_TRUE(device.Sim().Transcript().empty());
}

TEST_F(DeviceActions, ADeviceFailingMidReadLeavesTheClearedPagesWithTheLinksMessage)
{
    sim::Options options;
    // Short is the fault chosen for the second parsing read, so the failure comes partway through
    // the read.
    options.secondParsingRead = sim::SecondReadFault::Short;
    StartDevice(options);
    RunningSetup run;
    ModalWatcher watcher;
    // The button is clicked directly, because the read is meant to fail here.
    run.Button(IDC_FIND)->click();
    EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Unable to read the Keyloom parsing data.")});
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    EXPECT_TRUE(OnlyFindEnabled(run));
    EXPECT_TRUE(AllStatusLines(run, StatusEmpty, StatusSame));
    // 50 is the gap time shown for the factory values, so the pages were cleared rather than left
    // half filled.
    EXPECT_EQ(run.Edit(IDC_GAP_TIME)->text(), QStringLiteral("50"));
    EXPECT_FALSE(run.view->SequenceRunning());
}

TEST_F(DeviceActions, FindOnAQuietLineNamesThePortsChecked)
{
    // Nothing serves this pseudo-terminal, so COM3 stays silent; quiet must live until the end of
    // the test so the line stays open.
    velmora::testing::PtyPair quiet;
    env.Ports().Link(3, quiet.SlavePath());
    RunningSetup run;
    ModalWatcher watcher;
    // No device was started, so COM3 is the only port in the map and the only one named in the
    // message.
    run.Button(IDC_FIND)->click();
    EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Could not find a Keyloom AT connected to a serial port.\n\nSerial port(s) checked: COM3\n\n"
                                                        "Be sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.")});
    EXPECT_FALSE(run.view->Connected());
    EXPECT_TRUE(OnlyFindEnabled(run));
}

// The file named after -F is looked up in ProgramFolder, as the error text below shows.
TEST_F(DeviceActions, SetupFileOfTheCommandLineIsOpenedAfterEverySuccessfulFind)
{
    StartDevice();
    SetupBlocks fromFile = SetupBlocks::FactoryDefaults();
    fromFile.Parameters.SetGapTimeMs(4321);
    fromFile.Parsing[0].SetGroupEnabled(1);
    const QString name = QStringLiteral("klomsetup.KLom_AT");
    auto writeFile = [&] {
        QFile file(env.Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeSetupFile(fromFile));
    };
    writeFile();

    RunningSetup run({QStringLiteral("-F") + name});
    ModalWatcher watcher;
    // The pending flag is set when the application starts, before any Find.
    ASSERT_EQ(run.app.SetupFilePending, 1);
    // Set after start-up so the file is looked for in the temporary home; the trailing slash is
    // needed because the name is appended directly.
    run.app.ProgramFolder = QString::fromStdString(env.Home()) + QLatin1Char('/');

    ASSERT_TRUE(run.Find());
    EXPECT_EQ(run.app.Document->Current, fromFile);
    EXPECT_EQ(run.app.Document->DeviceCopy, DeviceSetup());
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Keyloom AT Setup - klomsetup.KLom_AT"));
    EXPECT_EQ(run.Edit(IDC_GAP_TIME)->text(), QStringLiteral("4321"));
    EXPECT_TRUE(AllStatusLines(run, StatusDiffers, StatusChanged));
    // The file stays pending after a successful open, and the document is not counted as opened
    // from a file.
    EXPECT_EQ(run.app.SetupFilePending, 1);
    EXPECT_EQ(run.app.Document->OpenedFromFile, 0);

    // Opened again after the next find, over whatever was edited.
    run.Click(IDC_REMOTE_SWITCH);
    ASSERT_TRUE(run.Find());
    EXPECT_EQ(run.app.Document->Current, fromFile);

    // Once it cannot be read, the device's values stay and it is not tried again.
    QFile::remove(env.Path(name));
    // With the file removed, this Find keeps the device's values and shows one message, and the
    // pending flag drops to 0.
    ASSERT_TRUE(run.Find());
    EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Unable to read the Keyloom AT configuration file:\n\n") +
                                         run.app.ProgramFolder + name});
    EXPECT_EQ(run.app.SetupFilePending, 0);
    EXPECT_EQ(run.app.Document->Current, DeviceSetup());
    EXPECT_EQ(run.Edit(IDC_GAP_TIME)->text(), QStringLiteral("1234"));
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, StatusSame));
    // Writing the file again does not bring it back: the next Find opens nothing and shows no
    // second message.
    writeFile();
    ASSERT_TRUE(run.Find());
    EXPECT_EQ(run.app.Document->Current, DeviceSetup());
    EXPECT_EQ(watcher.texts.size(), 1);
}

TEST_F(DeviceActions, AnFArgumentOfEightCharactersIsKeptButNeverOpened)
{
    StartDevice();
    SetupBlocks fromFile = SetupBlocks::FactoryDefaults();
    fromFile.Parameters.SetGapTimeMs(4321);
    struct Case {
        const char* argument;
        bool opened;
    };
    // section() keeps what follows the first 'F': "abcd.klm" (eight characters) for the first case
    // and "abcde.klm" (nine) for the second. The two arguments also differ in their leading dash.
    for (const Case c : {Case{"Fabcd.klm", false}, Case{"-Fabcde.klm", true}}) {
        const QString name = QString::fromLatin1(c.argument).section(u'F', 1);
        QFile file(env.Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeSetupFile(fromFile));
        file.close();
        RunningSetup run({QString::fromLatin1(c.argument)});
        ModalWatcher watcher;
        run.app.ProgramFolder = QString::fromStdString(env.Home()) + QLatin1Char('/');
        EXPECT_EQ(run.app.SetupFileArg, name) << c.argument;
        ASSERT_TRUE(run.Find());
        // SetupFileArg is set in both cases; only the second case's file replaces the device's
        // values.
        EXPECT_EQ(run.app.Document->Current == fromFile, c.opened) << c.argument;
    }
}

// The real simulator program runs as a separate process, so this test covers its file storage too.
TEST_F(DeviceActions, TheSimulatorProgramKeepsWhatSendSetupWrote)
{
    // As the README tries it: keyloom_sim entered as COM6, blocks kept in a file.
    const QString file = env.Path(QStringLiteral("device.KLom_AT"));
    QProcess sim;
    // The program is expected next to the test binary, in the application's own directory.
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/keyloom_sim"),
              {QStringLiteral("--com"), QStringLiteral("6"), QStringLiteral("--file"), file});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    // Its first output line, ending with the COM name, tells that the port is entered and the
    // application can start.
    ASSERT_TRUE(QString::fromLatin1(sim.readLine()).trimmed().endsWith(QStringLiteral(" COM6")));

    RunningSetup run;
    ModalWatcher watcher;
    ASSERT_TRUE(run.Find()) << watcher.texts.join(u'|').toStdString();
    EXPECT_EQ(run.view->Link().DevicePort, 6);
    run.Click(IDC_EOP_GAP_TIME);
    run.Type(IDC_GAP_TIME, QStringLiteral("2500"));
    run.Click(IDC_PARSING_GROUP_2);
    run.Click(IDC_SEND_SETUP);
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, StatusSame));

    // The process is stopped and waited for before the file is read.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    SetupBlocks kept;
    QString message;
    ASSERT_TRUE(DecodeSetupFile(stored.readAll(), kept, message)) << message.toStdString();
    EXPECT_EQ(kept, run.app.Document->Current);
    EXPECT_EQ(kept.Parameters.EopOnGapTime(), 1);
    EXPECT_EQ(kept.Parameters.GapTimeMs(), 2500);
    EXPECT_EQ(kept.Parsing[1].GroupEnabled(), 1);
}

// The port map is empty here, so no COM port answers; the messages still name COM1.
TEST(DeviceActionsWithoutADevice, OnAnOpenedFileTheyReportThatThePortCannotBeOpened)
{
    // A setup opened from the recent files makes every page editable, the
    // device buttons too; with no device found the link still names COM1.
    SetupEnvironment env;
    const QString path = env.Path(QStringLiteral("offline.KLom_AT"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeSetupFile(DeviceSetup()));
    }
    RunningSetup run;
    ModalWatcher watcher(QMessageBox::Yes);
    // The Yes answer is for the reset question asked by Set to Defaults below.
    ASSERT_TRUE(run.app.OpenDocumentFile(path));
    ASSERT_TRUE(run.Button(IDC_SEND_SETUP)->isEnabled());
    const QString advice =
        QStringLiteral("\nBe sure the USB cable is connected to your PC and the \"RS-232 & Prog\" port on the Keyloom AT.");
    struct Case {
        int button;
        const char* line;
    };
    for (const Case c : {Case{IDC_INFORMATION, "The Keyloom AT information cannot be displayed.\n"},
                         Case{IDC_SEND_SETUP, "No setup information was sent to Keyloom AT.\n"}}) {
        watcher.texts.clear();
        run.Click(c.button);
        EXPECT_EQ(watcher.texts, QStringList{QStringLiteral("Unable to open the Keyloom AT serial port (COM1).\n\n") +
                                             QString::fromLatin1(c.line) + advice})
            << c.button;
        // A failed Information or Send Setup leaves the opened values on the pages.
        EXPECT_EQ(run.app.Document->Current, DeviceSetup()) << c.button;
    }
    // Set to Defaults clears the pages first, then cannot reach the device.
    watcher.texts.clear();
    run.Click(IDC_SET_DEFAULTS);
    // The first box is the reset question, so the port error is the second text.
    EXPECT_EQ(watcher.texts.value(1),
              QStringLiteral("Unable to open the Keyloom AT serial port (COM1).\n\nThe Keyloom AT parameters were not reset.\n") + advice);
    EXPECT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    EXPECT_TRUE(OnlyFindEnabled(run));
    EXPECT_FALSE(run.view->SequenceRunning());
}
