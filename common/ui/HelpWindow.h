// A small window that shows the programs' help pages, one page per help
// context number, from the pages bundled with the program.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace velmora::ui {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the page of `context` for `program` ("lorvex" or "keyloom"),
    // reusing the one help window of the application. Unknown contexts show
    // the program's contents page.
    static HelpWindow* Show(QWidget* parent, const QString& program, int context);
    // The open help window, or nullptr.
    static HelpWindow* Current();

    int Context() const { return context_; }
    QString Program() const { return program_; }
    QString PageTitle() const;

    // The resource path of a page; empty when there is none.
    static QString PagePath(const QString& program, int context);

private:
    explicit HelpWindow(QWidget* parent);
    void ShowPage(const QString& program, int context);

    QTextBrowser* browser_ = nullptr;
    QString program_;
    int context_ = 0;
};

} // namespace velmora::ui
