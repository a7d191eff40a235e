// Faults a user met: the default file of the user's own settings kept by a
// run that did not read it, help usable beside a modal dialog, the keyboard
// out of the two text panes, set names with "&", the Serial Port dialog's
// title, keyboard row and columns, the print dialog without a page range,
// toolbar pictures that say what they do, Save As's "create it?" default,
// and the ending signals (in this process and on the real program).
#include "tests/support/ScopedIconTheme.h"
#include "tests/terminal_ui/DialogTestSupport.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CSerial_Port_Dlg.h"
#include "terminal/ui/CSetup_Dlg.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include "common/serial/CRS232.h"
#include "common/ui/HelpWindow.h"
#include "common/ui/ThemeIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <csignal>
#include <set>
#include <sys/ioctl.h>
#include <termios.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::Child;
using velmora::testing::ClickLater;
using velmora::testing::ModalScript;
using velmora::testing::ScopedIconTheme;
using velmora::testing::WaitFor;

namespace {

// Time limit in milliseconds, handed both to WaitFor and to the QProcess waits; 15000 ms gives
// each awaited condition up to 15 seconds.
constexpr int Deadline = 15000;

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// instead of raising an error.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user's own defaults: a named user set with buttons, a big font and
// 38400-E-7-1 on COM4.
QByteArray WriteUsersDefaultFile()
{
    // A document of default options is used only as a writer: its record is filled, saved as the
    // default file, and the bytes on disk are returned so later tests can compare them byte for
    // byte. EXPECT_TRUE stands where ASSERT_TRUE cannot, since the function returns a value.
    StartupOptions options;
    CLorvexDoc doc(options);
    CConfigRecord& r = doc.Record;
    r.SetPortNumber(4);
    r.SetBaudRate(38400);
    r.SetParity('E');
    r.SetDataBits(7);
    r.SetStopBits(1);
    r.SetScreenFontCode(12);
    // Set 11 gets a name and two buttons, and becomes current, so later checks can tell whether a
    // run kept this set or replaced it.
    r.SetCommandSetName(11, QStringLiteral("Bench rig"));
    r.SetButtonLabel(11, 0, QStringLiteral("Zero"));
    r.SetButtonCommand(11, 0, QStringLiteral("Z\\x0d"));
    r.SetButtonLabel(11, 1, QStringLiteral("Read"));
    r.SetButtonCommand(11, 1, QStringLiteral("R\\x0d"));
    r.SetCurrentSet(11);
    EXPECT_TRUE(doc.SaveDefaultParameters());
    return ReadAll(CLorvexDoc::DefaultParametersPath());
}

// File > Exit, as the user chooses it.
void Exit(velmora::testing::RunningApp& run)
{
    // The exit goes through the menu action, the same path the user takes. An ASSERT failure here
    // only returns from this helper, so the calling test still goes on to its file checks.
    run.frame->Action(ID_APP_EXIT)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !run.frame->isVisible(); }, Deadline));
}

// The line settings here (9600-N-8-1 on COM4) differ from those in WriteUsersDefaultFile
// (38400-E-7-1), so the window title shows which of the two a run uses.
QStringList SetupUtilityArguments()
{
    // What the setup utility's terminal command passes (with -H, which
    // RunningApp adds in front).
    return {QStringLiteral("-ACUST_KLOM_AT"), QStringLiteral("-C4"), QStringLiteral("-B9600"),
            QStringLiteral("-PN"), QStringLiteral("-D8"), QStringLiteral("-S1")};
}

} // namespace

// ---- The user's default file ------------------------------------------------

