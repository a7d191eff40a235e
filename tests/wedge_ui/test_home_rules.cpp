// The Home tab's editing rules after a find: the end-of-packet rule, the
// number fields' clamping, the function boxes with Enable All / Disable All,
// the input-port settings text and dialog, and keys that must not close the
// page.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CInput_SP_Param_Dlg.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/pages/CharList.h"

#include "common/ui/HelpWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using velmora::testing::ClickButton;
using velmora::testing::ModalWatcher;
using velmora::testing::RunningSetup;
using velmora::testing::SetupEnvironment;
using velmora::testing::SimulatedDevice;

namespace {

// A found device holding `blocks`; the pages show them, editable.
class HomeRules : public ::testing::Test {
protected:
    // Builds the simulated device and loads the given blocks into it before the running setup and
    // its find are created, so the find reads these blocks. The find must succeed, and the modal
    // watcher must have recorded no box text during it.
    void Start(const SetupBlocks& blocks = SetupBlocks::FactoryDefaults())
    {
        device_ = std::make_unique<SimulatedDevice>(env_, 2);
        device_->Sim().SetBlocks(blocks);
        run_ = std::make_unique<RunningSetup>();
        watcher_ = std::make_unique<ModalWatcher>();
        ASSERT_TRUE(run_->Find());
        ASSERT_TRUE(watcher_->texts.isEmpty());
    }
    RunningSetup& Run() { return *run_; }
    // Refers to the document's current parameter block, the one the Home controls write into. The
    // tests read it to see what a click stored, and one test assigns to it to reset the pages.
    ParameterBlock& Params() { return run_->app.Document->Current.Parameters; }
    bool Checked(int id) { return run_->Check(id)->isChecked(); }
    bool Enabled(int id) { return run_->HomeControl<QWidget>(id)->isEnabled(); }
    // A tab counts as selectable only when Qt's tab widget has it enabled and the view's own
    // disable mark for that index is zero.
    bool TabSelectable(int index) { return run_->view->TabCtrl()->isTabEnabled(index) && run_->view->TabDisabled(index) == 0; }

    SetupEnvironment env_;
    std::unique_ptr<SimulatedDevice> device_;
    std::unique_ptr<RunningSetup> run_;
    std::unique_ptr<ModalWatcher> watcher_;
};

} // namespace

TEST_F(HomeRules, UncheckingCharacterWithGapTimeOffKeepsIt)
{
    Start();
    ASSERT_FALSE(Checked(IDC_EOP_GAP_TIME));
    // With gap time off, Character is the only end-of-packet rule. Clicking it therefore leaves it
    // checked and stored as 1, and its CR/LF choice stays enabled.
    Run().Click(IDC_EOP_CHARACTER);
    EXPECT_TRUE(Checked(IDC_EOP_CHARACTER));
    EXPECT_EQ(Params().EopOnCharacter(), 1);
    EXPECT_TRUE(Enabled(IDC_EOP_CRLF));

    // With the gap time on, Character can go; unchecking the gap time then
    // brings Character back.
    Run().Click(IDC_EOP_GAP_TIME);
    // Now gap time is on, so Character can be unchecked. Its CR/LF and other-character controls
    // then go disabled, while the gap-time field stays enabled.
    Run().Click(IDC_EOP_CHARACTER);
    EXPECT_FALSE(Checked(IDC_EOP_CHARACTER));
    EXPECT_FALSE(Enabled(IDC_EOP_CRLF));
    EXPECT_FALSE(Enabled(IDC_EOP_OTHER_CHAR));
    EXPECT_TRUE(Enabled(IDC_GAP_TIME));
    // Unchecking gap time while Character is off would leave no rule at all, so Character comes
    // back checked and stored as 1, and the gap-time field is disabled.
    Run().Click(IDC_EOP_GAP_TIME);
    EXPECT_TRUE(Checked(IDC_EOP_CHARACTER));
    EXPECT_EQ(Params().EopOnCharacter(), 1);
    EXPECT_EQ(Params().EopOnGapTime(), 0);
    EXPECT_FALSE(Enabled(IDC_GAP_TIME));
}

