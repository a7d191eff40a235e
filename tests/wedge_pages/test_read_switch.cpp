/*
 * Drives the read-switch page through real widget events and checks both what its controls show
 * and what ends up in the parameter block. Each test seeds the block, calls Start to build and
 * show the page, then clicks, types or picks list entries and compares the widgets with the block.
 * Block edits made after Start reach the widgets only through host.ReloadAllPages. The cases cover
 * the action lists in normal and continuous mode, which controls are enabled, clamping of the
 * repeat interval, brace notation in the command fields, and the help and status line.
 */
#include "tests/wedge_pages/PageTestHost.h"
#include "wedge_setup/ui/pages/CTab_Read_Sw.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

// Copies the entry texts in list order, so a whole list can be compared with a QStringList in one
// check.
QStringList Entries(QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// Entry indexes match the stored action byte, as the tests show: picking index 2 stores 2, the DTR
// pulse.
const QStringList NormalEntries{"Send cmd to serial device", "Send cmd to keyboard port", "DTR low for 150 msec"};
// Continuous mode offers only these two, so stored actions 0 and 1 are the only ones it can show.
const QStringList ContinuousEntries{"Accept next data packet", "Accept all data packets"};

class ReadSwitchPage : public ::testing::Test {
protected:
    ParameterBlock& Block() { return host.doc.Parameters(); }
    // Creates the page over the document as it is now, then shows it.
    void Start()
    {
        // The page is added before the window starts, so it loads the block as seeded; later block
        // edits need a reload.
        page = window.Add<CTab_Read_Sw>();
        window.Start();
    }
    // Looks a control up by id; EXPECT rather than ASSERT keeps the test running and reports the
    // id on failure.
    template <typename W>
    W* C(int id)
    {
        W* w = Control<W>(page, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Moves by arrow keys, one entry per press, so the change arrives as user input; from 0 to 2
    // that is two Down presses.
    void Pick(int id, int index)
    {
        auto* list = C<QComboBox>(id);
        list->setFocus();
        while (list->currentIndex() < index)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index)
            QTest::keyClick(list, Qt::Key_Up);
    }

    PageTestHost host;
    // Declared after host because members are built in declaration order and the window is built
    // from the host.
    PageWindow window{host};
    CTab_Read_Sw* page = nullptr;
};

} // namespace

TEST_F(ReadSwitchPage, DtrPulseGreysTheCommandButKeepsItsBytes)
{
    Block().SetPushSwitchEnabled(1);
    // Raw byte 13 sits after the letters; the field shows it as {CR}.
    const uint8_t cmd[] = {'R', 'D', 13};
    std::copy(std::begin(cmd), std::end(cmd), Block().PushSwitchCmd().begin());
    Start();
    auto* field = C<QLineEdit>(IDC_RS_PUSH_CMD);
    EXPECT_EQ(field->text(), QStringLiteral("RD{CR}"));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), NormalEntries);

    // The pick is written to the block at once, with no leaving of the field needed.
    Pick(IDC_RS_PUSH_ACTION, 2);
    EXPECT_EQ(C<QComboBox>(IDC_RS_PUSH_ACTION)->currentText(), QStringLiteral("DTR low for 150 msec"));
    EXPECT_EQ(Block().PushSwitchAction(), 2);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(C<QLabel>(IDC_RS_PUSH_CMD_LABEL)->isEnabled());
    // Greying the field leaves both its text and the stored command bytes untouched.
    EXPECT_EQ(field->text(), QStringLiteral("RD{CR}"));
    EXPECT_EQ(Block().PushSwitchCmd()[0], 'R');
    EXPECT_EQ(Block().PushSwitchCmd()[2], 13);
    // The repeat box stays usable with the DTR pulse; only the command and its label grey.
    EXPECT_TRUE(C<QCheckBox>(IDC_RS_PUSH_REPEAT)->isEnabled());

    // Moving back to a command action enables the field again with the same text.
    Pick(IDC_RS_PUSH_ACTION, 1);
    EXPECT_EQ(Block().PushSwitchAction(), 1);
    EXPECT_TRUE(field->isEnabled());
}