TEST(UsersDefaultFile, ARunWithACustomerSetLeavesItByteForByte)
{
    // The environment and the pty are declared before the running app, so the app is destroyed
    // first and the environment last.
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com4;
    // COM4 is linked to the pty's slave side, giving the program a real line to open under that
    // port number.
    env.Ports().Link(4, com4.SlavePath());
    const QByteArray before = WriteUsersDefaultFile();
    // Guards the final comparison: a short or empty read here would otherwise make "unchanged"
    // meaningless.
    ASSERT_EQ(before.size(), CConfigRecord::Size);

    // The title shows the arguments' 9600-N-8-1, not the file's settings, and the document counts
    // as changed; even so, exiting must leave the default file as it was.
    velmora::testing::RunningApp run(SetupUtilityArguments());
    ASSERT_TRUE(run.started);
    // The run shows the customer set on COM4 at 9600-N-8-1 and may save it
    // elsewhere under a name.
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM4 @ 9600-N-8-1)"));
    EXPECT_TRUE(run.frame->Action(ID_FILE_SAVE_AS)->isEnabled());
    ASSERT_TRUE(run.app.Document->IsChanged());
    Exit(run);
    EXPECT_EQ(ReadAll(CLorvexDoc::DefaultParametersPath()), before);
}

TEST(UsersDefaultFile, AnUnreadableFileIsNotReplacedEither)
{
    velmora::testing::CleanEnvironment env;
    // A file of a later version, say: not ours to overwrite.
    QDir().mkpath(CLorvexDoc::DefaultParametersFolder());
    // A record of the right size filled with one repeated byte, so only the contents differ from a
    // file the program wrote itself.
    QByteArray other(CConfigRecord::Size, '\x11');
    {
        QFile file(CLorvexDoc::DefaultParametersPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    // -B19200 alone is enough to mark the document changed (asserted below), so a plain exit would
    // otherwise be expected to save over the file.
    velmora::testing::RunningApp run({QStringLiteral("-B19200")});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.app.Document->IsChanged());
    Exit(run);
    EXPECT_EQ(ReadAll(CLorvexDoc::DefaultParametersPath()), other);
}

TEST(UsersDefaultFile, ARunThatReadItStillRemembersItsLineSettings)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com4;
    env.Ports().Link(4, com4.SlavePath());
    WriteUsersDefaultFile();
    // This run reads the user's file and overrides only baud and parity. After exit a fresh
    // document reads the start configuration: baud and parity come from the arguments, while data
    // bits 7, the set name and a button command still come from the user's file. So the save keeps
    // the rest of the record.
    velmora::testing::RunningApp run({QStringLiteral("-B19200"), QStringLiteral("-PN")});
    ASSERT_TRUE(run.started);
    Exit(run);
    StartupOptions options;
    CLorvexDoc doc(options);
    ASSERT_TRUE(doc.LoadStartupConfiguration());
    EXPECT_EQ(doc.Record.BaudRate(), 19200);
    EXPECT_EQ(doc.Record.Parity(), 'N');
    EXPECT_EQ(doc.Record.DataBits(), 7);
    EXPECT_EQ(doc.Record.CommandSetName(11), QStringLiteral("Bench rig"));
    EXPECT_EQ(doc.Record.ButtonCommand(11, 1), QStringLiteral("R\\x0d"));
}

TEST(UsersDefaultFile, ACustomerRunWithoutAFileYetWritesOneAsBefore)
{
    // No default file exists before this run; the exit must create one holding port 4 from the
    // arguments.
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com4;
    env.Ports().Link(4, com4.SlavePath());
    velmora::testing::RunningApp run(SetupUtilityArguments());
    ASSERT_TRUE(run.started);
    Exit(run);
    StartupOptions options;
    CLorvexDoc doc(options);
    ASSERT_TRUE(doc.LoadStartupConfiguration());
    EXPECT_EQ(doc.Record.PortNumber(), 4);
    // The file gets the set the configuration had, not the customer's.
    EXPECT_EQ(doc.Record.CurrentSet(), 10);
}

// ---- Help beside a modal dialog ----------------------------------------------

namespace {

// One case of the parameterised help test; name becomes the test name suffix and context is the
// help context the window must show.
struct HelpCase {
    const char* name;
    int context;
    bool setupDialog;   // else the Serial Port dialog
    bool helpButton;    // the dialog's Help button, else F1
};

class HelpBesideDialog : public ::testing::TestWithParam<HelpCase> {};

} // namespace

