// The Serial Port and Setup dialogs: the port list and its ticks, the
// fallbacks of the line settings, what OK does to an open port, the setup
// dialog's rules on its copy of the configuration, and F1 in both.
#include "tests/terminal_ui/DialogTestSupport.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/PortDescription.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CSerial_Port_Dlg.h"
#include "terminal/ui/CSetup_Dlg.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/FakeModemPort.h"

#include "common/ui/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <termios.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::Child;
using velmora::testing::ClickLater;
using velmora::testing::ModalScript;
using velmora::testing::WaitFor;

using velmora::serial::FakeModemScope;

namespace {

using Dlg = CSerial_Port_Dlg;

// Returns false when no child with that id exists, so a wrong id makes the expectation fail
// instead of dereferencing null.
bool IsChecked(const QWidget* parent, int id)
{
    auto* button = Child<QAbstractButton>(parent, id);
    return button && button->isChecked();
}

// The ASSERT inside this void helper returns only from Click; the calling test records the failure
// and carries on.
void Click(const QWidget* parent, int id)
{
    auto* button = Child<QAbstractButton>(parent, id);
    ASSERT_NE(button, nullptr) << id;
    // On the indicator: a radio button stretched by its layout takes clicks
    // only on its indicator and text.
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    // Buttons that are not radio buttons take the click at their centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, radio ? QPoint(8, button->height() / 2) : button->rect().center());
}

// Collects one column's texts from top to bottom. Every row must have an item in that column, or
// item() gives null.
QStringList Column(QTableWidget* list, int column)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->item(row, column)->text();
    return out;
}

// Returns the port number kept in the Qt::UserRole data of column 0, for each checked row, in row
// order.
std::vector<int> TickedPorts(QTableWidget* list)
{
    std::vector<int> out;
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 0)->checkState() == Qt::Checked)
            out.push_back(list->item(row, 0)->data(Qt::UserRole).toInt());
    return out;
}

// COM1, COM3 and COM10 on pseudo-terminals, entered out of order.
class SerialPortDialogTest : public ::testing::Test {
protected:
    // The ports are linked in the order 10, 1, 3 so the tests can show that the dialog sorts them.
    // The organisation and application names let a default-constructed QSettings find the same
    // store the dialog writes, so Settings/ComPort can be read back.
    SerialPortDialogTest()
    {
        env.Ports().Link(10, com10.SlavePath());
        env.Ports().Link(1, com1.SlavePath());
        env.Ports().Link(3, com3.SlavePath());
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Systems"));
        QCoreApplication::setApplicationName(QStringLiteral("Lorvex"));
    }
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com1, com3, com10;
};

} // namespace

// The order is numeric, COM1, COM3, COM10; text order would put COM10 before COM3, since "COM1" <
// "COM10" < "COM3". Column 1 holds each link's slave path. Only COM3, at row 1, is ticked, and
// PortNumber stays 3.
TEST_F(SerialPortDialogTest, ListsThePortsInOrderWithTheCurrentOneTicked)
{
    Dlg dialog;
    dialog.PortNumber = 3;
    dialog.OnInitDialog();
    dialog.show();
    QTableWidget* list = dialog.PortList();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("326"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select & Configure Serial Port"));
    EXPECT_EQ(list->objectName(), QStringLiteral("1014"));
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Port"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Registry Description"));
    EXPECT_EQ(Column(list, 0), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM3"), QStringLiteral("COM10")}));
    EXPECT_EQ(Column(list, 1), (QStringList{QString::fromStdString(com1.SlavePath()), QString::fromStdString(com3.SlavePath()),
                                            QString::fromStdString(com10.SlavePath())}));
    EXPECT_EQ(TickedPorts(list), std::vector<int>{3});
    EXPECT_EQ(dialog.TickedRow(), 1);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.PortNumber, 3);
    // The ticked row is in view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->item(1, 0))));
    // The label shows Dlg::InformationText unchanged, and its first sentence is pinned below.
    EXPECT_EQ(Child<QLabel>(&dialog, Dlg::IDC_INFORMATION)->text(), Dlg::InformationText);
    EXPECT_TRUE(Dlg::InformationText.startsWith(QStringLiteral("Only the installed serial ports are listed.  If a port")));
    // Each column is at least as wide as its heading and its widest entry.
    const QFontMetrics metrics(list->font());
    // The widths come from the list's own font metrics: the longest slave path and "COM10" must
    // each fit their column without clipping.
    EXPECT_GE(list->columnWidth(1), metrics.horizontalAdvance(QString::fromStdString(com10.SlavePath())));
    EXPECT_GE(list->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("COM10")));
}

// A by-id link named after an adapter is made to com3's slave, and VELMORA_SERIAL_DEV points at
// the temporary directory. Only COM3's description changes to the link path; COM1 and COM10 keep
// their slave paths.
TEST_F(SerialPortDialogTest, AnAdapterIsDescribedByItsPersistentName)
{
    // COM3's entry points at the device node; the persistent name that
    // leads to the same node tells the adapter apart.
    velmora::testing::TempDir dev;
    std::filesystem::create_directories(dev.File("serial/by-id"));
    std::filesystem::create_symlink(com3.SlavePath(), dev.File("serial/by-id/usb-Maker_Cable_A100-if00-port0"));
    velmora::testing::ScopedEnv devEnv("VELMORA_SERIAL_DEV", dev.Path());
    Dlg dialog;
    dialog.PortNumber = 3;
    dialog.OnInitDialog();
    EXPECT_EQ(Column(dialog.PortList(), 1),
              (QStringList{QString::fromStdString(com1.SlavePath()),
                           QString::fromStdString(dev.File("serial/by-id/usb-Maker_Cable_A100-if00-port0")),
                           QString::fromStdString(com10.SlavePath())}));
}

