// The input serial port parameters dialog on its own: how it shows the five
// values it is given, the fallbacks, what OK gives back, and its placement.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CInput_SP_Param_Dlg.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using velmora::testing::ClickButton;

namespace {

// The five byte-sized members the dialog is given and gives back. Parity holds a letter ('N', 'E',
// 'O'), and a nonzero autoBaud counts as detection on.
struct Values {
    uint8_t baud, parity, dataBits, stopBits, autoBaud;
};

// Opens the dialog with `in`, runs `act` on it while it shows, then OK
// (or Cancel) as `ok` says; returns the five members afterwards.
Values RunDialog(const Values& in, const std::function<void(CInput_SP_Param_Dlg&)>& act, bool ok = true)
{
    CInput_SP_Param_Dlg dialog;
    dialog.BaudCode = in.baud;
    dialog.Parity = in.parity;
    dialog.DataBits = in.dataBits;
    dialog.StopBits = in.stopBits;
    dialog.AutoBaud = in.autoBaud;
    // A zero-delay single shot runs only once exec() has started its event loop, so the callback
    // sees the dialog shown and filled in. Passing the dialog as context drops the call if the
    // dialog is gone first.
    QTimer::singleShot(0, &dialog, [&] {
        act(dialog);
        // Clicking OK or Cancel is what ends exec(). Without it the test would wait for a person.
        dialog.Button(ok ? IDOK : IDCANCEL)->click();
    });
    dialog.exec();
    // The members are read after exec() returns, so they hold whatever the dialog wrote back on
    // closing.
    return {dialog.BaudCode, dialog.Parity, dialog.DataBits, dialog.StopBits, dialog.AutoBaud};
}

// Maps the checked baud radio button to its code, 1 to 11, with code n at IDC_BAUD_FIRST + n - 1.
// It returns 0 when none is checked. For example, a checked IDC_BAUD_FIRST + 3 gives code 4, whose
// caption is "2400".
int CheckedBaudCode(CInput_SP_Param_Dlg& dialog)
{
    for (int code = 1; code <= 11; ++code) {
        if (dialog.Button(IDC_BAUD_FIRST + code - 1)->isChecked())
            return code;
    }
    return 0;
}

} // namespace

TEST(InputPortDialog, ShowsTheValuesWithItsFallbacksAndGivesThemBackOnOk)
{
    // The shown fields are what the widgets display, and out is what OK gives back. The two differ
    // where the dialog applies a fallback.
    struct Case {
        const char* what;
        Values in;
        int shownBaud;
        int shownParity;
        int shownData;
        int shownStop;
        bool yes;
        Values out;
    };
    // Baud codes 0 and 12 both fall back to code 4 (2400). Parity 'M' shows and returns 'N'. Data
    // bits 5 and stop bits 15 fall back to 8 and 1. An autoBaud of 7 is treated as on and returned
    // as 1.
    const Case cases[] = {
        {"plain", {6, 'N', 8, 1, 0}, 6, IDC_PARITY_NONE, IDC_DATA_BITS_8, IDC_STOP_BITS_1, false, {6, 'N', 8, 1, 0}},
        {"baud code 0 shows 2400", {0, 'N', 8, 1, 0}, 4, IDC_PARITY_NONE, IDC_DATA_BITS_8, IDC_STOP_BITS_1, false, {4, 'N', 8, 1, 0}},
        {"baud code 12 shows 2400", {12, 'E', 7, 2, 0}, 4, IDC_PARITY_EVEN, IDC_DATA_BITS_7, IDC_STOP_BITS_2, false, {4, 'E', 7, 2, 0}},
        {"parity M shows None", {11, 'M', 8, 1, 0}, 11, IDC_PARITY_NONE, IDC_DATA_BITS_8, IDC_STOP_BITS_1, false, {11, 'N', 8, 1, 0}},
        {"odd, odd sizes", {1, 'O', 5, 15, 0}, 1, IDC_PARITY_ODD, IDC_DATA_BITS_8, IDC_STOP_BITS_1, false, {1, 'O', 8, 1, 0}},
        {"auto-detect 7 counts as on", {9, 'E', 7, 1, 7}, 9, IDC_PARITY_EVEN, IDC_DATA_BITS_7, IDC_STOP_BITS_1, true, {9, 'E', 7, 1, 1}},
    };
    for (const Case& c : cases) {
        bool manualEnabled = true;
        bool yes = false;
        int baud = 0;
        bool parity = false, data = false, stop = false;
        const Values out = RunDialog(c.in, [&](CInput_SP_Param_Dlg& d) {
            yes = d.Button(IDC_AUTO_YES)->isChecked();
            manualEnabled = d.Button(IDC_BAUD_FIRST)->isEnabled() && d.Button(IDC_PARITY_EVEN)->isEnabled() &&
                            d.Button(IDC_DATA_BITS_7)->isEnabled() && d.Button(IDC_STOP_BITS_2)->isEnabled();
            baud = CheckedBaudCode(d);
            // Only the button expected for each group is checked for being checked. The other
            // buttons in the group are not scanned.
            parity = d.Button(c.shownParity)->isChecked();
            data = d.Button(c.shownData)->isChecked();
            stop = d.Button(c.shownStop)->isChecked();
        });
        EXPECT_EQ(yes, c.yes) << c.what;
        EXPECT_EQ(manualEnabled, !c.yes) << c.what;
        EXPECT_EQ(baud, c.shownBaud) << c.what;
        // Parity, data bits and stop bits must all show the expected button at once.
        EXPECT_TRUE(parity && data && stop) << c.what;
        EXPECT_EQ(out.baud, c.out.baud) << c.what;
        EXPECT_EQ(out.parity, c.out.parity) << c.what;
        EXPECT_EQ(out.dataBits, c.out.dataBits) << c.what;
        EXPECT_EQ(out.stopBits, c.out.stopBits) << c.what;
        EXPECT_EQ(out.autoBaud, c.out.autoBaud) << c.what;
    }
}

