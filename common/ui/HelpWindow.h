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
    // the program's contents page. While a modal dialog is open the window
    // belongs to that dialog, so the dialog does not block it, and stands
    // beside it; when the dialog closes it goes back to `parent`.
    static HelpWindow* Show(QWidget* parent, const QString& program, int context);
    // The open help window, or nullptr.
    static HelpWindow* Current();

    int Context() const { return context_; }
    QString Program() const { return program_; }
    QString PageTitle() const;

    // The resource path of a page; empty when there is none.
    static QString PagePath(const QString& program, int context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HelpWindow(QWidget* parent);
    void ShowPage(const QString& program, int context);
    // Makes `owner` the window's parent, keeping its place and visibility;
    // a dialog owner is watched for closing.
    void Attach(QWidget* owner);
    // Beside `dialog` on its screen, on the side with room, never over it
    // when the screen allows.
    void PlaceBeside(const QWidget* dialog);

    QWidget* home_ = nullptr;

    QTextBrowser* browser_ = nullptr;
    QString program_;
    int context_ = 0;
};

} // namespace velmora::ui
