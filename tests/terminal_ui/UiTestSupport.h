// Helpers for the terminal's widget tests: a clean environment per test,
// a pseudo-terminal entered as a COM port, the running application, and a
// watcher that answers modal boxes.
#pragma once

#include "tests/support/EventWait.h"
#include "terminal/ui/CLorvexApp.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::lorvex {
class CLorvexView;
class CMainFrame;
}

namespace velmora::testing {

// Temporary home, Documents, configuration and port map.
class CleanEnvironment {
public:
    CleanEnvironment();
    ~CleanEnvironment();
    const std::string& Home() const { return home_.Path(); }
    TestPortMap& Ports() { return ports_; }
    QString DefaultParametersFile() const;

private:
    TempDir home_;
    ScopedEnv homeEnv_;
    ScopedEnv configEnv_;
    ScopedEnv runtimeEnv_;
    TestPortMap ports_;
};

// Answers every modal box that opens while it lives: message boxes get the
// queued answers in order, then `answer`; file dialogs choose the queued
// files in order and are accepted, then rejected; other dialogs are
// rejected. Records what it saw.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);
    void QueueAnswers(const QList<QMessageBox::StandardButton>& answers) { answers_ += answers; }
    void QueueFiles(const QStringList& paths) { files_ += paths; }
    QStringList texts;
    QStringList names;

private:
    void Check();
    QMessageBox::StandardButton answer_;
    QList<QMessageBox::StandardButton> answers_;
    QStringList files_;
    QTimer timer_;
};

// Processes events until `done` holds or the time runs out.
// The shared wait, with this program's time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000);

// The application started with `arguments` (-H is added).
struct RunningApp {
    explicit RunningApp(const QStringList& arguments);
    ~RunningApp();
    lorvex::CLorvexApp app;
    lorvex::CLorvexView* view = nullptr;
    lorvex::CMainFrame* frame = nullptr;
    bool started = false;
};

// The bytes a string of the test names.
std::vector<unsigned char> Bytes(std::initializer_list<int> values);

} // namespace velmora::testing