// Starts with detection on, so the manual settings open greyed. Clicking No and then OK must keep
// them as given and return autoBaud 0.
TEST(InputPortDialog, NoThenOkKeepsTheGreyedValuesAndTurnsDetectionOff)
{
    bool greyedButShown = false;
    bool enabledAfterNo = false;
    const Values out = RunDialog({8, 'O', 7, 2, 1}, [&](CInput_SP_Param_Dlg& d) {
        // Baud code 8 is button index 7, because codes count from 1. It must be disabled yet still
        // checked.
        greyedButShown = !d.Button(IDC_BAUD_FIRST + 7)->isEnabled() && d.Button(IDC_BAUD_FIRST + 7)->isChecked() &&
                         d.Button(IDC_PARITY_ODD)->isChecked() && d.Button(IDC_DATA_BITS_7)->isChecked() &&
                         d.Button(IDC_STOP_BITS_2)->isChecked();
        // Answering No must re-enable the manual groups at once, before OK.
        ClickButton(d.Button(IDC_AUTO_NO));
        enabledAfterNo = d.Button(IDC_BAUD_FIRST)->isEnabled() && d.Button(IDC_STOP_BITS_1)->isEnabled();
    });
    EXPECT_TRUE(greyedButShown);
    EXPECT_TRUE(enabledAfterNo);
    EXPECT_EQ(out.autoBaud, 0);
    EXPECT_EQ(out.baud, 8);
    EXPECT_EQ(out.parity, 'O');
    EXPECT_EQ(out.dataBits, 7);
    EXPECT_EQ(out.stopBits, 2);
}

// Picks code 3 and then turns detection on. OK still reads the greyed selection, so baud comes
// back as 3 with autoBaud 1.
TEST(InputPortDialog, YesGreysTheManualSettingsAndOkReadsThemAnyway)
{
    bool greyed = false;
    const Values out = RunDialog({6, 'N', 8, 1, 0}, [&](CInput_SP_Param_Dlg& d) {
        ClickButton(d.Button(IDC_BAUD_FIRST + 2));
        ClickButton(d.Button(IDC_AUTO_YES));
        greyed = !d.Button(IDC_BAUD_FIRST)->isEnabled() && !d.Button(IDC_PARITY_NONE)->isEnabled();
    });
    EXPECT_TRUE(greyed);
    EXPECT_EQ(out.autoBaud, 1);
    EXPECT_EQ(out.baud, 3);
}

TEST(InputPortDialog, CaptionTextsAndPlacement)
{
    CInput_SP_Param_Dlg dialog;
    QString caption;
    QStringList bauds;
    QPoint position;
    QRect screen;
    QSize size;
    // Values are read inside the running event loop, where the dialog is shown and has its
    // geometry. reject() then ends exec().
    QTimer::singleShot(0, &dialog, [&] {
        caption = dialog.windowTitle();
        for (int id = IDC_BAUD_FIRST; id <= IDC_BAUD_LAST; ++id)
            bauds << dialog.Button(id)->text();
        position = dialog.frameGeometry().topLeft();
        size = dialog.frameGeometry().size();
        screen = dialog.screen()->geometry();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(caption, QStringLiteral("Input Serial Port Parameters"));
    // Eleven buttons from IDC_BAUD_FIRST to IDC_BAUD_LAST in code order: code 4 is "2400", code 6
    // is "9600" and code 11 is "115.2K".
    EXPECT_EQ(bauds, (QStringList{"300", "600", "1200", "2400", "4800", "9600", "14.4K", "19.2K", "38.4K", "57.6K", "115.2K"}));
    // Takes the first QGroupBox found under the dialog. The assertion stops the test before a null
    // dereference.
    const auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    // The double ampersand shows as one.
    EXPECT_EQ(group->title(), QStringLiteral("Automatically detect the baud rate && communication parameters:"));
    // Centred across the screen with integer division. For example, a 1920-wide screen at x 0 and
    // a 400-wide frame give x = 760.
    EXPECT_EQ(position.x(), screen.x() + (screen.width() - size.width()) / 2);
    // Placed a quarter of the spare height down. For example, a 1080-high screen and a 300-high
    // frame give y = 0 + 780 / 4 = 195.
    EXPECT_EQ(position.y(), screen.y() + (screen.height() - size.height()) / 4);
}
