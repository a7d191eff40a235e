/*
 * Builds the fixtures the widget tests share. A private home directory is set up, with the
 * environment variables and QSettings paths pointed into it. A simulator is started on a
 * pseudo-terminal's master end, and the slave end's path is entered in that environment's port map
 * under a COM number. A timer-driven watcher answers modal windows. The running application comes
 * with shortcuts that find Home-tab controls by the object name of their id. Tests build
 * SetupEnvironment first, then SimulatedDevice (it links into the environment's port map), then
 * RunningSetup and a ModalWatcher to answer the boxes that Find and the other actions open.
 */
#include "tests/wedge_ui/WedgeUiTestSupport.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"
#include "wedge_setup/ui/CMainFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::testing {

using namespace velmora::keyloom;

SetupEnvironment::SetupEnvironment()
    : homeEnv_("HOME", home_.Path()),
      configEnv_("XDG_CONFIG_HOME", home_.File(".config")),
      runtimeEnv_("XDG_RUNTIME_DIR", home_.Path())
{
    // The same directory is also XDG_RUNTIME_DIR, and Qt checks that the runtime directory is
    // private to the user (mode 0700) and complains otherwise.
    chmod(home_.Path().c_str(), 0700);
    // Both formats are redirected, so the application's profile lands under the temporary .config
    // whichever QSettings format it uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home_.File(".config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home_.File(".config")));
}

SetupEnvironment::~SetupEnvironment() = default;

QString SetupEnvironment::Path(const QString& name) const
{
    // Plain concatenation under the temporary home, e.g. Path("offline.KLom_AT") gives
    // "<home>/offline.KLom_AT"; nothing is created or checked.
    return QString::fromStdString(home_.Path()) + QLatin1Char('/') + name;
}

// pty_ is declared before sim_, so the pseudo-terminal exists by the time the body uses its ends.
SimulatedDevice::SimulatedDevice(SetupEnvironment& env, int com, keyloom::sim::Options options) : sim_(std::move(options))
{
    // Programs the test starts (a terminal) must not inherit the line's
    // ends: what they hold open should be what they opened themselves.
    for (int fd : {pty_.Master(), pty_.Slave()})
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    // The application, started later, sees COMn as this slave path, while the simulator serves the
    // master end below.
    env.Ports().Link(com, pty_.SlavePath());
    sim_.Start(pty_.Master());
}

ModalWatcher::ModalWatcher(QMessageBox::StandardButton answer) : answer_(answer)
{
    // A modal box runs its own event loop, and this timer keeps firing inside it, which is how
    // Check gets to answer boxes opened by blocking calls.
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Check);
    timer_.start(10);
}

void ModalWatcher::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Skipping the widget now in the handler's hands keeps the handler from being entered again
    // for the same dialog on later ticks.
    if (!modal || modal == handling_)
        return;
    names << modal->objectName();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts << box->text();
        // Clicking the matching button goes through the box's own button path; when the box lacks
        // that button, done() still ends it with the answer as its result code.
        if (QAbstractButton* button = box->button(answer_))
            button->click();
        else
            box->done(answer_);
    } else if (handler) {
        // The handler may open boxes of its own; they are answered meanwhile.
        handling_ = modal;
        handler(modal);
        // Cleared after the handler returns, so a later modal that reuses the same address is not
        // mistaken for the one already handled.
        handling_ = nullptr;
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Modal widgets that are neither message boxes nor dialogs, with no handler set, are left
        // open.
        dialog->reject();
    }
}

RunningSetup::RunningSetup(const QStringList& arguments)
{
    app.InitInstance(arguments);
    view = app.View;
    frame = app.MainFrame;
    // home stays null when no view was created, and the HomeControl lookups then cannot be used.
    home = view ? view->Home() : nullptr;
    if (frame) {
        frame->activateWindow();
        // Activation can fail under some window managers; keyboard focus on the frame is the
        // fallback so typed keys still reach the window.
        if (!QTest::qWaitForWindowActive(frame, 2000))
            frame->setFocus();
    }
}

RunningSetup::~RunningSetup()
{
    // Tests end without a save prompt unless they test it.
    if (app.Document)
        app.Document->Modified = false;
}

// These lookups return null when no child has the id's object name or the child is of another
// type.
QAbstractButton* RunningSetup::Button(int id) const
{
    return HomeControl<QAbstractButton>(id);
}

