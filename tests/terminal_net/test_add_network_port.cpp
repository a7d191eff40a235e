// The Serial Port dialog's "Add Network Port…" button: the number and the
// address are checked in the small dialog it opens (a refusal keeps it
// open with the reason), an accepted port is entered in the port map and
// listed ticked, with its address as the description.
#include "tests/terminal_ui/DialogTestSupport.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/ui/CAddNetworkPortDlg.h"
#include "terminal/ui/CSerial_Port_Dlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

using namespace velmora::lorvex;
using velmora::testing::Child;
using velmora::testing::ModalScript;

namespace {

// Collects the text of one column, row by row, in list order; every row must have an item in that
// column, since it is dereferenced without a check.
QStringList Column(QTableWidget* list, int column)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->item(row, column)->text();
    return out;
}

// Returns the port numbers, stored as Qt::UserRole data on the first-column item, of the rows
// whose first column is checked, in list order.
std::vector<int> TickedPorts(QTableWidget* list)
{
    std::vector<int> out;
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 0)->checkState() == Qt::Checked)
            out.push_back(list->item(row, 0)->data(Qt::UserRole).toInt());
    return out;
}

// Reads the "com<n>" link in the port map folder; for n = 12 that is folder/com12. On any error
// the error_code overload gives an empty path, so "" means no entry.
std::string Target(const std::string& folder, int n)
{
    std::error_code ec;
    return std::filesystem::read_symlink(std::filesystem::path(folder) / ("com" + std::to_string(n)), ec).string();
}

// Before each test COM3 is linked to a pseudo-terminal, so that number counts as taken. The
// organization and application names are set because QSettings uses them for its default location.
class AddNetworkPortTest : public ::testing::Test {
protected:
    AddNetworkPortTest()
    {
        env.Ports().Link(3, com3.SlavePath());
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Systems"));
        QCoreApplication::setApplicationName(QStringLiteral("Lorvex"));
    }
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com3;
};

TEST_F(AddNetworkPortTest, CheckedEnteredListedAndTicked)
{
    CSerial_Port_Dlg dialog;
    dialog.PortNumber = 3;
    dialog.BaudRate = 19200;
    // Fills the port list from the map; the dialog is shown only after this.
    dialog.OnInitDialog();
    dialog.show();
    auto* add = Child<QPushButton>(&dialog, CSerial_Port_Dlg::IDC_ADD_NETWORK_PORT);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add Network Port\u2026"));

    QString suggested;
    QStringList refusals;
    bool stayedOpen = true;
    ModalScript script;
    // Runs once, on the modal Add Network Port dialog, while its own event loop is running. A
    // failed ASSERT here only leaves this lambda.
    script.Then([&](QWidget* w) {
        auto* sub = qobject_cast<CAddNetworkPortDlg*>(w);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle(), QStringLiteral("Add Network Port"));
        suggested = sub->PortName()->text();
        // Each entry is refused by a different check: a number already in the map, a number above
        // 200, an address with no port, and a scheme other than rfc2217 or tcp.
        const std::pair<const char*, const char*> tries[] = {
            { "COM3", "rfc2217://bench-pi:2217" },  // taken by the local port
            { "COM201", "rfc2217://bench-pi:2217" },
            { "COM12", "rfc2217://bench-pi" },
            { "COM12", "http://bench-pi:80" },
        };
        for (const auto& [name, url] : tries) {
            sub->PortName()->setText(QString::fromLatin1(name));
            sub->Address()->setText(QString::fromLatin1(url));
            // After a refused OK, the reason is read from the message label and the dialog must
            // still be visible.
            QTest::mouseClick(sub->OkButton(), Qt::LeftButton);
            refusals << sub->Message()->text();
            stayedOpen = stayedOpen && sub->isVisible();
        }
        // A lowercase name and an address with blanks around it are accepted. The map entry
        // checked below holds the address without the blanks, and the list shows COM12.
        sub->PortName()->setText(QStringLiteral("com12"));
        sub->Address()->setText(QStringLiteral(" rfc2217://bench-pi:2217 "));
        QTest::mouseClick(sub->OkButton(), Qt::LeftButton);
    });
    // The click opens the sub-dialog modally. The wait ends only after the script has run and no
    // modal widget is left.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(velmora::testing::WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(QLatin1Char(',')).toStdString();

    // With only COM3 taken, COM1 is the lowest free number.
    EXPECT_EQ(suggested, QStringLiteral("COM1")) << "the lowest free number is offered";
    EXPECT_EQ(refusals, (QStringList {
        QStringLiteral("COM3 is taken already (%1).").arg(QString::fromStdString(com3.SlavePath())),
        QStringLiteral("Not a port name: \"COM201\" (COM1 to COM200)."),
        QStringLiteral("Not a complete network port address: \"rfc2217://bench-pi\" (a host, then a port from 1 to 65535)."),
        QStringLiteral("Not a network port address: \"http://bench-pi:80\" (rfc2217://HOST:PORT or tcp://HOST:PORT)."),
    }));
    EXPECT_TRUE(stayedOpen) << "a refused entry keeps the dialog open";

    // The new entry holds the trimmed address; COM3's link is left as it was.
    EXPECT_EQ(Target(env.Ports().MapFolder(), 12), "rfc2217://bench-pi:2217");
    EXPECT_EQ(Target(env.Ports().MapFolder(), 3), com3.SlavePath());
    QTableWidget* list = dialog.PortList();
    EXPECT_EQ(Column(list, 0), (QStringList { QStringLiteral("COM3"), QStringLiteral("COM12") }));
    EXPECT_EQ(Column(list, 1).last(), QStringLiteral("rfc2217://bench-pi:2217"));
    // Only the added port is ticked, not the one the dialog opened with.
    EXPECT_EQ(TickedPorts(list), std::vector<int> { 12 });
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting makes the added port the chosen one.
    EXPECT_EQ(dialog.PortNumber, 12);
    EXPECT_EQ(dialog.BaudRate, 19200) << "the settings chosen before stay";
}

TEST_F(AddNetworkPortTest, CancelEntersNothing)
{
    CSerial_Port_Dlg dialog;
    dialog.PortNumber = 3;
    dialog.OnInitDialog();
    dialog.show();
    ModalScript script;
    script.Then([&](QWidget* w) {
        auto* sub = qobject_cast<CAddNetworkPortDlg*>(w);
        ASSERT_NE(sub, nullptr);
        sub->Address()->setText(QStringLiteral("tcp://bench-pi:4001"));
        // Cancel is pressed after an address has been typed in.
        QTest::mouseClick(Child<QPushButton>(sub, CAddNetworkPortDlg::IDCANCEL), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(&dialog, CSerial_Port_Dlg::IDC_ADD_NETWORK_PORT), Qt::LeftButton);
    ASSERT_TRUE(velmora::testing::WaitFor([&] { return script.Remaining() == 0 && !QApplication::activeModalWidget(); }));
    // No com1 link exists, so the suggested COM1 was not entered.
    EXPECT_EQ(Target(env.Ports().MapFolder(), 1), "");
    EXPECT_EQ(Column(dialog.PortList(), 0), QStringList { QStringLiteral("COM3") });
    EXPECT_EQ(TickedPorts(dialog.PortList()), std::vector<int> { 3 });
}

} // namespace
