// F1 anywhere in the terminal: the main window, an open menu, a modal
// dialog (its own context, else the frame's), a popup inside a dialog.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"

#include "common/ui/HelpRouter.h"
#include "common/ui/HelpWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::WaitFor;

namespace {

// The context of the help window now shown; 0 when none is open.
int ShownContext()
{
    ui::HelpWindow* window = ui::HelpWindow::Current();
    return window && window->isVisible() ? window->Context() : 0;
}

void CloseHelp()
{
    if (ui::HelpWindow* window = ui::HelpWindow::Current())
        window->close();
    WaitFor([] { return ui::HelpWindow::Current() == nullptr; });
}

// Presses F1 on whatever has the keyboard: an open popup, the modal
// dialog's focus widget, or the main window's.
void PressF1()
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_F1);
}

// Opens a menu of the menu bar as a click on its title does.
QMenu* OpenMenu(CMainFrame* frame, int index)
{
    QAction* title = frame->menuBar()->actions().at(index);
    frame->menuBar()->setActiveAction(title);
    if (!WaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }))
        return nullptr;
    return title->menu();
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{});
        ASSERT_TRUE(run->started);
        CloseHelp();
    }
    void TearDown() override
    {
        run.reset();
        CloseHelp();
    }
    // Runs `dialog` modally, presses F1 in it once it is up (or in what
    // `open` opens inside it) and closes it; returns the context shown.
    int F1In(QDialog& dialog, const std::function<void()>& open = {})
    {
        int shown = -1;
        QTimer::singleShot(0, &dialog, [&] {
            WaitFor([&] { return QApplication::activeModalWidget() == &dialog; });
            if (open)
                open();
            PressF1();
            WaitFor([&] { return ShownContext() != 0; }, 500);
            shown = ShownContext();
            CloseHelp();
            while (QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
            dialog.reject();
        });
        dialog.exec();
        return shown;
    }

    // The main window active again (a closed help window took it away),
    // with the focus on the communications screen.
    void FocusScreen()
    {
        run->frame->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return run->frame->isActiveWindow(); }));
        run->view->CommScreen()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == run->view->CommScreen(); }));
    }

    std::unique_ptr<velmora::testing::RunningApp> run;
};

} // namespace

TEST_F(HelpTest, F1InTheMainWindowShowsTheWindowsContext)
{
    FocusScreen();
    PressF1();
    EXPECT_EQ(ShownContext(), HelpContextMainWindow);
    CloseHelp();
    run->frame->HelpContext = 0;  // 0 means the default
    FocusScreen();
    PressF1();
    EXPECT_EQ(ShownContext(), HelpContextMainWindow);
}

TEST_F(HelpTest, F1InAnOpenMenuShows103AndClosesTheMenu)
{
    for (int menu = 0; menu < 3; ++menu) {
        QMenu* open = OpenMenu(run->frame, menu);
        ASSERT_NE(open, nullptr) << menu;
        PressF1();
        EXPECT_EQ(ShownContext(), HelpContextMainWindow) << menu;
        EXPECT_FALSE(open->isVisible()) << menu;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << menu;
        CloseHelp();
    }
}

TEST_F(HelpTest, AMenuWithAContextOfItsOwnShowsThatOne)
{
    QMenu* help = run->frame->menuBar()->actions().at(2)->menu();
    ui::HelpRouter::SetContext(help, HelpContextSerialPort);
    ASSERT_EQ(OpenMenu(run->frame, 2), help);
    PressF1();
    EXPECT_EQ(ShownContext(), HelpContextSerialPort);
    CloseHelp();
    ASSERT_NE(OpenMenu(run->frame, 0), nullptr);  // the others still follow the window
    PressF1();
    EXPECT_EQ(ShownContext(), HelpContextMainWindow);
}

TEST_F(HelpTest, AfterADialogThatSetTheFramesContextAMenuShows103Again)
{
    // What the Setup dialog does: the frame's context is 107 while it is open.
    QDialog setup(run->frame);
    run->frame->HelpContext = HelpContextSetup;
    EXPECT_EQ(F1In(setup), HelpContextSetup);
    run->frame->HelpContext = CMainFrame::DefaultHelpContext;
    ASSERT_NE(OpenMenu(run->frame, 2), nullptr);
    PressF1();
    EXPECT_EQ(ShownContext(), HelpContextMainWindow);
}

TEST_F(HelpTest, AModalDialogsOwnContextWinsOverTheFrames)
{
    run->frame->HelpContext = HelpContextSetup;
    QDialog serialPort(run->frame);
    ui::HelpRouter::SetContext(&serialPort, HelpContextSerialPort);
    EXPECT_EQ(F1In(serialPort), HelpContextSerialPort);

    // A message box over that dialog takes the dialog's context.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lorvex"), QStringLiteral("text"), QMessageBox::Ok, &serialPort);
    int shownInBox = -1;
    QTimer::singleShot(0, &serialPort, [&] {
        WaitFor([&] { return QApplication::activeModalWidget() == &serialPort; });
        QTimer::singleShot(0, &box, [&] {
            WaitFor([&] { return QApplication::activeModalWidget() == &box; });
            PressF1();
            shownInBox = ShownContext();
            CloseHelp();
            box.accept();
        });
        box.exec();
        serialPort.reject();
    });
    serialPort.exec();
    EXPECT_EQ(shownInBox, HelpContextSerialPort);
}

TEST_F(HelpTest, AnOpenComboListInADialogKeepsTheDialogsContext)
{
    QDialog dialog(run->frame);
    ui::HelpRouter::SetContext(&dialog, HelpContextSerialPort);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    (new QVBoxLayout(&dialog))->addWidget(combo);
    const int shown = F1In(dialog, [&] {
        combo->setFocus();
        combo->showPopup();
        WaitFor([] { return QApplication::activePopupWidget() != nullptr; });
    });
    EXPECT_EQ(shown, HelpContextSerialPort);
}

TEST_F(HelpTest, NoHelpMeansF1DoesNothing)
{
    QDialog about(run->frame);
    ui::HelpRouter::SetContext(&about, ui::HelpRouter::NoHelp);
    EXPECT_EQ(F1In(about), 0);
    run->frame->HelpContext = ui::HelpRouter::NoHelp;
    FocusScreen();
    PressF1();
    EXPECT_EQ(ShownContext(), 0);
}
