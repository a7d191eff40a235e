// The pages inside the running setup utility against the simulated Keyloom
// AT: one change on every page, Send Setup, a new Find that reads back what
// was sent, and a setup file saved and opened again that shows the same pages.
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/pages/CTabPage.h"
#include "wedge_setup/ui/pages/PageIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::keyloom;
using namespace velmora::testing;

namespace {

// The order must match the view's page indices, since the values are passed to setCurrentIndex and
// Page().
enum Tab { HomeTab, ReadSwTab, RemoveTab, ReplaceTab, Parse1Tab, Parse2Tab, Parse3Tab };

// What a user sees on a page: every control with an id, its state, whether
// it can be operated.
QStringList PageState(QWidget* page)
{
    // Lines are in findChildren order, so two states compare equal only when the same controls
    // appear in the same order with the same values.
    QStringList state;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        bool numeric = false;
        w->objectName().toInt(&numeric);
        // Only widgets whose object name is a number, the control ids, are recorded.
        if (!numeric)
            continue;
        QString value;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            value = button->isCheckable() ? QString::number(button->isChecked()) : button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            value = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            value = QString::number(combo->currentIndex()) + u'/' + QString::number(combo->count());
        else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->isSelected())
                    value += QString::number(i) + u' ';
            }
        } else if (auto* label = qobject_cast<QLabel*>(w))
            value = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            value = group->title();
        // A disabled control gets " (grey)" appended, so enable state is part of the comparison.
        state << QStringLiteral("%1=%2%3").arg(w->objectName(), value, w->isEnabled() ? QString() : QStringLiteral(" (grey)"));
    }
    return state;
}

std::vector<QStringList> AllPages(const RunningSetup& run)
{
    std::vector<QStringList> pages;
    for (int i = 0; i < CKeyloom_AT_SetupView::PageCount; ++i)
        pages.push_back(PageState(run.view->Page(i)));
    return pages;
}

