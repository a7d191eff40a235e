// What the two figure programs share. They run during the build, offscreen,
// and picture the programs' real windows and dialogs with sample content
// for the user's guides, so a guide always shows the windows as built. The
// stage gives them a private home, profile and serial-port map, pseudo-
// terminals entered as COM ports, and a time limit: a figure program that
// hangs would hang the build.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

class QWidget;

namespace velmora::guide {

class FigureStage {
public:
    // Call before the QApplication exists: the environment is read then.
    FigureStage();
    ~FigureStage();
    FigureStage(const FigureStage&) = delete;
    FigureStage& operator=(const FigureStage&) = delete;

    bool Ready() const { return ready_; }
    // A raw pseudo-terminal entered as COMn; returns its master end (-1 on failure).
    int AddLine(int com);
    // Writes `bytes` to a master end.
    static void Send(int master, const std::string& bytes);

    // Ends the process with status 1 after `seconds`, whatever it is doing.
    static void Limit(int seconds);
    // Processes events until `done` holds or `ms` passed; true when it holds.
    static bool WaitFor(const std::function<bool()>& done, int ms = 10000);
    // Saves `widget` as FOLDER/NAME.png once the window has settled.
    static bool Save(QWidget* widget, const QString& folder, const QString& name);
    // Calls `open`, which brings up a modal dialog; lets `prepare` fill in
    // sample content, saves the dialog as FOLDER/NAME.png and closes it.
    static bool SaveModal(const QString& folder, const QString& name, const std::function<void()>& open,
                          const std::function<void(QWidget*)>& prepare = {});

private:
    QTemporaryDir home_;
    QString mapFolder_;
    int masters_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int slaves_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int lines_ = 0;
    bool ready_ = false;
};

} // namespace velmora::guide
