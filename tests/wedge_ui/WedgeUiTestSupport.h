// Helpers for the setup utility's widget tests: a clean environment (home,
// profile, port map), simulated Keyloom ATs on pseudo-terminals entered as
// COM ports, the running application, a watcher that answers modal boxes,
// and short ways to reach the Home tab's controls and every status line.
#pragma once

#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"
#include "tools/keyloom_sim/KeyloomSimulator.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CTab_Home.h"
#include "wedge_setup/ui/ControlIds.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QWidget;

namespace velmora::keyloom {
class CKeyloom_AT_SetupView;
class CMainFrame;
}

namespace velmora::testing {

// Temporary home, configuration (the profile) and port map.
class SetupEnvironment {
public:
    SetupEnvironment();
    ~SetupEnvironment();
    const std::string& Home() const { return home_.Path(); }
    TestPortMap& Ports() { return ports_; }
    QString Path(const QString& name) const;

private:
    TempDir home_;
    ScopedEnv homeEnv_;
    ScopedEnv configEnv_;
    ScopedEnv runtimeEnv_;
    TestPortMap ports_;
};

// A simulated Keyloom AT on its own pseudo-terminal, entered as COMn.
class SimulatedDevice {
public:
    SimulatedDevice(SetupEnvironment& env, int com, keyloom::sim::Options options = {});
    keyloom::sim::KeyloomSimulator& Sim() { return sim_; }
    const std::string& SlavePath() const { return pty_.SlavePath(); }

private:
    PtyPair pty_;
    keyloom::sim::KeyloomSimulator sim_;
};

// Answers every modal box that opens while it lives: message boxes get
// `answer` (and their texts are recorded); another dialog goes to `handler`
// when one is set, else it is rejected.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);
    std::function<void(QWidget*)> handler;
    QStringList texts;  // message-box texts, in order
    QStringList names;  // objectName of every modal box seen

private:
    void Check();
    QMessageBox::StandardButton answer_;
    QTimer timer_;
    QWidget* handling_ = nullptr;
};

// Processes events until `done` holds or the time runs out.
// The shared wait, with this program's time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// The setup utility started with `arguments`, its window active.
struct RunningSetup {
    explicit RunningSetup(const QStringList& arguments = {});
    ~RunningSetup();
    keyloom::CKeyloom_AT_SetupApp app;
    keyloom::CKeyloom_AT_SetupView* view = nullptr;
    keyloom::CMainFrame* frame = nullptr;
    keyloom::CTab_Home* home = nullptr;

    template <typename T = QWidget>
    T* HomeControl(int id) const;
    QAbstractButton* Button(int id) const;
    QCheckBox* Check(int id) const;
    QLineEdit* Edit(int id) const;

    // Clicks a Home button or box with the mouse.
    void Click(int id) const;
    // Types `text` over the contents of a Home field, then leaves it.
    void Type(int id, const QString& text) const;
    // Find with the answers `watcher` gives; true when the device was read.
    bool Find() const;

    // Every page's status line, tab order, and its colour.
    QStringList StatusTexts() const;
    std::vector<QColor> StatusColors() const;
};

template <typename T>
T* RunningSetup::HomeControl(int id) const
{
    return home->findChild<T*>(keyloom::IdName(id));
}

// Clicks a button or a box (on its indicator) with the mouse.
void ClickButton(QAbstractButton* button);

// Every status line shows the text of this kind (Home its own) in `colour`.
::testing::AssertionResult AllStatusLines(const RunningSetup& run, int kind, const QColor& colour);

// A configuration with something in every kind of field, reserved bytes too.
keyloom::SetupBlocks DeviceSetup();

} // namespace velmora::testing