class PagesEndToEnd : public ::testing::Test {
protected:
    QWidget* Select(Tab tab)
    {
        // The events are processed so that the view's tab change runs, including the commits of
        // the page being left, before the page is used.
        run.view->TabCtrl()->setCurrentIndex(tab);
        QApplication::processEvents();
        return run.view->Page(tab);
    }
    template <typename W>
    W* On(QWidget* page, int id)
    {
        W* w = page->findChild<W*>(QString::number(id));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void Click(QWidget* page, int id)
    {
        auto* box = On<QAbstractButton>(page, id);
        ASSERT_TRUE(box->isEnabled()) << id;
        // The click lands half a control height in from the top-left corner, near the left edge of
        // the control.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    void Type(QWidget* page, int id, const QString& text)
    {
        auto* edit = On<QLineEdit>(page, id);
        ASSERT_TRUE(edit->isEnabled()) << id;
        // The field keeps the focus after typing. The text is committed by a later focus change,
        // such as the next click or tab switch.
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void ClickEntry(QWidget* page, int code)
    {
        auto* list = On<QListWidget>(page, IDC_RM_LIST);
        // Entry code - 1, because in the plain list entry i holds code i + 1.
        QListWidgetItem* item = list->item(code - 1);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // WaitFor polls the view until no sequence is running, with 20000 as its limit.
    bool WaitIdle() { return WaitFor([this] { return !run.view->SequenceRunning(); }, 20000); }

    SetupEnvironment env;
    // Members are built in declaration order, so env exists before the simulated device that is
    // given it.
    SimulatedDevice device{env, 4};
    RunningSetup run;
    ModalWatcher watcher;
};

} // namespace

TEST_F(PagesEndToEnd, EveryPageEditedSentReadBackAndKeptInAFile)
{
    const SetupBlocks initial = device.Sim().Blocks();
    ASSERT_TRUE(run.Find());
    ASSERT_TRUE(WaitIdle());
    // After Find, the document holds exactly what the simulated device held.
    ASSERT_EQ(run.app.Document->Current, initial);

    // One change on every page, made as a user makes it.
    run.Click(IDC_MIN_PACKET_ENABLE);
    QWidget* page = Select(ReadSwTab);
    Click(page, IDC_RS_PUSH_ENABLE);
    Type(page, IDC_RS_PUSH_CMD, QStringLiteral("{cr}{lf}"));
    page = Select(RemoveTab);
    Click(page, IDC_RM_ENABLE);
    Click(page, IDC_RM_SPECIFIC);
    // 'A' is clicked before '0', but the block stores '0' (48) first and 'A' (65) second, as the
    // checks after sending show.
    ClickEntry(page, 'A');
    ClickEntry(page, '0');
    page = Select(ReplaceTab);
    Click(page, IDC_RP_ENABLE);
    Click(page, IDC_RP_COMMA_TO_CR);
    page = Select(Parse1Tab);
    Click(page, IDC_PS_GROUP_ENABLE);
    Click(page, IDC_PS_USE_MATCH);
    Type(page, IDC_PS_MATCH, QStringLiteral("{tab}V"));
    page = Select(Parse2Tab);
    Click(page, IDC_PS_GROUP_ENABLE);
    Click(page, IDC_PS_USE_POSITIONS);
    // From 40 and To 10 are reversed; leaving the page swaps them, which is why the sent block
    // holds From 10 and To 40.
    Type(page, IDC_PS_FROM, QStringLiteral("40"));
    Type(page, IDC_PS_TO, QStringLiteral("10"));
    page = Select(Parse3Tab);
    Click(page, IDC_PS_GROUP_ENABLE);
    Click(page, IDC_PS_ROUND);
    // Every page's status line shows the changed message in this colour before sending.
    EXPECT_TRUE(AllStatusLines(run, StatusDiffers, QColor(128, 0, 0)));

    // Send Setup from the toolbar: Home is selected, the last page left.
    run.frame->Action(ID_SEND_SETUP)->trigger();
    ASSERT_TRUE(WaitIdle());
    const SetupBlocks sent = run.app.Document->Current;
    const ParameterBlock& p = sent.Parameters;
    EXPECT_EQ(p.MinPacketEnabled(), 1);
    EXPECT_EQ(p.PushSwitchEnabled(), 1);
    EXPECT_EQ(p.PushSwitchCmd()[0], 13);
    EXPECT_EQ(p.PushSwitchCmd()[1], 10);
    // Two codes are stored, in code order.
    EXPECT_EQ(p.RemoveCount(), 2);
    EXPECT_EQ(p.RemoveChars()[0], '0');
    EXPECT_EQ(p.RemoveChars()[1], 'A');
    EXPECT_EQ(p.ReplaceCommaToCr(), 1);
    EXPECT_EQ(sent.Parsing[0].MatchString()[0], 9);
    EXPECT_EQ(sent.Parsing[1].PositionFrom(), 10);
    EXPECT_EQ(sent.Parsing[1].PositionTo(), 40);
    // Enabling rounding stores the digit character '0', not the byte 0.
    EXPECT_EQ(sent.Parsing[2].RoundDecimals(), '0');
    EXPECT_NE(sent.Parameters, initial.Parameters);
    // Every parsing group got one change, so none of them may still equal its initial block.
    for (int g = 0; g < ParsingGroupCount; ++g)
        EXPECT_NE(sent.Parsing[static_cast<size_t>(g)], initial.Parsing[static_cast<size_t>(g)]) << g;
    // The device holds exactly what the pages hold.
    EXPECT_EQ(device.Sim().Blocks(), sent);
    // After sending, every status line must show the unchanged message in green.
    EXPECT_TRUE(AllStatusLines(run, StatusSameAsDevice, QColor(0, 128, 0)));
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
    // The page states after sending are the reference for the reread and for the reopened file.
    const auto shown = AllPages(run);

    // A new Find starts from factory defaults and reads the same back.
    ASSERT_TRUE(run.Find());
    ASSERT_TRUE(WaitIdle());
    // The second Find reads the device again; both the blocks and every control on every page must
    // match what was sent.
    EXPECT_EQ(run.app.Document->Current, sent);
    EXPECT_EQ(AllPages(run), shown);

    // Saved, replaced by a new setup, opened again: the same pages.
    const QString path = env.Path(QStringLiteral("every page.KLom_AT"));
    ASSERT_TRUE(run.app.SaveAs(path));
    // The saved setup file must be exactly 496 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 496);
    run.app.OnFileNew();
    ASSERT_EQ(run.app.Document->Current, SetupBlocks::FactoryDefaults());
    // After File New the pages must differ from the reference, so the later match proves the file
    // was loaded.
    EXPECT_NE(AllPages(run), shown);
    ASSERT_TRUE(run.app.OpenDocumentFile(path));
    EXPECT_EQ(run.app.Document->Current, sent);
    EXPECT_EQ(AllPages(run), shown);
    EXPECT_TRUE(watcher.texts.isEmpty()) << watcher.texts.join(u'|').toStdString();
}