TEST_F(HomeRules, SendImmediatelyClearsTheFunctionsAndDisablesTabsTwoToSix)
{
    // Every function and parsing group starts enabled, so the test can see Send immediately clear
    // them.
    SetupBlocks blocks = SetupBlocks::FactoryDefaults();
    blocks.Parameters.SetEopOnGapTime(1);
    blocks.Parameters.SetMinPacketEnabled(1);
    blocks.Parameters.SetRemoveEnabled(1);
    blocks.Parameters.SetReplaceEnabled(1);
    blocks.Parameters.SetPushSwitchEnabled(1);
    blocks.Parameters.SetRemoteSwitchEnabled(1);
    for (auto& g : blocks.Parsing)
        g.SetGroupEnabled(1);
    Start(blocks);

    Run().Click(IDC_SEND_IMMEDIATELY);
    EXPECT_EQ(Params().EopSendImmediately(), 1);
    // Each end-of-packet rule, minimum packet, removal, replacement and parsing box ends up
    // unchecked.
    for (int id : {IDC_EOP_CHARACTER, IDC_EOP_GAP_TIME, IDC_MIN_PACKET_ENABLE, IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION,
                   IDC_PARSING_GROUP_1, IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3})
        EXPECT_FALSE(Checked(id)) << id;
    // Their fields end up disabled as well.
    for (int id : {IDC_EOP_CRLF, IDC_EOP_OTHER, IDC_EOP_OTHER_CHAR, IDC_GAP_TIME, IDC_MIN_PACKET_ENABLE, IDC_MIN_PACKET_SIZE,
                   IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION, IDC_PARSING_GROUP_1, IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3})
        EXPECT_FALSE(Enabled(id)) << id;
    // The read switches are not the end of a packet's business.
    EXPECT_TRUE(Checked(IDC_PUSH_SWITCH));
    EXPECT_TRUE(Checked(IDC_REMOTE_SWITCH));
    EXPECT_TRUE(Enabled(IDC_PUSH_SWITCH));
    EXPECT_EQ(Params().PushSwitchEnabled(), 1);
    // Home and the read switch page stay reachable; tabs 2 to 6 do not.
    EXPECT_TRUE(TabSelectable(0));
    EXPECT_TRUE(TabSelectable(1));
    for (int tab = 2; tab <= 6; ++tab)
        EXPECT_FALSE(TabSelectable(tab)) << tab;

    // Unchecking it with neither Character nor Gap time checks Character,
    // and the tabs can be selected again at once.
    Run().Click(IDC_SEND_IMMEDIATELY);
    EXPECT_TRUE(Checked(IDC_EOP_CHARACTER));
    EXPECT_EQ(Params().EopOnCharacter(), 1);
    EXPECT_EQ(Params().EopSendImmediately(), 0);
    for (int tab = 2; tab <= 6; ++tab)
        EXPECT_TRUE(TabSelectable(tab)) << tab;
}

TEST_F(HomeRules, DisabledTabsAreSkippedByCtrlTabAndByClicks)
{
    Start();
    Run().Click(IDC_SEND_IMMEDIATELY);
    CTabCtrlWithDisable* tabs = Run().view->TabCtrl();
    // Ctrl+Tab from Home reaches tab 1, and the next Ctrl+Tab wraps to 0 because 2 to 6 are
    // skipped. Ctrl+Shift+Backtab from 0 wraps back to 1, and a mouse click on tab 2 leaves tab 1
    // current.
    QTest::keyClick(Run().Check(IDC_SEND_IMMEDIATELY), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(tabs->currentIndex(), 1);

    // Without "Send immediately" every tab takes its turn.
    tabs->setCurrentIndex(0);
    Run().Click(IDC_SEND_IMMEDIATELY);
    // Two forward steps from 0 reach 2. Three backward steps from there go 1, 0, then wrap to 6,
    // so 6 is the last tab.
    QTest::keyClick(Run().home, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 2);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 6);
}