TEST_F(ReadSwitchPage, ContinuousModeOffersTwoEntriesAndResetsBothActions)
{
    Block().SetPushSwitchEnabled(1);
    Block().SetRemoteSwitchEnabled(1);
    // Action 2 exists only in the normal list; the page starts in normal mode, so it is shown.
    Block().SetPushSwitchAction(2);
    Block().SetRemoteSwitchAction(1);
    Block().SetPushSwitchRepeat(1);
    Start();
    auto* push = C<QComboBox>(IDC_RS_PUSH_ACTION);
    auto* remote = C<QComboBox>(IDC_RS_REMOTE_ACTION);
    EXPECT_EQ(push->currentIndex(), 2);
    // The interval field is enabled because the push switch is on and its repeat flag is set.
    EXPECT_TRUE(C<QLineEdit>(IDC_RS_PUSH_REPEAT_MS)->isEnabled());

    // Entering continuous mode resets both actions to 0, even the remote's 1, which the continuous
    // list could show.
    C<QCheckBox>(IDC_RS_CONTINUOUS)->click();
    EXPECT_EQ(Block().ContinuousDevice(), 1);
    EXPECT_EQ(Entries(push), ContinuousEntries);
    EXPECT_EQ(Entries(remote), ContinuousEntries);
    EXPECT_EQ(push->currentIndex(), 0);
    EXPECT_EQ(remote->currentIndex(), 0);
    EXPECT_EQ(Block().PushSwitchAction(), 0);
    EXPECT_EQ(Block().RemoteSwitchAction(), 0);
    // In continuous mode the command, repeat and interval controls of both switches grey, while
    // the action lists stay usable.
    for (int id : {IDC_RS_PUSH_CMD, IDC_RS_REMOTE_CMD, IDC_RS_PUSH_REPEAT, IDC_RS_REMOTE_REPEAT, IDC_RS_PUSH_REPEAT_MS,
                   IDC_RS_REMOTE_REPEAT_MS})
        EXPECT_FALSE(C<QWidget>(id)->isEnabled()) << id;
    EXPECT_TRUE(push->isEnabled());
    EXPECT_TRUE(remote->isEnabled());

    Pick(IDC_RS_REMOTE_ACTION, 1);
    EXPECT_EQ(Block().RemoteSwitchAction(), 1);

    // Leaving continuous mode resets the actions again, here the remote's 1 back to 0.
    C<QCheckBox>(IDC_RS_CONTINUOUS)->click();
    EXPECT_EQ(Block().ContinuousDevice(), 0);
    EXPECT_EQ(Entries(push), NormalEntries);
    EXPECT_EQ(Block().RemoteSwitchAction(), 0);
    EXPECT_EQ(remote->currentIndex(), 0);
    EXPECT_TRUE(C<QLineEdit>(IDC_RS_PUSH_CMD)->isEnabled());
}

TEST_F(ReadSwitchPage, TurningOffTheLastSwitchEndsContinuousMode)
{
    Start();  // the page starts in normal mode; the block then comes from a device
    Block().SetPushSwitchEnabled(1);
    Block().SetContinuousDevice(1);
    Block().SetPushSwitchAction(1);
    // Reload pushes the device-style block, with continuous mode on, into the page.
    host.ReloadAllPages();
    auto* continuous = C<QCheckBox>(IDC_RS_CONTINUOUS);
    EXPECT_TRUE(continuous->isChecked());
    EXPECT_TRUE(continuous->isEnabled());
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), ContinuousEntries);

    // The push switch is the only one on, so turning it off also ends continuous mode and resets
    // its action.
    C<QCheckBox>(IDC_RS_PUSH_ENABLE)->click();
    EXPECT_EQ(Block().PushSwitchEnabled(), 0);
    EXPECT_EQ(Block().ContinuousDevice(), 0);
    EXPECT_EQ(Block().PushSwitchAction(), 0);
    EXPECT_FALSE(continuous->isChecked());
    // With no switch on, the continuous box is both cleared and greyed, and the action list greys.
    EXPECT_FALSE(continuous->isEnabled());
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), NormalEntries);
    EXPECT_FALSE(C<QComboBox>(IDC_RS_PUSH_ACTION)->isEnabled());
}

TEST_F(ReadSwitchPage, HomeTurningOffTheSwitchesEndsContinuousMode)
{
    Start();
    Block().SetRemoteSwitchEnabled(1);
    Block().SetContinuousDevice(1);
    Block().SetRemoteSwitchAction(1);
    host.ReloadAllPages();
    // Home's "Disable All" clears the flags in the block, then asks the page.
    Block().SetRemoteSwitchEnabled(0);
    // Called directly, as Home does; it acts only when both switches are off in the block.
    page->ClearContinuousWhenOff();
    EXPECT_EQ(Block().ContinuousDevice(), 0);
    EXPECT_EQ(Block().RemoteSwitchAction(), 0);
    EXPECT_FALSE(C<QCheckBox>(IDC_RS_CONTINUOUS)->isChecked());
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_REMOTE_ACTION)), NormalEntries);

    // With a switch still on, nothing changes.
    Block().SetPushSwitchEnabled(1);
    Block().SetContinuousDevice(1);
    // The push switch is on, so the stored continuous byte stays 1.
    page->ClearContinuousWhenOff();
    EXPECT_EQ(Block().ContinuousDevice(), 1);
}

