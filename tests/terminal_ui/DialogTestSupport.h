// Helpers for the dialog, character set and printing tests: a scripted
// answer for each modal window that opens, a raw pseudo-terminal whose
// far end can see a hang-up, and small widget look-ups.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;

namespace velmora::testing {

// Runs one handler per modal window, in the order they open. A window with
// no handler left is rejected and recorded as unexpected. Handlers that
// open another modal window must do so queued (ClickLater), so the script
// can answer that one too.
class ModalScript : public QObject {
public:
    ModalScript();
    ~ModalScript() override;
    ModalScript& Then(std::function<void(QWidget*)> handler);
    int Remaining() const { return static_cast<int>(handlers_.size()); }
    QStringList seen;        // object names of the windows, in order
    QStringList texts;       // texts of the message boxes
    QStringList unexpected;  // windows that found no handler

private:
    void Check();
    std::deque<std::function<void(QWidget*)>> handlers_;
    QTimer timer_;
};

// Clicks `button` once the current event has been handled.
void ClickLater(QAbstractButton* button);
// A child of `parent` by control id.
template <class W = QWidget>
W* Child(const QWidget* parent, int id)
{
    return parent->findChild<W*>(QString::number(id));
}

// The colour of the first place the screen shows `text`, and a selection of
// shown positions [from, to): through the line store's accessors where the
// screen has them, else through its text document.
template <class Screen>
QColor ColourOfShown(const Screen& screen, const QString& text)
{
    const qsizetype index = screen.ShownText().indexOf(text);
    if (index < 0)
        return {};
    if constexpr (requires { screen.ColourAt(0LL); }) {
        return screen.ColourAt(index);
    } else {
        QTextCursor found = screen.document()->find(text);
        return found.isNull() ? QColor() : found.charFormat().foreground().color();
    }
}

template <class Screen>
void SelectShown(Screen& screen, long long from, long long to)
{
    if constexpr (requires { screen.Select(0LL, 0LL); }) {
        screen.Select(from, to);
    } else {
        QTextCursor cursor(screen.document());
        cursor.setPosition(static_cast<int>(from));
        cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
        screen.setTextCursor(cursor);
    }
}

// A pseudo-terminal whose slave side the test can let go of, so that the
// master sees a hang-up when the last other holder closes it.
class HangUpPty {
public:
    HangUpPty();
    ~HangUpPty();
    HangUpPty(const HangUpPty&) = delete;
    HangUpPty& operator=(const HangUpPty&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }
    // Closes the test's own slave descriptor.
    void ReleaseSlave();
    // Whether the master reports a hang-up now.
    bool HungUp() const;
    // The output speed of the line (the slave's settings, read through the
    // master).
    unsigned Speed() const;
    void Send(const std::string& bytes);
    // Everything that arrives until `count` bytes came or 3 s passed.
    std::string Receive(size_t count);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace velmora::testing