TEST_F(HomeRules, NumberFieldsAreClampedWhenLeft)
{
    Start();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    // Each case is the text typed and what the field shows after focus leaves. Gap time is kept
    // within 10 to 5000, with empty treated as below range, so "3" becomes 10 and "9999" becomes
    // 5000. Minimum packet size is kept within 2 to 10.
    const Case cases[] = {
        {IDC_GAP_TIME, "3", "10"},       {IDC_GAP_TIME, "9999", "5000"}, {IDC_GAP_TIME, "", "10"},
        {IDC_GAP_TIME, "250", "250"},    {IDC_MIN_PACKET_SIZE, "1", "2"}, {IDC_MIN_PACKET_SIZE, "99", "10"},
        {IDC_MIN_PACKET_SIZE, "7", "7"},
    };
    // Both boxes are checked first; without gap time checked its field is disabled.
    Run().Click(IDC_EOP_GAP_TIME);
    Run().Click(IDC_MIN_PACKET_ENABLE);
    for (const Case& c : cases) {
        Run().Type(c.id, QString::fromLatin1(c.typed));
        EXPECT_EQ(Run().Edit(c.id)->text(), QString::fromLatin1(c.shown)) << c.id << " " << c.typed;
        // The stored parameter must equal the shown text, not just the field.
        const int stored = c.id == IDC_GAP_TIME ? Params().GapTimeMs() : Params().MinPacketSize();
        EXPECT_EQ(QString::number(stored), QString::fromLatin1(c.shown)) << c.id << " " << c.typed;
    }
    // Letters never get in; the fields hold 4 and 2 characters.
    Run().Type(IDC_GAP_TIME, QStringLiteral("12ab345"));
    EXPECT_EQ(Params().GapTimeMs(), 1234);
    Run().Type(IDC_MIN_PACKET_SIZE, QStringLiteral("555"));
    EXPECT_EQ(Params().MinPacketSize(), 10);
}

TEST_F(HomeRules, EnableAllWithSendImmediatelySetsOnlyTheReadSwitches)
{
    Start();
    Run().Click(IDC_SEND_IMMEDIATELY);
    // Under Send immediately, Enable All checks only the two read switches.
    Run().Click(IDC_ENABLE_ALL);
    EXPECT_TRUE(Checked(IDC_PUSH_SWITCH));
    EXPECT_TRUE(Checked(IDC_REMOTE_SWITCH));
    for (int id : {IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION, IDC_PARSING_GROUP_1, IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3})
        EXPECT_FALSE(Checked(id)) << id;
    const SetupBlocks& b = Run().app.Document->Current;
    // The five function flags summing to zero means none of them was stored as enabled.
    EXPECT_EQ(b.Parameters.RemoveEnabled() + b.Parameters.ReplaceEnabled() + b.Parsing[0].GroupEnabled() + b.Parsing[1].GroupEnabled() +
                  b.Parsing[2].GroupEnabled(),
              0);

    // With Send immediately off again, Enable All checks all seven boxes and Disable All clears
    // them.
    Run().Click(IDC_SEND_IMMEDIATELY);
    Run().Click(IDC_ENABLE_ALL);
    for (int id : {IDC_PUSH_SWITCH, IDC_REMOTE_SWITCH, IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION, IDC_PARSING_GROUP_1,
                   IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3})
        EXPECT_TRUE(Checked(id)) << id;
    Run().Click(IDC_DISABLE_ALL);
    for (int id : {IDC_PUSH_SWITCH, IDC_REMOTE_SWITCH, IDC_REMOVE_FUNCTION, IDC_REPLACE_FUNCTION, IDC_PARSING_GROUP_1,
                   IDC_PARSING_GROUP_2, IDC_PARSING_GROUP_3})
        EXPECT_FALSE(Checked(id)) << id;
}

