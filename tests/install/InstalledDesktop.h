// A desktop session for the installed programs: a private home, profile,
// port map and no machine ports, the installed bin folder first on PATH,
// and the installed simulator and a program started as its menu entry
// starts it. Both are ended when the session ends.
#pragma once

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace velmora::installtest {

class InstalledDesktop {
public:
    // `platform`: the Qt platform the started programs use ("offscreen",
    // "xcb").
    explicit InstalledDesktop(const QString& platform);
    ~InstalledDesktop();
    InstalledDesktop(const InstalledDesktop&) = delete;
    InstalledDesktop& operator=(const InstalledDesktop&) = delete;

    QString Home(const QString& relative) const;
    QProcessEnvironment& Environment() { return env_; }
    QProcess& Program() { return program_; }

    // The installed simulator entered as COMn; true once it says so.
    bool StartSimulator(int com, int timeoutMs = 10000);
    // Starts the menu entry of `app` as a launcher does for `file`, the
    // program found on PATH.
    bool StartFromEntry(const QString& app, const QString& file);

private:
    velmora::testing::TempDir home_;
    QProcessEnvironment env_;
    QProcess simulator_;
    QProcess program_;
};

} // namespace velmora::installtest