// The script step runs against the dialog that the opener brings up, and it stores its results in
// locals. ASSERTs inside the lambda only return from the lambda, so the outcome is checked after
// the dialog has gone.
TEST_P(HelpBesideDialog, IsUsableAtOnceAndLeavesTheButtonsFree)
{
    const HelpCase c = GetParam();
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com1;
    env.Ports().Link(1, com1.SlavePath());
    velmora::testing::RunningApp run({});
    ASSERT_TRUE(run.started);
    // Current() is a static accessor, so a help window left open by an earlier case in this
    // process is closed first. Current() below then refers only to the one this case opens.
    if (ui::HelpWindow* old = ui::HelpWindow::Current())
        old->close();

    ModalScript script;
    bool closedFromHelp = false;
    bool dialogStayed = false;
    bool besideDialog = false;
    bool backWithFrame = false;
    int shown = 0;
    // For the F1 cases the key goes to whichever widget has the focus, falling back to the dialog
    // itself when nothing is focused.
    script.Then([&](QWidget* dialog) {
        if (c.helpButton)
            Child<QAbstractButton>(dialog, CSetup_Dlg::IDC_HELP)->click();
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
        ASSERT_TRUE(WaitFor([] { return ui::HelpWindow::Current() && ui::HelpWindow::Current()->isVisible(); }, Deadline));
        ui::HelpWindow* help = ui::HelpWindow::Current();
        shown = help->Context();
        // Beside the dialog, not over its OK and Cancel.
        besideDialog = !help->frameGeometry().intersects(dialog->frameGeometry());
        // A key the user presses in the help window reaches it (a window
        // that the dialog blocks drops it): Escape closes it.
        QPointer<ui::HelpWindow> watched = help;
        // The key goes to the help window's QWindow, not to the widget, so it passes through
        // window-level delivery, where a modal dialog's blocking would drop it.
        QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
        // The QPointer turns null if the window is deleted on close, so both a deleted window and
        // a hidden one count as closed.
        closedFromHelp = WaitFor([&] { return !watched || !watched->isVisible(); }, Deadline);
        dialogStayed = QApplication::activeModalWidget() == dialog && dialog->isVisible();

        // Asked for again, it stays when the dialog goes, with the main
        // window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
        // Not asserted here; if help fails to reappear, backWithFrame below records the failure.
        WaitFor([] { return ui::HelpWindow::Current() && ui::HelpWindow::Current()->isVisible(); }, Deadline);
        static_cast<QDialog*>(dialog)->reject();
    });
    // The Setup button or the Serial Port button opens the dialog, depending on the case.
    QAbstractButton* opener = Child<QAbstractButton>(run.view, c.setupDialog ? IDC_SETUP : IDC_SERIAL_PORT);
    ASSERT_NE(opener, nullptr);
    ClickLater(opener);
    // Done once every script step has run and no modal widget is left.
    ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }, Deadline));
    // After the dialog is gone, help must still be visible and now belong to the main frame.
    backWithFrame = ui::HelpWindow::Current() && ui::HelpWindow::Current()->isVisible() &&
                    ui::HelpWindow::Current()->parentWidget() == run.frame;

    EXPECT_EQ(shown, c.context);
    EXPECT_TRUE(besideDialog);
    EXPECT_TRUE(closedFromHelp) << "the help window did not get the key: blocked by the dialog";
    EXPECT_TRUE(dialogStayed);
    EXPECT_TRUE(backWithFrame);
    // Any entries in script.unexpected are joined into the failure message.
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(QLatin1Char(',')).toStdString();
    if (ui::HelpWindow* help = ui::HelpWindow::Current())
        help->close();
}