QCheckBox* RunningSetup::Check(int id) const
{
    return HomeControl<QCheckBox>(id);
}

QLineEdit* RunningSetup::Edit(int id) const
{
    return HomeControl<QLineEdit>(id);
}

void RunningSetup::Click(int id) const
{
    ClickButton(Button(id));
}

// Clicks go through QTest as real mouse events, so they reach the widget the way a user's would,
// rather than calling click().
void ClickButton(QAbstractButton* button)
{
    // A box answers clicks on its indicator and text only, not on the
    // rest of a wide cell.
    QPoint at = button->rect().center();
    // The style needs an option filled from the widget itself to place the indicator as it is
    // drawn.
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QCheckBox*>(button))
        at = button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    else if (qobject_cast<QRadioButton*>(button))
        at = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

void RunningSetup::Type(int id, const QString& text) const
{
    QLineEdit* edit = Edit(id);
    // Focus moves only inside the active window (a closed box may leave
    // the window waiting to be activated again).
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame, 2000))
        ADD_FAILURE() << "the window is not active";
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    // Select-all then Delete empties the field first, e.g. "1234" becomes "" before "2000" is
    // typed, so the new text replaces the old rather than being appended to it.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Leaving the field commits it.
    Button(IDC_FIND)->setFocus(Qt::TabFocusReason);
}

// Unlike Click, this calls click() directly; the result is the view's connection state read as
// soon as click() returns.
bool RunningSetup::Find() const
{
    Button(IDC_FIND)->click();
    return view->Connected();
}

QStringList RunningSetup::StatusTexts() const
{
    QStringList texts;
    for (int i = 0; i < CKeyloom_AT_SetupView::PageCount; ++i)
        texts << view->Page(i)->StatusText();
    return texts;
}

// Each colour is the WindowText of the page's status label; a page without that label yields an
// invalid QColor, which never equals a valid expected colour.
std::vector<QColor> RunningSetup::StatusColors() const
{
    std::vector<QColor> colours;
    for (int i = 0; i < CKeyloom_AT_SetupView::PageCount; ++i) {
        const auto* line = view->Page(i)->findChild<QLabel*>(IdName(IDC_HOME_STATUS));
        colours.push_back(line ? line->palette().color(QPalette::WindowText) : QColor());
    }
    return colours;
}

::testing::AssertionResult AllStatusLines(const RunningSetup& run, int kind, const QColor& colour)
{
    const QStringList texts = run.StatusTexts();
    const std::vector<QColor> colours = run.StatusColors();
    for (int i = 0; i < CKeyloom_AT_SetupView::PageCount; ++i) {
        // Page 0 is Home, which has its own wording for each kind; every other page uses the
        // shared page text.
        const QString expected = i == 0 ? CTab_Home::HomeStatusText(kind) : CTabPage::PageStatusText(kind);
        // The first mismatch ends the check, text before colour, and names the page so the failure
        // says where.
        if (texts[i] != expected)
            return ::testing::AssertionFailure() << "page " << i << " says \"" << texts[i].toStdString() << "\"";
        if (colours[static_cast<size_t>(i)] != colour)
            return ::testing::AssertionFailure() << "page " << i << " colour " << colours[static_cast<size_t>(i)].name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

keyloom::SetupBlocks DeviceSetup()
{
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetGapTimeMs(1234);
    b.Parameters.SetInputAutoBaud(0);
    // The tests expect baud code 8 with parity 'E' and 7 data bits to show on Home as
    // "19.2K-E-7-1".
    b.Parameters.SetInputBaudCode(8);
    b.Parameters.SetInputParity('E');
    b.Parameters.SetInputDataBits(7);
    b.Parameters.SetEopOnGapTime(1);
    b.Parameters.SetPushSwitchEnabled(1);
    b.Parameters.Reserved()[3] = 0x5A;
    b.Parameters.SetPresetByte(33);
    // Parsing index 1 is the second group, shown on Home as IDC_PARSING_GROUP_2.
    b.Parsing[1].SetGroupEnabled(1);
    b.Parsing[1].MatchString()[0] = 'K';
    b.Parsing[2].Reserved()[19] = 0xA5;
    return b;
}

} // namespace velmora::testing