TEST_F(SerialPortDialogTest, TicksActLikeRadioButtonsAndNoTickDisablesOk)
{
    Dlg dialog;
    dialog.PortNumber = 3;
    dialog.OnInitDialog();
    dialog.show();
    QTableWidget* list = dialog.PortList();

    // Ticking COM10 with the space bar, as a keyboard user does, unticks COM3.
    list->setFocus();
    list->setCurrentCell(2, 0);
    // Space on the cell at row 2, column 0 toggles its check box. The dialog then clears COM3's
    // tick and sets PortNumber to 10.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(TickedPorts(list), std::vector<int>{10});
    EXPECT_EQ(dialog.PortNumber, 10);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Selecting another row changes no tick.
    list->setCurrentCell(0, 1);
    EXPECT_EQ(TickedPorts(list), std::vector<int>{10});

    // Unticking COM10 leaves none ticked: OK is disabled, and Enter does
    // not close the dialog.
    list->item(2, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(TickedPorts(list).empty());
    // With nothing ticked, both PortNumber and TickedRow are -1.
    EXPECT_EQ(dialog.PortNumber, -1);
    EXPECT_EQ(dialog.TickedRow(), -1);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Return on the list with OK disabled leaves the dialog visible.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // Setting the check state directly also updates PortNumber and OK, so the dialog reacts to
    // item changes and not only to key presses.
    list->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.PortNumber, 1);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST_F(SerialPortDialogTest, APortThatIsNotInstalledTicksNothing)
{
    Dlg dialog;
    // No linked port is 5, so no row matches. OnInitDialog resets PortNumber to -1 and leaves OK
    // disabled until a row is ticked.
    dialog.PortNumber = 5;
    dialog.OnInitDialog();
    EXPECT_TRUE(TickedPorts(dialog.PortList()).empty());
    EXPECT_EQ(dialog.PortNumber, -1);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

namespace {

// Holds the four line settings handed to the dialog, the id of the radio button expected checked
// in each group, and the four values the dialog must hold after OK.
struct FallbackCase {
    int baud;
    char parity;
    int dataBits;
    int stopBits;
    int baudButton, parityButton, dataButton, stopButton;
    int okBaud;
    char okParity;
    int okData, okStop;
};

// Uses the three-port fixture; every case runs on COM1.
class SerialPortFallbacks : public SerialPortDialogTest, public ::testing::WithParamInterface<FallbackCase> {};

} // namespace

// The dialog opens on the case's values, and each group must show the expected button. OK stores
// what the checked buttons stand for, so an unsupported input comes back as its fallback. OK also
// writes port 1 to Settings/ComPort.
TEST_P(SerialPortFallbacks, ShowTheButtonsAndStoreWhatTheyMean)
{
    const FallbackCase& c = GetParam();
    Dlg dialog;
    dialog.PortNumber = 1;
    dialog.BaudRate = c.baud;
    dialog.Parity = c.parity;
    dialog.DataBits = c.dataBits;
    dialog.StopBits = c.stopBits;
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_TRUE(IsChecked(&dialog, c.baudButton));
    EXPECT_TRUE(IsChecked(&dialog, c.parityButton));
    EXPECT_TRUE(IsChecked(&dialog, c.dataButton));
    EXPECT_TRUE(IsChecked(&dialog, c.stopButton));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.BaudRate, c.okBaud);
    EXPECT_EQ(dialog.Parity, c.okParity);
    EXPECT_EQ(dialog.DataBits, c.okData);
    EXPECT_EQ(dialog.StopBits, c.okStop);
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/ComPort")).toInt(), 1);
}

// In the fourth case, 110 baud, mark parity, 5 data bits and stop code 15 (one and a half) come
// back as 9600, 'N', 8 and 1. In the fifth, 14400 is kept while 'S' and 6 bits fall back. In the
// last, 0 baud, 'x', 9 bits and 0 stop bits all fall back.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortFallbacks,
    ::testing::Values(
        // Values with a button keep it.
        FallbackCase{19200, 'E', 7, 2, 4108, 1051, 1058, 1061, 19200, 'E', 7, 2},
        FallbackCase{115200, 'O', 8, 1, 4111, 1052, 1059, 1060, 115200, 'O', 8, 1},
        FallbackCase{300, 'N', 8, 1, 4101, 1053, 1059, 1060, 300, 'N', 8, 1},
        // Mark and space parity, 5 and 6 data bits, one and a half stop
        // bits and a rate without a button fall back.
        FallbackCase{110, 'M', 5, 15, 4106, 1053, 1059, 1060, 9600, 'N', 8, 1},
        FallbackCase{14400, 'S', 6, 1, 4107, 1053, 1059, 1060, 14400, 'N', 8, 1},
        FallbackCase{0, 'x', 9, 0, 4106, 1053, 1059, 1060, 9600, 'N', 8, 1}));