// Three cases: Setup through its Help button, Setup through F1, and Serial Port through F1. gtest
// takes each case's name field as its test name suffix.
INSTANTIATE_TEST_SUITE_P(Dialogs, HelpBesideDialog,
                         ::testing::Values(HelpCase{"SetupHelpButton", HelpContextSetup, true, true},
                                           HelpCase{"SetupF1", HelpContextSetup, true, false},
                                           HelpCase{"SerialPortF1", HelpContextSerialPort, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The keyboard out of the two panes ------------------------------------

namespace {

// Members are declared in the order environment, pty, app, so the app is destroyed before the line
// and the environment. TearDown also resets the app explicitly, before either goes. SetUp requires
// an open session, so keys typed into the communications screen reach COM1.
class PaneKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Ports().Link(1, com1.SlavePath());
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{});
        ASSERT_TRUE(run->started);
        ASSERT_TRUE(run->view->Session().IsOpen());
        run->frame->activateWindow();
        // The offscreen platform may never report the window active within 2000 ms; setting the
        // focus on the frame is the fallback.
        if (!QTest::qWaitForWindowActive(run->frame, 2000))
            run->frame->setFocus();
    }
    void TearDown() override { run.reset(); }

    // Waits until QApplication reports the focus on w, so the next Press lands where the test
    // intends.
    void FocusOn(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == w; }, Deadline));
    }
    // The key as the user presses it on whatever has the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com1;
    std::unique_ptr<velmora::testing::RunningApp> run;
};

// The two text panes, where a plain Tab is text, so moving out of them takes Ctrl+Tab.
bool IsPane(const QWidget* w)
{
    return qobject_cast<const CVideoScreen*>(w) || qobject_cast<const CUserCmdScreen*>(w);
}

} // namespace

// Ctrl+Tab must land on the Clear button, and Ctrl+Shift+Tab on some other control inside the
// view. The pty must then receive exactly the two characters "\tZ", which proves neither Ctrl
// combination sent a byte.
TEST_F(PaneKeysTest, CtrlTabLeavesTheCommunicationsScreenAndSendsNothing)
{
    CVideoScreen* comm = run->view->CommScreen();
    FocusOn(comm);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child(run->view, IDC_CLEAR_COMM));
    FocusOn(comm);
    Press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* previous = QApplication::focusWidget();
    EXPECT_NE(previous, comm);
    EXPECT_TRUE(previous && run->view->isAncestorOf(previous));
    // Plain Tab is still a character for the port; the marker after it
    // shows nothing came before.
    FocusOn(comm);
    Press(Qt::Key_Tab);
    QTest::keyClicks(comm, QStringLiteral("Z"));
    EXPECT_EQ(velmora::testing::ToString(com1.Receive(2)), std::string("\tZ"));
    EXPECT_EQ(QApplication::focusWidget(), comm);
}

TEST_F(PaneKeysTest, CtrlTabLeavesTheLocalWindowWhichKeepsTabAsEscapeText)
{
    // In the local window Tab and Shift+Tab (Qt delivers the latter as Backtab with Shift) each
    // insert the four-character text \x09, and the focus stays. Ctrl+Tab moves forward to the
    // local Clear button, Ctrl+Shift+Tab back to the wrap option, and the text gains nothing more.
    CUserCmdScreen* local = run->view->LocalScreen();
    FocusOn(local);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(local->toPlainText(), QStringLiteral("\\x09\\x09"));
    EXPECT_EQ(QApplication::focusWidget(), local);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child(run->view, IDC_CLEAR_LOCAL));
    FocusOn(local);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child(run->view, IDC_WRAP_TEXT));
    EXPECT_EQ(local->toPlainText(), QStringLiteral("\\x09\\x09"));
}