TEST_F(HomeRules, WithoutReadSwitchesTheDeviceNoLongerSendsContinuously)
{
    SetupBlocks blocks = SetupBlocks::FactoryDefaults();
    // Both read switches start on, together with the continuous and push switch action flags that
    // the test expects to be cleared.
    blocks.Parameters.SetPushSwitchEnabled(1);
    blocks.Parameters.SetRemoteSwitchEnabled(1);
    blocks.Parameters.SetContinuousDevice(1);
    blocks.Parameters.SetPushSwitchAction(1);
    Start(blocks);

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Disable All", [&] { Run().Click(IDC_DISABLE_ALL); }},
        {"the last switch unchecked", [&] {
             // With the remote switch still on, the continuous flag must stay 1; only unchecking
             // the last switch clears it.
             Run().Click(IDC_PUSH_SWITCH);
             EXPECT_EQ(Params().ContinuousDevice(), 1);
             Run().Click(IDC_REMOTE_SWITCH);
         }},
    };
    for (const Case& c : cases) {
        // Each case restarts from the same parameters, reloaded into every page, so the second
        // case is not affected by the first case's Disable All.
        Params() = blocks.Parameters;
        Run().view->ReloadAllPages();
        c.act();
        EXPECT_EQ(Params().ContinuousDevice(), 0) << c.what;
        EXPECT_EQ(Params().PushSwitchAction(), 0) << c.what;
        // The read switch page shows it when it is shown next.
        Run().view->TabCtrl()->setCurrentIndex(1);
        const auto* continuous = Run().view->Page(1)->findChild<QCheckBox*>(IdName(1015));
        ASSERT_NE(continuous, nullptr);
        EXPECT_FALSE(continuous->isChecked()) << c.what;
        Run().view->TabCtrl()->setCurrentIndex(0);
    }
}

TEST_F(HomeRules, OtherEndOfPacketCharacter)
{
    SetupBlocks blocks = SetupBlocks::FactoryDefaults();
    // A CR/LF group of 0 selects the Other radio button.
    blocks.Parameters.SetEopCrLfGroup(0);
    blocks.Parameters.SetEopOtherChar('#');
    Start(blocks);
    auto* list = Run().HomeControl<CCharList>(IDC_EOP_OTHER_CHAR);
    EXPECT_TRUE(Run().HomeControl<QRadioButton>(IDC_EOP_OTHER)->isChecked());
    EXPECT_TRUE(list->isEnabled());
    // The list holds codes 1 to 126 at index code minus 1, so '#' sits at index '#' - 1.
    EXPECT_EQ(list->currentIndex(), '#' - 1);
    EXPECT_EQ(list->maxVisibleItems(), 10);
    EXPECT_EQ(list->count(), 126);

    // Choosing a character stores it at once. Switching to CR/LF sets the group to 1 and disables
    // the list, and returning to Other keeps '$'.
    list->setCurrentIndex('$' - 1);
    EXPECT_EQ(Params().EopOtherChar(), '$');
    ClickButton(Run().HomeControl<QRadioButton>(IDC_EOP_CRLF));
    EXPECT_EQ(Params().EopCrLfGroup(), 1);
    EXPECT_FALSE(list->isEnabled());
    ClickButton(Run().HomeControl<QRadioButton>(IDC_EOP_OTHER));
    EXPECT_EQ(Params().EopCrLfGroup(), 0);
    EXPECT_EQ(Params().EopOtherChar(), '$');
    EXPECT_TRUE(list->isEnabled());
}

TEST_F(HomeRules, ABadInputBaudCodeIsShownAs9600AndStoredAs6)
{
    SetupBlocks blocks = SetupBlocks::FactoryDefaults();
    blocks.Parameters.SetInputBaudCode(0);
    blocks.Parameters.SetInputParity('O');
    blocks.Parameters.SetInputStopBits(2);
    Start(blocks);
    // The settings text reads baud-parity-data bits-stop bits. Baud code 0 is shown as 9600 and
    // replaced by 6 in the document.
    EXPECT_EQ(Run().Edit(IDC_INPUT_SETTINGS)->text(), QStringLiteral("9600-O-8-2"));
    EXPECT_EQ(Params().InputBaudCode(), 6);
    EXPECT_EQ(Run().HomeControl<QLabel>(IDC_AUTO_BAUD_TEXT)->text(), QStringLiteral("(Auto baud rate detection enabled)"));
    // The device still holds 0: what is shown differs from it.
    EXPECT_TRUE(velmora::testing::AllStatusLines(Run(), StatusDiffers, StatusChanged));
}