TEST_F(ReadSwitchPage, StartsInNormalModeAndShowsStoredContinuousBlocks)
{
    Block().SetContinuousDevice(1);
    Start();
    // Starting the page writes continuous mode back to 0, even though the block held 1.
    EXPECT_EQ(Block().ContinuousDevice(), 0);
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), NormalEntries);

    // An action index beyond the continuous list selects nothing and stays.
    Block().SetContinuousDevice(1);
    Block().SetPushSwitchEnabled(1);
    Block().SetPushSwitchAction(2);
    // Continuous list shown; stored action 2 has no entry in it.
    host.ReloadAllPages();
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), ContinuousEntries);
    EXPECT_EQ(C<QComboBox>(IDC_RS_PUSH_ACTION)->currentIndex(), -1);
    EXPECT_EQ(Block().PushSwitchAction(), 2);

    // A mode byte other than 0 and 1 keeps the lists as they are.
    Block().SetContinuousDevice(7);
    // Mode 7 neither switches to the normal list nor resets the block.
    host.ReloadAllPages();
    EXPECT_EQ(Entries(C<QComboBox>(IDC_RS_PUSH_ACTION)), ContinuousEntries);
}

TEST_F(ReadSwitchPage, RepeatIntervalsAreClampedWhenLeft)
{
    Block().SetPushSwitchEnabled(1);
    Block().SetRemoteSwitchEnabled(1);
    Block().SetPushSwitchRepeat(1);
    Block().SetRemoteSwitchRepeat(1);
    Start();
    // Each case gives typed text, the text shown after leaving, and the stored value. Non-digits
    // are dropped and the result is clamped to 20..60000: "3x00" becomes 300, "12ab" becomes 12
    // and then 20, and "" becomes 20.
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {{"5", "20", 20}, {"99999", "60000", 60000}, {"", "20", 20}, {"1500", "1500", 1500}, {"12ab", "20", 20}, {"3x00", "300", 300}};
    for (const auto& c : cases) {
        // The value is stored only when focus leaves the field; the shown text is then rewritten
        // from the stored value.
        TypeAndLeave(C<QLineEdit>(IDC_RS_PUSH_REPEAT_MS), QString::fromLatin1(c.typed));
        EXPECT_EQ(C<QLineEdit>(IDC_RS_PUSH_REPEAT_MS)->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(Block().PushSwitchRepeatMs(), c.stored) << c.typed;
        // The remote field follows the same rule; only its stored value is checked.
        TypeAndLeave(C<QLineEdit>(IDC_RS_REMOTE_REPEAT_MS), QString::fromLatin1(c.typed));
        EXPECT_EQ(Block().RemoteSwitchRepeatMs(), c.stored) << c.typed;
    }
}

TEST_F(ReadSwitchPage, CommandFieldsStoreBraceNotation)
{
    Block().SetPushSwitchEnabled(1);
    Block().SetRemoteSwitchEnabled(1);
    Start();
    // Lower-case names are accepted; the field is rewritten in upper case from the stored bytes.
    TypeAndLeave(C<QLineEdit>(IDC_RS_PUSH_CMD), QStringLiteral("{cr}{lf}"));
    EXPECT_EQ(C<QLineEdit>(IDC_RS_PUSH_CMD)->text(), QStringLiteral("{CR}{LF}"));
    EXPECT_EQ(Block().PushSwitchCmd()[0], 13);
    EXPECT_EQ(Block().PushSwitchCmd()[1], 10);
    // A 0 follows the last command byte, so a shorter command ends there.
    EXPECT_EQ(Block().PushSwitchCmd()[2], 0);

    // Beyond 20 characters the text is dropped.
    TypeAndLeave(C<QLineEdit>(IDC_RS_REMOTE_CMD), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The shown text is cut to the same 20 letters that were stored, and byte 20 is the
    // terminating 0.
    EXPECT_EQ(C<QLineEdit>(IDC_RS_REMOTE_CMD)->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(Block().RemoteSwitchCmd()[19], 'T');
    EXPECT_EQ(Block().RemoteSwitchCmd()[20], 0);
    // The field itself accepts up to 60 typed characters; the limit of 20 applies to what is
    // stored.
    EXPECT_EQ(C<QLineEdit>(IDC_RS_REMOTE_CMD)->maxLength(), 60);
}

TEST_F(ReadSwitchPage, FieldBeingTypedIsStoredWhenTheTabChanges)
{
    Block().SetPushSwitchEnabled(1);
    Start();
    auto* field = C<QLineEdit>(IDC_RS_PUSH_CMD);
    field->setFocus(Qt::TabFocusReason);
    // Typed without leaving the field, so only the tab change can store it.
    QTest::keyClicks(field, QStringLiteral("{esc}P"));
    window.LeaveToOtherTab();
    EXPECT_EQ(Block().PushSwitchCmd()[0], 27);
    EXPECT_EQ(Block().PushSwitchCmd()[1], 'P');
    // The field is read back from the stored bytes, which is why {esc} now reads {Esc}.
    EXPECT_EQ(field->text(), QStringLiteral("{Esc}P"));
    EXPECT_GE(host.reloads, 2);
}

TEST_F(ReadSwitchPage, EnablingFollowsSwitchesAndConnection)
{
    // With no switch seeded, both are off.
    Start();
    // Both switches off: only the enable boxes, the text and the help button.
    for (int id : {IDC_RS_PUSH_ENABLE, IDC_RS_REMOTE_ENABLE, IDC_RS_EXPLANATION, IDC_RS_HELP_SPECIAL})
        EXPECT_TRUE(C<QWidget>(id)->isEnabled()) << id;
    for (int id : {IDC_RS_PUSH_ACTION, IDC_RS_PUSH_CMD, IDC_RS_PUSH_REPEAT, IDC_RS_REMOTE_ACTION, IDC_RS_CONTINUOUS})
        EXPECT_FALSE(C<QWidget>(id)->isEnabled()) << id;

    C<QCheckBox>(IDC_RS_REMOTE_ENABLE)->click();
    EXPECT_EQ(Block().RemoteSwitchEnabled(), 1);
    for (int id : {IDC_RS_REMOTE_ACTION, IDC_RS_REMOTE_CMD, IDC_RS_REMOTE_REPEAT, IDC_RS_CONTINUOUS})
        EXPECT_TRUE(C<QWidget>(id)->isEnabled()) << id;
    // The interval stays grey until the repeat box is checked.
    EXPECT_FALSE(C<QWidget>(IDC_RS_REMOTE_REPEAT_MS)->isEnabled());
    C<QCheckBox>(IDC_RS_REMOTE_REPEAT)->click();
    EXPECT_EQ(Block().RemoteSwitchRepeat(), 1);
    EXPECT_TRUE(C<QWidget>(IDC_RS_REMOTE_REPEAT_MS)->isEnabled());
    EXPECT_TRUE(C<QWidget>(IDC_RS_REMOTE_MSEC_LABEL)->isEnabled());

    // EnablePage(false) greys every named child except the one named 1095, even controls the
    // switch rules enabled.
    page->EnablePage(false);
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && w->objectName() != QStringLiteral("1095")) {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        }
    }
}

TEST_F(ReadSwitchPage, HelpAndStatusLine)
{
    Start();
    // The page registers help context 116; the special-characters button asks for topic 117 once.
    EXPECT_EQ(host.helpContext, 116);
    C<QPushButton>(IDC_RS_HELP_SPECIAL)->click();
    EXPECT_EQ(host.helpTopics, std::vector<int>{117});
    EXPECT_EQ(C<QLabel>(IDC_RS_EXPLANATION)->text(),
              QStringLiteral("Special characters such as a carriage return, etc. can be entered into the Cmd fields.  "
                             "Example: To enter a carriage return, enter the following 4 characters {CR}.\n\n"
                             "For additional information, press the \"Help for Entering Special Characters\" button."));

    auto* status = C<QLabel>(CTabPage::IDC_STATUS_LINE);
    EXPECT_EQ(status->text(), QStringLiteral("The parameters displayed are the same as stored in Keyloom."));
    // Green text while the page matches the stored values, dark red and bold once it differs.
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    C<QCheckBox>(IDC_RS_PUSH_ENABLE)->click();
    EXPECT_EQ(status->text(),
              QStringLiteral("The Keyloom parameters have been modified.  You need to send the modified values to Keyloom."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_TRUE(status->font().bold());
    C<QCheckBox>(IDC_RS_PUSH_ENABLE)->click();
    // Undoing the change brings the green text back, so the line compares current values with the
    // stored ones rather than tracking whether anything changed.
    EXPECT_EQ(status->text(), QStringLiteral("The parameters displayed are the same as stored in Keyloom."));
}