// Widgets with a focus proxy are skipped because the focus goes to the proxy. Unticked
// auto-exclusive radio buttons are skipped because Tab enters a radio group only at its ticked
// button.
TEST_F(PaneKeysTest, EveryControlOfTheFormIsReachedInOrder)
{
    // What the keyboard can reach at all: enabled, shown, taking tab focus,
    // and of a group of radio buttons the ticked one.
    std::set<QWidget*> reachable;
    for (QWidget* w : run->view->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisible() || w->focusProxy())
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        reachable.insert(w);
    }
    // At least 11 controls, so an empty or near-empty set cannot make the round pass without
    // checking anything.
    ASSERT_GT(reachable.size(), 10u);

    // Ctrl+Tab in the panes, Tab elsewhere, round the form once.
    QWidget* comm = run->view->CommScreen();
    FocusOn(comm);
    QList<QWidget*> order;
    // The loop is capped at 200 presses in case the focus cycles without coming back. It stops
    // when the focus leaves the view or returns to the communications screen, which starts the
    // round at index 0.
    for (int i = 0; i < 200; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!run->view->isAncestorOf(now))
            break;
        if (!order.isEmpty() && now == comm)
            break;
        order << now;
        Press(Qt::Key_Tab, IsPane(now) ? Qt::ControlModifier : Qt::NoModifier);
    }
    EXPECT_EQ(QApplication::focusWidget(), comm) << "the round did not come back to the screen";
    std::set<QWidget*> visited(order.begin(), order.end());
    for (QWidget* w : reachable)
        EXPECT_TRUE(visited.count(w)) << "not reached: " << w->objectName().toStdString() << " "
                                      << w->metaObject()->className();
    // Left column top to bottom, then the panel on the right.
    auto at = [&](int id) { return order.indexOf(Child(run->view, id)); };
    EXPECT_LT(at(IDC_CLEAR_COMM), at(IDC_LOCAL_SCREEN));
    EXPECT_LT(at(IDC_LOCAL_SCREEN), at(IDC_SEND));
    EXPECT_LT(at(IDC_SEND), at(IDC_SERIAL_PORT_CHECK));
    EXPECT_LT(at(IDC_SERIAL_PORT_CHECK), at(IDC_CHARSET_LIST));
    EXPECT_LT(at(IDC_CHARSET_LIST), at(IDC_SETUP));
    EXPECT_GE(at(IDC_CLEAR_COMM), 0);
}

// ---- Set names with "&" ------------------------------------------------------

TEST(LiteralSetNames, AnAmpersandShowsAndMakesNoShortcut)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    ASSERT_TRUE(run.started);
    // The name is changed in the running document's record, and UpdateCommandButtons refreshes the
    // group title from it.
    CConfigRecord& r = run.app.Document->Record;
    r.SetCommandSetName(10, QStringLiteral("R&D Bench"));
    r.SetCurrentSet(10);
    run.view->UpdateCommandButtons();
    // A title that still holds a single "&" gives the marker, so a name shown without escaping
    // fails. Otherwise "&&" is turned back into "&": "R&&D Bench: " has no mnemonic and shows as
    // "R&D Bench: ".
    auto shows = [](const QGroupBox* box) {
        // What a group box draws: "&&" as "&", a single "&" as a mnemonic.
        return QKeySequence::mnemonic(box->title()).isEmpty() ? QString(box->title()).replace(QStringLiteral("&&"), QStringLiteral("&"))
                                                              : QStringLiteral("<mnemonic>");
    };
    EXPECT_EQ(shows(Child<QGroupBox>(run.view, IDC_USER_CMD_GROUP)), QStringLiteral("R&D Bench: "));

    // The dialog is set up through OnInitDialog and shown without exec, so the test drives it
    // directly with no modal loop.
    CSetup_Dlg dialog(r, false, {}, run.frame);
    dialog.OnInitDialog();
    auto* group = Child<QGroupBox>(&dialog, CSetup_Dlg::IDC_COMMANDS_GROUP);
    EXPECT_EQ(shows(group), QStringLiteral("R&D Bench: "));
    // A name typed in the dialog shows literally at once.
    auto* name = Child<QLineEdit>(&dialog, CSetup_Dlg::IDC_SET_NAME_FIRST + 1);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog, 2000))
        dialog.setFocus();
    name->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == name; }));
    // The title is checked only after the focus has moved on to a label field, so an update made
    // when the name field is left also passes.
    name->setText(QStringLiteral("Q&A Line"));
    Child<QLineEdit>(&dialog, CSetup_Dlg::IDC_LABEL_FIRST + 6)->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != name; }));
    EXPECT_EQ(shows(group), QStringLiteral("Q&A Line: "));
    dialog.reject();
}

// ---- The Serial Port dialog --------------------------------------------------

namespace {

// Both COM1 and COM3 are linked, so the dialog's list has at least these two ports.
class SerialPortDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Ports().Link(1, com1.SlavePath());
        env.Ports().Link(3, com3.SlavePath());
    }
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com1;
    velmora::testing::PtyPair com3;
};

} // namespace

