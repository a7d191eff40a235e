// The command keys of the main window in both screens, with and without a
// customer command set: a key bound to a command belongs to that command,
// enabled or not, and never reaches the port; other keys still do.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;

namespace {

enum class Screen { Comm, Local };
enum class Effect {
    None,           // the command is disabled here: nothing changes
    CopySelection,  // the focused screen's selection is on the clipboard
    CutLocal,       // the local selection moved to the clipboard
    PasteLocal,     // the clipboard replaced the local selection
    UndoLocal,      // the last local insertion is gone
    SaveAsDialog,   // Save without a file goes on to Save As
    NewConfig,      // the default configuration is back
    OpenDialog,     // the Open dialog came up
    OtherScreen,    // the focus moved to the other screen
    Transmitted,    // not a command key: typed as usual
};

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // what the keyboard delivers with it
};

const Key kCtrlV{"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "\x16"};
const Key kShiftIns{"Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier, ""};
const Key kCtrlZ{"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "\x1a"};
const Key kAltBackspace{"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, "\b"};
const Key kCtrlX{"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "\x18"};
const Key kShiftDel{"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier, "\x7f"};
const Key kCtrlC{"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03"};
const Key kCtrlIns{"Ctrl+Ins", Qt::Key_Insert, Qt::ControlModifier, ""};
const Key kCtrlS{"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "\x13"};
const Key kCtrlN{"Ctrl+N", Qt::Key_N, Qt::ControlModifier, "\x0e"};
const Key kCtrlO{"Ctrl+O", Qt::Key_O, Qt::ControlModifier, "\x0f"};
const Key kF6{"F6", Qt::Key_F6, Qt::NoModifier, ""};
const Key kShiftF6{"Shift+F6", Qt::Key_F6, Qt::ShiftModifier, ""};
const Key kCtrlB{"Ctrl+B", Qt::Key_B, Qt::ControlModifier, "\x02"};

struct Case {
    Key key;
    Screen screen;
    bool customerSet;
    Effect effect;
};

std::string Name(const Case& c)
{
    return std::string(c.key.name) + (c.screen == Screen::Comm ? " in the screen" : " in the local window") +
           (c.customerSet ? " with a customer set" : "");
}

std::vector<Case> Cases()
{
    // Edit commands: Copy in both screens, Undo/Cut/Paste in the local
    // window only. Save only without a customer set. New, Open and the pane
    // keys always. A customer set changes nothing else.
    struct Row {
        Key key;
        Effect inComm;
        Effect inLocal;
        bool needsNoCustomerSet;
    };
    const Row rows[] = {
        {kCtrlV, Effect::None, Effect::PasteLocal, false},
        {kShiftIns, Effect::None, Effect::PasteLocal, false},
        {kCtrlZ, Effect::None, Effect::UndoLocal, false},
        {kAltBackspace, Effect::None, Effect::UndoLocal, false},
        {kCtrlX, Effect::None, Effect::CutLocal, false},
        {kShiftDel, Effect::None, Effect::CutLocal, false},
        {kCtrlC, Effect::CopySelection, Effect::CopySelection, false},
        {kCtrlIns, Effect::CopySelection, Effect::CopySelection, false},
        {kCtrlS, Effect::SaveAsDialog, Effect::SaveAsDialog, true},
        {kCtrlN, Effect::NewConfig, Effect::NewConfig, false},
        {kCtrlO, Effect::OpenDialog, Effect::OpenDialog, false},
        {kF6, Effect::OtherScreen, Effect::OtherScreen, false},
        {kShiftF6, Effect::OtherScreen, Effect::OtherScreen, false},
        {kCtrlB, Effect::Transmitted, Effect::Transmitted, false},
    };
    std::vector<Case> cases;
    for (const Row& row : rows) {
        for (bool customer : {false, true}) {
            for (Screen screen : {Screen::Comm, Screen::Local}) {
                Effect effect = screen == Screen::Comm ? row.inComm : row.inLocal;
                if (customer && row.needsNoCustomerSet)
                    effect = Effect::None;
                cases.push_back({row.key, screen, customer, effect});
            }
        }
    }
    return cases;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << Name(c);
}

class ShortcutTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ShortcutTest, CommandKeysNeverReachThePort)
{
    const Case& c = GetParam();
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    QStringList args{QStringLiteral("-C3")};
    if (c.customerSet)
        args << QStringLiteral("-ACUST_KLOM_AT");
    velmora::testing::RunningApp run(args);
    ASSERT_TRUE(run.started);
    CLorvexView* view = run.view;
    view->Session().StopPolling();
    ASSERT_TRUE(view->Session().IsOpen());
    CConfigRecord& cfg = run.app.Document->Record;
    ASSERT_EQ(run.frame->Action(ID_FILE_SAVE)->isEnabled(), !c.customerSet);

    // The state every command could change.
    CVideoScreen* comm = view->CommScreen();
    CUserCmdScreen* local = view->LocalScreen();
    const uint16_t data[] = {'d', 'a', 't', 'a'};
    comm->AppendText(4, data);
    comm->selectAll();
    local->setPlainText(QStringLiteral("ab"));
    local->moveCursor(QTextCursor::End);
    local->insertPlainText(QStringLiteral("c"));  // an insertion to undo
    local->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    const int set = c.customerSet ? 9 : 12;
    cfg.SetCurrentSet(static_cast<uint8_t>(set));
    QWidget* target = c.screen == Screen::Comm ? static_cast<QWidget*>(comm) : local;
    QWidget* other = c.screen == Screen::Comm ? static_cast<QWidget*>(local) : comm;
    target->setFocus();
    ASSERT_TRUE(velmora::testing::WaitFor([&] { return QApplication::focusWidget() == target; }));

    velmora::testing::ModalWatcher watcher;
    QTest::sendKeyEvent(QTest::Click, target, c.key.key, QString::fromLatin1(c.key.text), c.key.modifiers);
    velmora::testing::ProcessEvents(20);

    // Everything queued for the port arrives before a marker sent after it.
    ASSERT_TRUE(view->Session().Write("!"));
    std::vector<unsigned char> sent;
    while (sent.empty() || sent.back() != '!') {
        const auto more = pty.Receive(1, std::chrono::milliseconds(5000));
        ASSERT_FALSE(more.empty()) << "marker lost";
        sent.insert(sent.end(), more.begin(), more.end());
    }
    sent.pop_back();
    if (c.effect == Effect::Transmitted && c.screen == Screen::Comm)
        EXPECT_EQ(sent, std::vector<unsigned char>(1, static_cast<unsigned char>(c.key.text[0])));
    else
        EXPECT_TRUE(sent.empty()) << velmora::testing::ToString(sent);

    QString expectLocal = QStringLiteral("abc");
    QString expectComm = QStringLiteral("data");
    QString expectClipboard = QStringLiteral("clip");
    QStringList expectDialogs;
    QWidget* expectFocus = target;
    int expectSet = set;
    switch (c.effect) {
    case Effect::None: break;
    case Effect::CopySelection: expectClipboard = c.screen == Screen::Comm ? expectComm : expectLocal; break;
    case Effect::CutLocal:
        expectClipboard = expectLocal;
        expectLocal.clear();
        break;
    case Effect::PasteLocal: expectLocal = QStringLiteral("clip"); break;
    case Effect::UndoLocal: expectLocal = QStringLiteral("ab"); break;
    case Effect::SaveAsDialog:
        expectDialogs << QStringLiteral("SaveAsDialog");
        expectFocus = nullptr;  // where the focus lands after a dialog is the platform's affair
        break;
    case Effect::NewConfig: expectSet = 10; expectFocus = nullptr; break;  // New refreshes the view and moves the focus
    case Effect::OpenDialog:
        expectDialogs << QStringLiteral("OpenDialog");
        expectFocus = nullptr;
        break;
    case Effect::OtherScreen: expectFocus = other; break;
    case Effect::Transmitted:
        if (c.screen == Screen::Local)
            expectLocal = QStringLiteral("\\x02");
        else
            expectComm += QStringLiteral("{STX}");
        break;
    }
    EXPECT_EQ(local->toPlainText(), expectLocal);
    EXPECT_EQ(comm->ShownText(), expectComm);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expectClipboard);
    EXPECT_EQ(watcher.names, expectDialogs);
    EXPECT_EQ(cfg.CurrentSet(), expectSet);
    if (expectFocus) {
        EXPECT_EQ(QApplication::focusWidget(), expectFocus);
    }
    if (c.effect == Effect::NewConfig) {
        EXPECT_EQ(run.app.Options.CustomerSetCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortcutTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = Name(info.param);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});