TEST_F(HomeRules, InputPortDialogStoresOnOkOnlyAndHasItsHelpContext)
{
    Start();
    const ParameterBlock before = Params();
    int helpWhileOpen = 0;
    int helpShown = 0;
    int modalWhileOpen = 0;
    bool accept = false;
    // Runs once the dialog is modal. It records the help context and the view's modal count while
    // the dialog is open, and presses F1 to see which context the help window shows. It then
    // changes every setting and leaves by Cancel or OK, depending on accept.
    watcher_->handler = [&](QWidget* modal) {
        auto* dialog = qobject_cast<CInput_SP_Param_Dlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        helpWhileOpen = Run().frame->HelpContext;
        modalWhileOpen = Run().view->ModalOpen;
        QTest::keyClick(dialog->Button(IDC_AUTO_YES), Qt::Key_F1);
        velmora::ui::HelpWindow* help = velmora::ui::HelpWindow::Current();
        helpShown = help && help->isVisible() ? help->Context() : 0;
        ClickButton(dialog->Button(IDC_AUTO_NO));
        // Button offset 9 is later expected as baud code 10.
        ClickButton(dialog->Button(IDC_BAUD_FIRST + 9));  // 57.6K
        ClickButton(dialog->Button(IDC_PARITY_ODD));
        ClickButton(dialog->Button(IDC_DATA_BITS_7));
        ClickButton(dialog->Button(IDC_STOP_BITS_2));
        if (accept)
            dialog->Button(IDOK)->click();
        else
            dialog->Button(IDCANCEL)->click();
    };
    Run().Click(IDC_SET_PARAMETERS);
    // While the dialog is open the context is 110; after it closes the frame returns to 109.
    EXPECT_EQ(helpWhileOpen, 110);
    EXPECT_EQ(helpShown, 110);
    EXPECT_EQ(modalWhileOpen, 1);
    EXPECT_EQ(Run().frame->HelpContext, 109);
    EXPECT_EQ(Run().view->ModalOpen, 0);
    // Cancel leaves every parameter and the settings text untouched, even though all the settings
    // were changed.
    EXPECT_EQ(Params(), before);
    EXPECT_EQ(Run().Edit(IDC_INPUT_SETTINGS)->text(), QStringLiteral("9600-N-8-1"));

    accept = true;
    Run().Click(IDC_SET_PARAMETERS);
    // OK stores each changed setting, turns auto baud off, and updates both the settings text and
    // the auto baud label.
    EXPECT_EQ(Params().InputAutoBaud(), 0);
    EXPECT_EQ(Params().InputBaudCode(), 10);
    EXPECT_EQ(Params().InputParity(), 'O');
    EXPECT_EQ(Params().InputDataBits(), 7);
    EXPECT_EQ(Params().InputStopBits(), 2);
    EXPECT_EQ(Run().Edit(IDC_INPUT_SETTINGS)->text(), QStringLiteral("57.6K-O-7-2"));
    EXPECT_EQ(Run().HomeControl<QLabel>(IDC_AUTO_BAUD_TEXT)->text(), QStringLiteral("(Baud rate manually set)"));
    EXPECT_TRUE(velmora::testing::AllStatusLines(Run(), StatusDiffers, StatusChanged));
}

TEST_F(HomeRules, EnterAndEscapeNeverCloseOrBlankThePage)
{
    Start();
    Run().Click(IDC_EOP_GAP_TIME);
    QLineEdit* gap = Run().Edit(IDC_GAP_TIME);
    // The field is focused and fully selected so the typed "300" replaces its contents.
    gap->setFocus(Qt::MouseFocusReason);
    gap->selectAll();
    QTest::keyClicks(gap, QStringLiteral("300"));
    // Return, keypad Enter and Escape go to the field, then Escape goes to a checkbox and the
    // Disconnect button. The page must stay shown on tab 0 and keep "300", the link must stay
    // connected, and the input settings must stay unchanged.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(gap, key);
    QTest::keyClick(Run().Check(IDC_PUSH_SWITCH), Qt::Key_Escape);
    QTest::keyClick(Run().Button(IDC_DISCONNECT), Qt::Key_Escape);
    EXPECT_TRUE(Run().home->isVisible());
    EXPECT_TRUE(Run().frame->isVisible());
    EXPECT_EQ(Run().view->TabCtrl()->currentIndex(), 0);
    EXPECT_EQ(gap->text(), QStringLiteral("300"));
    EXPECT_TRUE(Run().view->Connected());
    EXPECT_EQ(Run().Edit(IDC_INPUT_SETTINGS)->text(), QStringLiteral("9600-N-8-1"));
}