TEST_F(SerialPortDialogTest, AFailureMessageShowsUnderTheNewPortsTitle)
{
    // Another program holds COM3.
    serial::CRS232 other;
    ASSERT_TRUE(other.OpenPort(3, 9600, 'N', 8, 1));
    velmora::testing::RunningApp run({QStringLiteral("-C1")});
    ASSERT_TRUE(run.view->Session().IsOpen());
    ModalScript script;
    QString titleAtMessage;
    // The first step ticks COM3, picks the 38.4K button and queues OK. The second step receives
    // the failure message box, records the frame title at that moment and accepts. Exactly one
    // message text must be recorded, and the title must already show the new port and rate.
    script
        .Then([](QWidget* dialog) {
            auto* list = Child<QTableWidget>(dialog, CSerial_Port_Dlg::IDC_PORT_LIST);
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->item(row, 0)->text() == QStringLiteral("COM3"))
                    list->item(row, 0)->setCheckState(Qt::Checked);
            Child<QAbstractButton>(dialog, 4109)->click();  // 38.4K
            ClickLater(Child<QAbstractButton>(dialog, CSerial_Port_Dlg::IDOK));
        })
        .Then([&](QWidget* box) {
            titleAtMessage = run.frame->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
    ClickLater(Child<QAbstractButton>(run.view, IDC_SERIAL_PORT));
    ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }, Deadline));
    ASSERT_EQ(script.texts.size(), 1);
    EXPECT_TRUE(script.texts[0].startsWith(QStringLiteral("Unable to open serial port COM3."))) << script.texts[0].toStdString();
    EXPECT_EQ(titleAtMessage, QStringLiteral("Velmora Lorvex (COM3 @ 38.4K-N-8-1)"));
}

TEST_F(SerialPortDialogTest, TheKeyboardStartsOnTheTickedPortAndTheDescriptionTakesTheWidth)
{
    // Starting on COM3 should make row 1 the ticked row. Tabbing into the list must put the
    // current row there, so Space unticks it. With no port ticked, OK is disabled. The two columns
    // must fill the viewport to within one pixel either way.
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    ModalScript script;
    int currentRow = -1;
    int tickedRow = -1;
    bool com1Ticked = true;
    bool com3Ticked = true;
    bool okEnabled = true;
    int freeWidth = -1;
    script.Then([&](QWidget* dialog) {
        auto* list = Child<QTableWidget>(dialog, CSerial_Port_Dlg::IDC_PORT_LIST);
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0)->checkState() == Qt::Checked)
                tickedRow = row;
        // The user tabs into the list and presses Space.
        list->setFocus(Qt::TabFocusReason);
        WaitFor([&] { return QApplication::focusWidget() == list; });
        currentRow = list->currentRow();
        QTest::keyClick(list, Qt::Key_Space);
        // Row 0 is read as COM1 and row 1 as COM3, the two ports the fixture links.
        com1Ticked = list->item(0, 0)->checkState() == Qt::Checked;
        com3Ticked = list->item(1, 0)->checkState() == Qt::Checked;
        okEnabled = Child<QAbstractButton>(dialog, CSerial_Port_Dlg::IDOK)->isEnabled();
        freeWidth = list->viewport()->width() - list->columnWidth(0) - list->columnWidth(1);
        static_cast<QDialog*>(dialog)->reject();
    });
    ClickLater(Child<QAbstractButton>(run.view, IDC_SERIAL_PORT));
    ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }, Deadline));
    EXPECT_EQ(tickedRow, 1);
    EXPECT_EQ(currentRow, 1);
    EXPECT_FALSE(com1Ticked);
    EXPECT_FALSE(com3Ticked);  // Space on the ticked row unticks it
    EXPECT_FALSE(okEnabled);
    EXPECT_LE(freeWidth, 1);
    EXPECT_GE(freeWidth, -1);
}

// ---- The print dialog --------------------------------------------------------