// With VELMORA_SERIAL_MAP pointing at a path that does not exist and no links made, OnInitDialog
// reports that no ports are installed. The expected message includes its trailing spaces.
TEST(SerialPortDialogNoPorts, SaysSoAndKeepsOkDisabled)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::TempDir empty;
    // No map folder and no serial device: nothing was ever installed.
    velmora::testing::ScopedEnv map("VELMORA_SERIAL_MAP", empty.File("missing"));
    // The queued handler accepts the message box, and script.texts records what the box said.
    ModalScript script;
    script.Then([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    Dlg dialog;
    dialog.OnInitDialog();
    // Exactly one message was shown, and the list stays empty with OK disabled.
    EXPECT_EQ(script.texts, QStringList{QStringLiteral("There are no serial ports installed on this computer.     ")});
    EXPECT_EQ(dialog.PortList()->rowCount(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

// PortDescription takes a device path and a by-id folder. It returns the link in that folder that
// leads to the device, or the path as given when no link leads there.
TEST(PortDescription, ShowsThePersistentNameOfTheDevice)
{
    velmora::testing::TempDir dev;
    namespace fs = std::filesystem;
    fs::create_directories(dev.File("serial/by-id"));
    // Two adapters of one kind, told apart by their serial numbers.
    std::ofstream(dev.File("ttyUSB0")).put('x');
    std::ofstream(dev.File("ttyUSB1")).put('x');
    std::ofstream(dev.File("ttyS0")).put('x');
    fs::create_symlink("../../ttyUSB0", dev.File("serial/by-id/usb-Maker_Cable_A100-if00-port0"));
    fs::create_symlink("../../ttyUSB1", dev.File("serial/by-id/usb-Maker_Cable_B200-if00-port0"));
    const std::string byId = dev.File("serial/by-id");
    // The two adapters differ only in their link names, and each device maps to its own link.
    EXPECT_EQ(PortDescription(dev.File("ttyUSB0"), byId), byId + "/usb-Maker_Cable_A100-if00-port0");
    EXPECT_EQ(PortDescription(dev.File("ttyUSB1"), byId), byId + "/usb-Maker_Cable_B200-if00-port0");
    // An entry that is a persistent name already, a device without one and
    // a vanished device are shown as they are.
    EXPECT_EQ(PortDescription(byId + "/usb-Maker_Cable_B200-if00-port0", byId), byId + "/usb-Maker_Cable_B200-if00-port0");
    // ttyS0 exists but has no link, and ttyUSB7 was never created; both come back unchanged.
    EXPECT_EQ(PortDescription(dev.File("ttyS0"), byId), dev.File("ttyS0"));
    EXPECT_EQ(PortDescription(dev.File("ttyUSB7"), byId), dev.File("ttyUSB7"));
}

// ---------------------------------------------------------------------------
// The Serial Port command of the running terminal.

namespace {

// Drives the Serial Port button of the running application. COM3 and COM10 are HangUpPty ends,
// which report whether the far side saw a hang-up, and FakeModemScope keeps a history of
// modem-line changes for each port.
class SerialPortCommandTest : public ::testing::Test {
protected:
    // Both ports are linked before the application starts, so the dialog lists both of them.
    void Start(const QStringList& arguments)
    {
        env.Ports().Link(3, com3.SlavePath());
        env.Ports().Link(10, com10.SlavePath());
        run = std::make_unique<velmora::testing::RunningApp>(arguments);
        ASSERT_TRUE(run->started);
    }
    // Clicks "Serial Port" and lets `body` work the dialog.
    void RunDialog(const std::function<void(Dlg*)>& body)
    {
        // The handler is queued before the click so it is waiting when the dialog opens. It
        // captures body by reference; that reference stays valid because RunDialog does not return
        // until the WaitFor below sees the script used up and no modal window left. HelpContext is
        // sampled while the dialog is open.
        script.Then([&](QWidget* w) {
            auto* dialog = qobject_cast<Dlg*>(w);
            ASSERT_NE(dialog, nullptr);
            helpWhileOpen = run->frame->HelpContext;
            body(dialog);
        });
        QTest::mouseClick(Child<QPushButton>(run->view, IDC_SERIAL_PORT), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
    }
    // Checks the row whose Qt::UserRole data equals port. It does nothing if that port is not
    // listed.
    static void Tick(Dlg* dialog, int port)
    {
        QTableWidget* list = dialog->PortList();
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0)->data(Qt::UserRole).toInt() == port)
                list->item(row, 0)->setCheckState(Qt::Checked);
    }
    bool ScreenShows(const QString& text) const { return run->view->CommScreen()->ShownText().contains(text); }

    // modem is declared first, so it is destroyed last, after the application and the ptys that
    // use it.
    FakeModemScope modem;
    velmora::testing::CleanEnvironment env;
    velmora::testing::HangUpPty com3, com10;
    ModalScript script;
    std::unique_ptr<velmora::testing::RunningApp> run;
    int helpWhileOpen = 0;
};

} // namespace

// Changing only the rate on the open port reconfigures it in place: no Closed signal, no hang-up,
// no DTR drop, and bytes pass in both directions across the change.
TEST_F(SerialPortCommandTest, ABaudChangeKeepsThePortOpen)
{
    Start({QStringLiteral("-C3")});
    CPortSession& session = run->view->Session();
    ASSERT_TRUE(session.IsOpen());
    // From here the terminal holds the only descriptor of the line: closing
    // it would hang the far end up.
    com3.ReleaseSlave();
    ASSERT_FALSE(com3.HungUp());
    EXPECT_EQ(com3.Speed(), static_cast<unsigned>(B9600));
    QSignalSpy closed(&session, &CPortSession::Closed);
    // Marks where COM3's modem-line history stood before the dialog, so only later entries are
    // checked for a DTR drop.
    const size_t linesBefore = modem.Platform().Lines(3)->History().size();

    // Bytes both ways just before the change...
    com3.Send("before|");
    run->view->CommScreen()->TypeChar('x');
    RunDialog([](Dlg* dialog) {
        Click(dialog, 4108);  // 19.2K
        Click(dialog, Dlg::IDOK);
    });
    // ...and just after it.
    com3.Send("after");
    run->view->CommScreen()->TypeChar('y');

    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(com3.Speed(), static_cast<unsigned>(B19200));
    EXPECT_FALSE(com3.HungUp());
    // Both typed characters reach the far end in order: 'x' from before the change and 'y' from
    // after it.
    EXPECT_EQ(com3.Receive(2), "xy");
    // Typed characters land on the screen as they are typed, the received
    // ones at the next poll: only the received ones have a fixed order.
    EXPECT_TRUE(WaitFor([&] {
        // Removing x and y from the shown text leaves "before|after" intact, wherever the typed
        // characters landed among the received ones.
        return run->view->CommScreen()->ShownText().remove(QLatin1Char('x')).remove(QLatin1Char('y')).contains(
            QStringLiteral("before|after"));
    }));
    // DTR never dropped: the far end saw no hang-up on the modem lines either.
    const std::vector<std::string> lines = modem.Platform().Lines(3)->History();
    for (size_t i = linesBefore; i < lines.size(); ++i)
        EXPECT_NE(lines[i], "DTR0");
    // The new rate reaches the document record and the window title, whose format is port @
    // rate-parity-data-stop with 19200 shown as 19.2K. The help context was the Serial Port topic
    // while the dialog was open and is back to the main window afterwards.
    EXPECT_EQ(run->app.Document->Record.BaudRate(), 19200);
    EXPECT_EQ(run->frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM3 @ 19.2K-N-8-1)"));
    EXPECT_EQ(helpWhileOpen, HelpContextSerialPort);
    EXPECT_EQ(run->frame->HelpContext, HelpContextMainWindow);
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/ComPort")).toInt(), 3);
}

// Moving to COM10 with even parity must release COM3 completely and open COM10 with the new
// settings, without any message box.
TEST_F(SerialPortCommandTest, AnotherPortClosesTheOldOneAndOpensTheNew)
{
    Start({QStringLiteral("-C3")});
    CPortSession& session = run->view->Session();
    ASSERT_TRUE(session.IsOpen());
    com3.ReleaseSlave();
    com10.ReleaseSlave();
    RunDialog([](Dlg* dialog) {
        Tick(dialog, 10);
        Click(dialog, Dlg::IDC_PARITY_EVEN);
        Click(dialog, Dlg::IDOK);
    });
    // The old port let go: DTR and RTS dropped, the far end hung up.
    EXPECT_TRUE(WaitFor([&] { return com3.HungUp(); }));
    // After the hang-up, COM3's last two line changes are DTR0 and then RTS0, in that order.
    const std::vector<std::string> old = modem.Platform().Lines(3)->History();
    ASSERT_GE(old.size(), 2u);
    EXPECT_EQ(old[old.size() - 2], "DTR0");
    EXPECT_EQ(old.back(), "RTS0");
    // The new one is open with the new settings.
    ASSERT_TRUE(session.IsOpen());
    // The open session now uses port 10 and parity 'E', and bytes from com10 reach the screen.
    EXPECT_EQ(session.Settings().port, 10);
    EXPECT_EQ(session.Settings().parity, 'E');
    com10.Send("from ten");
    EXPECT_TRUE(WaitFor([&] { return ScreenShows(QStringLiteral("from ten")); }));
    EXPECT_FALSE(com10.HungUp());
    EXPECT_EQ(Child<QAbstractButton>(run->view, IDC_SERIAL_PORT_CHECK)->text(), QStringLiteral("Serial port  (COM10)"));
    EXPECT_EQ(run->frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM10 @ 9600-E-8-1)"));
    // script.unexpected names any modal window that had no queued handler. An empty list means no
    // error box appeared.
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(QLatin1Char(',')).toStdString();
}

TEST_F(SerialPortCommandTest, APortGoneBeforeOkIsReportedAndTheSettingsAreKept)
{
    Start({QStringLiteral("-C3")});
    RunDialog([&](Dlg* dialog) {
        Tick(dialog, 10);
        Click(dialog, 4110);  // 57.6K
        // The adapter is unplugged between the listing and OK.
        env.Ports().Unlink(10);
        // This second handler is queued from inside the first, so it is ready for the error box
        // that follows OK. ClickLater defers the OK click until this handler has returned.
        script.Then([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
        ClickLater(dialog->OkButton());
    });
    // Exactly one message is shown: COM10 could not be opened. The session is off-line, yet the
    // record and the title keep COM10 at 57600.
    ASSERT_EQ(script.texts.size(), 1);
    EXPECT_TRUE(script.texts[0].startsWith(
        QStringLiteral("Unable to open serial port COM10.\nThis port is not installed or is already in use.     ")))
        << script.texts[0].toStdString();
    EXPECT_FALSE(run->view->Session().IsOpen());
    EXPECT_EQ(Child<QGroupBox>(run->view, IDC_COMM_GROUP)->title(), CLorvexView::OfflineGroupText);
    // A failed open does not undo the choice. The record keeps port 10 and the new rate, so the
    // same dialog can be tried again.
    EXPECT_EQ(run->app.Document->Record.PortNumber(), 10);
    EXPECT_EQ(run->app.Document->Record.BaudRate(), 57600);
    EXPECT_EQ(run->frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM10 @ 57.6K-N-8-1)"));
}

TEST_F(SerialPortCommandTest, OkOnAClosedPortOpensItAndCancelChangesNothing)
{
    Start({QStringLiteral("-C3")});
    run->view->Session().Close(CloseReason::User);
    const CConfigRecord before = run->app.Document->Record;
    RunDialog([](Dlg* dialog) {
        Click(dialog, 4101);
        Click(dialog, Dlg::IDCANCEL);
    });
    // Cancel after clicking a rate leaves the record equal to the copy taken before, and the
    // closed session stays closed.
    EXPECT_TRUE(run->app.Document->Record == before);
    EXPECT_FALSE(run->view->Session().IsOpen());
    EXPECT_EQ(run->frame->HelpContext, HelpContextMainWindow);

    // OK with nothing changed reopens the session on COM3 from the stored settings.
    RunDialog([](Dlg* dialog) { Click(dialog, Dlg::IDOK); });
    EXPECT_TRUE(run->view->Session().IsOpen());
    EXPECT_EQ(run->view->Session().Settings().port, 3);
}

// ---------------------------------------------------------------------------
// The Setup dialog on its own copy of a configuration.

namespace {

// Works on the dialog alone, without a running application. document loads the default
// configuration, and record is the copy each dialog is built over.
class SetupDialogTest : public ::testing::Test {
protected:
    // document is constructed from options, which works because members are initialised in
    // declaration order: env, options, document, then record.
    SetupDialogTest() : document(options)
    {
        document.LoadDefaultConfiguration();
        record = document.Record;
    }
    // A dialog over `record`, shown and set up.
    std::unique_ptr<CSetup_Dlg> Open(bool customer = false)
    {
        auto dialog = std::make_unique<CSetup_Dlg>(record, customer);
        dialog->OnInitDialog();
        dialog->show();
        dialog->activateWindow();
        // If the window does not become active within 1000 ms, the focus is set directly, so the
        // focus-driven checks still have a focused dialog.
        if (!QTest::qWaitForWindowActive(dialog.get(), 1000))
            dialog->setFocus();
        return dialog;
    }
    static QLineEdit* Box(CSetup_Dlg* dialog, int id) { return Child<QLineEdit>(dialog, id); }
    // Types `text` into box `id` replacing its contents, then moves the
    // focus on to box `next`.
    static void Type(CSetup_Dlg* dialog, int id, const QString& text, int next)
    {
        // selectAll followed by keyClicks replaces the box's contents. The tests read the record
        // only after the focus has moved to next, which is when the edit is applied.
        QLineEdit* box = Box(dialog, id);
        box->setFocus();
        ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
        box->selectAll();
        QTest::keyClicks(box, text);
        Box(dialog, next)->setFocus();
        ASSERT_TRUE(WaitFor([&] { return Box(dialog, next)->hasFocus(); }));
    }
    QString GroupTitle(CSetup_Dlg* dialog) const { return Child<QGroupBox>(dialog, CSetup_Dlg::IDC_COMMANDS_GROUP)->title(); }

    velmora::testing::CleanEnvironment env;
    StartupOptions options;
    CLorvexDoc document;
    CConfigRecord record;
};

} // namespace

TEST_F(SetupDialogTest, SetZeroShowsReadOnlyPresetsAndEditableFreeButtons)
{
    record.SetCurrentSet(0);
    auto dialog = Open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("327"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Parameter Setup"));
    EXPECT_TRUE(IsChecked(dialog.get(), 2051));
    EXPECT_EQ(Child<QRadioButton>(dialog.get(), 2051)->text(), QStringLiteral("Meterra SM"));
    EXPECT_EQ(GroupTitle(dialog.get()), QStringLiteral("Meterra SM: "));
    const QStringList labels{QStringLiteral("Copyright"), QStringLiteral("Help"), QStringLiteral("Read Gage"),
                             QStringLiteral("Begin Cont Rd"), QStringLiteral("Stop Cont Rd")};
    for (int b = 0; b < 12; ++b) {
        QLineEdit* label = Box(dialog.get(), 5001 + b);
        QLineEdit* command = Box(dialog.get(), 6001 + b);
        // On set 0, boxes 0 to 4 hold preset labels and commands and are read-only, while 5 to 11
        // are empty and editable. Every label allows 19 characters and every command 60.
        EXPECT_EQ(label->isReadOnly(), b < 5) << b;
        EXPECT_EQ(command->isReadOnly(), b < 5) << b;
        EXPECT_EQ(label->text(), b < 5 ? labels[b] : QString()) << b;
        EXPECT_EQ(label->maxLength(), 19);
        EXPECT_EQ(command->maxLength(), 60);
    }
    // The third preset button, labelled "Read Gage", sends "R".
    EXPECT_EQ(Box(dialog.get(), 6003)->text(), QStringLiteral("R"));
    // The reserved sets cannot be chosen; the others and the user sets can.
    for (int id = 2051; id <= 2065; ++id) {
        // Five ids in the range 2051 to 2065 are reserved and disabled; every other set button,
        // including the user sets, is enabled.
        const bool reserved = id == 2054 || id == 2055 || id == 2058 || id == 2059 || id == 2060;
        EXPECT_EQ(Child<QRadioButton>(dialog.get(), id)->isEnabled(), !reserved) << id;
    }
    // Boxes 7001 to 7005 hold the user set names and allow 25 characters each.
    for (int id = 7001; id <= 7005; ++id)
        EXPECT_EQ(Box(dialog.get(), id)->maxLength(), 25);
    EXPECT_EQ(Box(dialog.get(), 7003)->text(), QStringLiteral("User Commands #3"));
    // The default record opens with the screen font on button 4010 and the printer font on 1038.
    EXPECT_TRUE(IsChecked(dialog.get(), 4010));
    EXPECT_TRUE(IsChecked(dialog.get(), 1038));
}

TEST_F(SetupDialogTest, LabelsAreTrimmedAndCommandsStoredAsTyped)
{
    record.SetCurrentSet(0);
    auto dialog = Open();
    // "   Reset  " is trimmed to "Reset" both in the box and in the record, at set 0, index 5.
    Type(dialog.get(), 5006, QStringLiteral("   Reset  "), 6006);
    EXPECT_EQ(Box(dialog.get(), 5006)->text(), QStringLiteral("Reset"));
    EXPECT_EQ(dialog->Record.ButtonLabel(0, 5), QStringLiteral("Reset"));
    // The command " W\x0d " is stored with its spaces and escape text as typed.
    Type(dialog.get(), 6006, QStringLiteral(" W\\x0d "), 5007);
    EXPECT_EQ(dialog->Record.ButtonCommand(0, 5), QStringLiteral(" W\\x0d "));
    // Enter in a box closes the dialog with what the box holds.
    QLineEdit* label = Box(dialog.get(), 5007);
    // The focus was left on box 5007 by the previous Type call, so these keys go there. Return
    // accepts the dialog, and the label is trimmed on the way.
    QTest::keyClicks(label, QStringLiteral("  Last "));
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Record.ButtonLabel(0, 6), QStringLiteral("Last"));
    // The copy, not the original, took the edits.
    EXPECT_EQ(record.ButtonLabel(0, 5), QString());
}

TEST_F(SetupDialogTest, ABlankUserSetNameBringsTheOldNameBack)
{
    record.SetCurrentSet(0);
    auto dialog = Open();
    // The focus in a name box chooses its set.
    Type(dialog.get(), 7002, QStringLiteral("    "), 5001);
    // Moving the focus into box 7002 chose set 11, via radio 2062. The blank name reverts to "User
    // Commands #2" in the box, the record and the group title.
    EXPECT_TRUE(IsChecked(dialog.get(), 2062));
    EXPECT_EQ(dialog->Record.CurrentSet(), 11);
    EXPECT_EQ(Box(dialog.get(), 7002)->text(), QStringLiteral("User Commands #2"));
    EXPECT_EQ(dialog->Record.CommandSetName(11), QStringLiteral("User Commands #2"));
    EXPECT_EQ(GroupTitle(dialog.get()), QStringLiteral("User Commands #2: "));

    // A non-blank name is trimmed and also renames the group title.
    Type(dialog.get(), 7002, QStringLiteral("  Lab bench  "), 5001);
    EXPECT_EQ(Box(dialog.get(), 7002)->text(), QStringLiteral("Lab bench"));
    EXPECT_EQ(dialog->Record.CommandSetName(11), QStringLiteral("Lab bench"));
    EXPECT_EQ(GroupTitle(dialog.get()), QStringLiteral("Lab bench: "));
    // A user set's buttons are all editable.
    for (int b = 0; b < 12; ++b)
        EXPECT_FALSE(Box(dialog.get(), 5001 + b)->isReadOnly()) << b;
}

// Set 10 is filled with labels and commands, and set 0 gets one user button at index 5. Clear asks
// first: No keeps everything, Yes empties all 12 buttons of a user set but only indexes 5 to 11 on
// set 0.
TEST_F(SetupDialogTest, ClearEmptiesOnlyTheFreeButtonsAfterAsking)
{
    for (int b = 0; b < 12; ++b) {
        record.SetButtonLabel(10, b, QStringLiteral("L%1").arg(b));
        record.SetButtonCommand(10, b, QStringLiteral("C%1").arg(b));
    }
    record.SetButtonLabel(0, 5, QStringLiteral("Mine"));
    record.SetButtonCommand(0, 5, QStringLiteral("M"));
    record.SetCurrentSet(10);
    auto dialog = Open();
    ModalScript script;
    // Starts as NoButton, so the check below fails if the handler never ran.
    QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
    // No keeps everything; No is the default.
    script.Then([&](QWidget* w) {
        // Records the default button and checks the question icon before answering No.
        auto* box = qobject_cast<QMessageBox*>(w);
        defaultAnswer = box->standardButton(box->defaultButton());
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        box->button(QMessageBox::No)->click();
    });
    Click(dialog.get(), CSetup_Dlg::IDC_CLEAR);
    EXPECT_EQ(defaultAnswer, QMessageBox::No);
    EXPECT_EQ(dialog->Record.ButtonLabel(10, 0), QStringLiteral("L0"));

    script.Then([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    Click(dialog.get(), CSetup_Dlg::IDC_CLEAR);
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(dialog->Record.ButtonLabel(10, b), QString()) << b;
        EXPECT_EQ(dialog->Record.ButtonCommand(10, b), QString()) << b;
        EXPECT_EQ(Box(dialog.get(), 5001 + b)->text(), QString()) << b;
    }

    // On set 0 only buttons 6 to 12 are cleared.
    Click(dialog.get(), 2051);
    script.Then([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    Click(dialog.get(), CSetup_Dlg::IDC_CLEAR);
    EXPECT_EQ(dialog->Record.ButtonLabel(0, 0), QStringLiteral("Copyright"));
    EXPECT_EQ(dialog->Record.ButtonCommand(0, 4), QStringLiteral("S"));
    EXPECT_EQ(Box(dialog.get(), 5005)->text(), QStringLiteral("Stop Cont Rd"));
    EXPECT_EQ(dialog->Record.ButtonLabel(0, 5), QString());
    EXPECT_EQ(dialog->Record.ButtonCommand(0, 5), QString());
    // Each question names the set that is current at the time: twice User Commands #1 for set 10,
    // then Meterra SM for set 0.
    EXPECT_EQ(script.texts,
              (QStringList{
                  QStringLiteral("Do you really want to clear all of the user defined button labels & commands for User Commands #1?     "),
                  QStringLiteral("Do you really want to clear all of the user defined button labels & commands for User Commands #1?     "),
                  QStringLiteral("Do you really want to clear all of the user defined button labels & commands for Meterra SM?     ")}));
}

TEST_F(SetupDialogTest, FontSizesOutOfRangeOpenAsTheDefaults)
{
    record.SetScreenFontCode(20);
    record.SetPrinterFontSize(3);
    auto dialog = Open();
    // Screen font code 20 and printer size 3 are not offered, so the dialog opens with the default
    // buttons checked, and OK stores 10 and 9.
    EXPECT_TRUE(IsChecked(dialog.get(), 4010));
    EXPECT_EQ(Child<QRadioButton>(dialog.get(), 4010)->text(), QStringLiteral("10 Pt (default)"));
    EXPECT_TRUE(IsChecked(dialog.get(), 1038));
    EXPECT_EQ(Child<QRadioButton>(dialog.get(), 1038)->text(), QStringLiteral("9 Pt (default)"));
    Click(dialog.get(), CSetup_Dlg::IDOK);
    EXPECT_EQ(dialog->Record.ScreenFontCode(), 10);
    EXPECT_EQ(dialog->Record.PrinterFontSize(), 9);

    // The first dialog edited only its own copy, so record still holds 20 and 3 here. Choosing
    // buttons stores 15 and 12.
    auto other = Open();
    Click(other.get(), 4015);  // 60 points
    Click(other.get(), 1041);  // 12 points
    Click(other.get(), CSetup_Dlg::IDOK);
    EXPECT_EQ(other->Record.ScreenFontCode(), 15);
    EXPECT_EQ(other->Record.PrinterFontSize(), 12);
}

TEST_F(SetupDialogTest, ACustomerSetAllowsOnlyItselfAndTheUserSetsAndNoEdits)
{
    // CustomerSetCode is set before reloading, so the defaults are built for that customer. Set 9
    // then opens as radio 2060.
    options.CustomerSetCode = 1;
    document.LoadDefaultConfiguration();
    record = document.Record;
    record.SetCurrentSet(9);
    auto dialog = Open(true);
    EXPECT_TRUE(IsChecked(dialog.get(), 2060));
    EXPECT_EQ(Child<QRadioButton>(dialog.get(), 2060)->text(), QStringLiteral("RS-232 Remote with ATZB"));
    for (int id = 2051; id <= 2065; ++id)
        EXPECT_EQ(Child<QRadioButton>(dialog.get(), id)->isEnabled(), id >= 2060) << id;
    // In customer mode only 2060 and the user sets 2061 to 2065 are enabled. The name boxes stay
    // editable, while every button box is read-only, even after switching to user set 12 via 2063.
    for (int id = 7001; id <= 7005; ++id) {
        EXPECT_TRUE(Box(dialog.get(), id)->isEnabled());
        EXPECT_FALSE(Box(dialog.get(), id)->isReadOnly());
    }
    // Reports whether every label box and command box of all 12 buttons is read-only.
    auto allReadOnly = [&] {
        for (int b = 0; b < 12; ++b)
            if (!Box(dialog.get(), 5001 + b)->isReadOnly() || !Box(dialog.get(), 6001 + b)->isReadOnly())
                return false;
        return true;
    };
    EXPECT_TRUE(allReadOnly());
    Click(dialog.get(), 2063);
    EXPECT_EQ(dialog->Record.CurrentSet(), 12);
    EXPECT_TRUE(allReadOnly());
}

// ---------------------------------------------------------------------------
// The Setup command of the running terminal.

namespace {

class SetupCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{});
        ASSERT_TRUE(run->started);
    }
    void RunDialog(const std::function<void(CSetup_Dlg*)>& body)
    {
        script.Then([&](QWidget* w) {
            auto* dialog = qobject_cast<CSetup_Dlg*>(w);
            ASSERT_NE(dialog, nullptr);
            helpWhileOpen = run->frame->HelpContext;
            body(dialog);
        });
        QTest::mouseClick(Child<QPushButton>(run->view, IDC_SETUP), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
    }
    velmora::testing::CleanEnvironment env;
    ModalScript script;
    std::unique_ptr<velmora::testing::RunningApp> run;
    int helpWhileOpen = 0;
};

} // namespace

TEST_F(SetupCommandTest, CancelLeavesTheConfigurationAndOkAppliesIt)
{
    const CConfigRecord before = run->app.Document->Record;
    RunDialog([](CSetup_Dlg* dialog) {
        Child<QLineEdit>(dialog, 5001)->setText(QStringLiteral("Changed"));
        Click(dialog, 2052);
        Click(dialog, 4012);
        Click(dialog, CSetup_Dlg::IDCANCEL);
    });
    // Cancel after editing a label, a set and a font leaves the document's record equal to the
    // copy taken before. The help context was the Setup topic while the dialog was open.
    EXPECT_TRUE(run->app.Document->Record == before);
    EXPECT_EQ(helpWhileOpen, HelpContextSetup);
    EXPECT_EQ(run->frame->HelpContext, HelpContextMainWindow);

    // OK applies the set and the font to the document: set 1 and font code 12.
    RunDialog([](CSetup_Dlg* dialog) {
        Click(dialog, 2052);  // Meterra Pro Interface
        Click(dialog, 4012);  // 12 points
        Click(dialog, CSetup_Dlg::IDOK);
    });
    const CConfigRecord& record = run->app.Document->Record;
    // The record change reaches the view: the group title, the button labels (index 9 is undefined
    // in this set) and the communications screen font.
    EXPECT_EQ(record.CurrentSet(), 1);
    EXPECT_EQ(record.ScreenFontCode(), 12);
    EXPECT_EQ(Child<QGroupBox>(run->view, IDC_USER_CMD_GROUP)->title(), QStringLiteral("Meterra Pro Interface: "));
    EXPECT_EQ(Child<QPushButton>(run->view, IDC_USER_CMD_FIRST + 8)->text(), QStringLiteral("Gages"));
    EXPECT_EQ(Child<QPushButton>(run->view, IDC_USER_CMD_FIRST + 9)->text(), QStringLiteral("Undefined"));
    // The comparison is exact at 12.0 points, so the font code maps straight to the point size.
    EXPECT_DOUBLE_EQ(run->view->CommScreen()->font().pointSizeF(), 12.0);
    // The poll runs again.
    EXPECT_TRUE(run->view->Session().IsPolling() || !run->view->Session().IsOpen());
}

// ---------------------------------------------------------------------------
// F1 and Help in both dialogs.

namespace {

// Returns the context of the help window when it exists and is visible, and 0 otherwise.
int ShownHelp()
{
    ui::HelpWindow* window = ui::HelpWindow::Current();
    return window && window->isVisible() ? window->Context() : 0;
}

// Waits until no help window is visible. The WaitFor result is ignored, so a slow close is not an
// error here.
void CloseHelp()
{
    if (ui::HelpWindow* window = ui::HelpWindow::Current())
        window->close();
    WaitFor([] { return ui::HelpWindow::Current() == nullptr || !ui::HelpWindow::Current()->isVisible(); });
}

} // namespace

TEST(DialogHelp, F1InEachDialogShowsItsTopic)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    ASSERT_TRUE(run.started);
    // A help window left from start-up is closed first, so it cannot count as shown.
    CloseHelp();
    struct Case {
        int button;
        int context;
    };
    // For each dialog, F1 is pressed, the shown topic is recorded, help is closed and the dialog
    // rejected. After it closes, the frame's help context must be back to the main window.
    for (const Case c : {Case{IDC_SERIAL_PORT, HelpContextSerialPort}, Case{IDC_SETUP, HelpContextSetup}}) {
        int shown = 0;
        ModalScript script;
        script.Then([&](QWidget* dialog) {
            // F1 goes to the focused widget when there is one, and to the dialog otherwise.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_F1);
            // Gives the help window up to 2000 ms to appear.
            WaitFor([] { return ShownHelp() != 0; }, 2000);
            shown = ShownHelp();
            CloseHelp();
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(Child<QPushButton>(run.view, c.button), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(shown, c.context) << c.button;
        EXPECT_EQ(run.frame->HelpContext, HelpContextMainWindow);
    }

    // The Setup dialog's Help button shows the same topic.
    int shown = 0;
    // Pressing the Help button of the Setup dialog, rather than F1, must show the same Setup
    // topic.
    ModalScript script;
    script.Then([&](QWidget* dialog) {
        // Click asserts that the Help button exists before clicking it.
        Click(dialog, CSetup_Dlg::IDC_HELP);
        WaitFor([] { return ShownHelp() != 0; }, 2000);
        shown = ShownHelp();
        CloseHelp();
        static_cast<QDialog*>(dialog)->reject();
    });
    QTest::mouseClick(Child<QPushButton>(run.view, IDC_SETUP), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(shown, HelpContextSetup);
}