TEST(PrintDialogChoices, NoPageRangeButPrintingToAFile)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com1;
    env.Ports().Link(1, com1.SlavePath());
    velmora::testing::RunningApp run({});
    // Three CR-ended lines are sent, and the test waits for the last one so the screen has text to
    // print.
    com1.Send("three lines\rof text\rto print\r");
    ASSERT_TRUE(WaitFor([&] { return run.view->CommScreen()->ShownText().contains(QStringLiteral("to print")); }, Deadline));
    ModalScript script;
    QStringList offered;
    bool pdf = false;
    script.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // All of the dialog, its options opened out.
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Options")))
                button->click();
        QTest::qWait(50);
        const QStringList range = {QStringLiteral("gbPrintRange"), QStringLiteral("printRange"), QStringLiteral("from"),
                                   QStringLiteral("to"), QStringLiteral("pagesRadioButton"), QStringLiteral("pagesLineEdit"),
                                   QStringLiteral("printCurrentPage"), QStringLiteral("printSelection")};
        // The list is rebuilt on each poll and the wait ends once none of the range widgets is
        // visible. After 2000 ms the last list is kept for the failure message.
        WaitFor([&] {
            offered.clear();
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (range.contains(child->objectName()) && child->isVisible())
                    offered << child->objectName();
            return offered.isEmpty();
        }, 2000);
        // A printer entry containing "PDF" counts as printing to a file being offered.
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
            for (int i = 0; i < printers->count(); ++i)
                pdf = pdf || printers->itemText(i).contains(QStringLiteral("PDF"));
        dialog->reject();
    });
    // Print is called directly; the script step handles the print dialog it opens.
    run.frame->Print();
    EXPECT_TRUE(offered.isEmpty()) << offered.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(pdf);
}

// ---- Toolbar pictures ----------------------------------------------------------

namespace {

// Each toolbar action's id paired with the standard icon name its picture should come from.
const std::pair<int, const char*> kToolbar[] = {
    {ID_FILE_NEW, "document-new"}, {ID_FILE_OPEN, "document-open"}, {ID_FILE_SAVE, "document-save"},
    {ID_FILE_PRINT, "document-print"}, {ID_EDIT_CUT, "edit-cut"}, {ID_EDIT_COPY, "edit-copy"},
    {ID_EDIT_PASTE, "edit-paste"}};

// Rendering at one size (22x22) and converting to ARGB32 lets two icons be compared pixel by pixel
// as QImage values.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ToolbarPictures, TheDesktopThemesIconsByTheirStandardNames)
{
    QStringList names;
    for (const auto& [id, name] : kToolbar)
        names << QString::fromLatin1(name);
    // The theme object is created before the app, so the actions are built while it is in force,
    // and it is destroyed after them.
    ScopedIconTheme theme(names);
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    for (const auto& [id, name] : kToolbar)
        EXPECT_EQ(run.frame->Action(id)->icon().name(), QString::fromLatin1(name)) << name;
    // Help Topics is not in the table, so it only has to have some picture.
    EXPECT_EQ(run.frame->Action(ID_HELP_TOPICS)->icon().isNull(), false);
}

TEST(ToolbarPictures, WithoutAThemeEachShowsItsOwnBundledPicture)
{
    // With an empty theme, each action's picture must equal the bundled icon of its name. It must
    // also differ from every earlier one: 7 icons give 0+1+...+6 = 21 comparisons.
    ScopedIconTheme theme({});
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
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

// ---- Save As -------------------------------------------------------------------

TEST(SaveAsQuestions, CreatingANewFileIsTheDefaultAnswer)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    // The new file goes in the environment's home folder, so its existence can be checked
    // afterwards.
    const QString path = QString::fromStdString(env.Home()) + QStringLiteral("/bench.lvx");
    ModalScript script;
    bool yesIsDefault = false;
    script
        .Then([&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            // When the file dialog has a "fileNameEdit" line edit the path is typed there;
            // otherwise selectFile is used.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            else
                files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        })
        .Then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("CreatePrompt"));
            // Return is pressed instead of clicking Yes, so the file is created only if Yes really
            // is the default button.
            yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            // Enter takes the default.
            QTest::keyClick(box, Qt::Key_Return);
        });
    // OnFileSaveAs runs both modals, in order, inside this call, and it must report success.
    EXPECT_TRUE(run.app.OnFileSaveAs());
    EXPECT_TRUE(yesIsDefault);
    EXPECT_TRUE(QFile::exists(path));
}

// ---- Ending signals ------------------------------------------------------------

TEST(EndingSignals, ASignalDuringADialogClosesItAndSavesAsOnClose)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com2;
    env.Ports().Link(2, com2.SlavePath());
    // Port 2 at 38400 from the arguments marks the document changed, so a save on close has
    // something to write.
    velmora::testing::RunningApp run({QStringLiteral("-C2"), QStringLiteral("-B38400")});
    ASSERT_TRUE(run.app.Document->IsChanged());
    ModalScript script;
    bool dialogUp = false;
    // The signal is raised while the Serial Port dialog is the active modal. The test then expects
    // the frame hidden, no modal left, and the start configuration saved with port 2 and 38400.
    script.Then([&](QWidget*) {
        dialogUp = true;
        ::raise(SIGTERM);
    });
    ClickLater(Child<QAbstractButton>(run.view, IDC_SERIAL_PORT));
    ASSERT_TRUE(WaitFor([&] { return dialogUp && !run.frame->isVisible(); }, Deadline));
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(script.unexpected.isEmpty());
    StartupOptions options;
    CLorvexDoc doc(options);
    ASSERT_TRUE(doc.LoadStartupConfiguration());
    EXPECT_EQ(doc.Record.PortNumber(), 2);
    EXPECT_EQ(doc.Record.BaudRate(), 38400);
}

namespace {

// The parameter is the signal number sent to the real program.
class EndingSignalsProcess : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(EndingSignalsProcess, TheProgramSavesReleasesThePortAndExitsNormally)
{
    const int signalNumber = GetParam();
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com5;
    env.Ports().Link(5, com5.SlavePath());

    // The real program is started as a separate process on the offscreen platform, so it needs no
    // display, with line settings 57600, odd parity and 7 data bits on COM5.
    QProcess lorvex;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    lorvex.setProcessEnvironment(environment);
    lorvex.start(QStringLiteral(LORVEX), {QStringLiteral("-H"), QStringLiteral("-C5"), QStringLiteral("-B57600"),
                                          QStringLiteral("-PO"), QStringLiteral("-D7")});
    ASSERT_TRUE(lorvex.waitForStarted(Deadline));
    const qint64 pid = lorvex.processId();
    // The terminal holds the line for itself once it has opened it.
    int exclusive = 0;
    ASSERT_TRUE(WaitFor([&] { return ioctl(com5.Slave(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0; }, Deadline))
        << "Lorvex did not open COM5";

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), signalNumber), 0);
    // Besides finishing, the program must exit normally with code 0; its standard error is printed
    // if the code differs.
    ASSERT_TRUE(lorvex.waitForFinished(Deadline)) << "still running after the signal";
    EXPECT_EQ(lorvex.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lorvex.exitCode(), 0) << lorvex.readAllStandardError().toStdString();

    // The exclusive use is cleared: the next start can open the line.
    ASSERT_EQ(ioctl(com5.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    serial::CRS232 next;
    EXPECT_TRUE(next.OpenPort(5, 9600, 'N', 8, 1));
    next.Close();

    // The changed default configuration is kept as on close.
    StartupOptions options;
    // The saved start configuration must hold every line setting from the arguments: port, baud,
    // parity and data bits.
    CLorvexDoc doc(options);
    ASSERT_TRUE(doc.LoadStartupConfiguration());
    EXPECT_EQ(doc.Record.PortNumber(), 5);
    EXPECT_EQ(doc.Record.BaudRate(), 57600);
    EXPECT_EQ(doc.Record.Parity(), 'O');
    EXPECT_EQ(doc.Record.DataBits(), 7);
}

// The name generator's default branch covers SIGINT, the only other value listed.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalsProcess, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             switch (info.param) {
                             case SIGTERM: return std::string("SIGTERM");
                             case SIGHUP: return std::string("SIGHUP");
                             default: return std::string("SIGINT");
                             }
                         });
