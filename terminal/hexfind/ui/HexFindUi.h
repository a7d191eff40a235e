// The hex view and Find on the communications screen: the "Hex View"
// command (appended to the Edit menu, offered in the screen's context menu
// by the frame, Ctrl+Shift+H, kept in the profile), the hex view shown over
// the text in its place, hex pairs typed there sent as bytes, and the find
// bar under the screen (Ctrl+F). It reaches the screen only through the
// hooks the frame gives it.
#pragma once

#include "terminal/core/CScreenLines.h"
#include "terminal/hexfind/core/ByteHistory.h"
#include "terminal/hexfind/core/HexInput.h"
#include "terminal/hexfind/core/HistoryFind.h"

#include <QColor>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace velmora::lorvex::hexfind {

class CFindBar;
class CHexView;

struct ScreenHooks {
    QAbstractScrollArea* screen = nullptr;  // the communications screen
    const CScreenLines* lines = nullptr;    // its text
    const ByteHistory* bytes = nullptr;     // its bytes
    QColor received;
    QColor sent;
    // Selects text as shown (positions of the text as shown) and brings it into view.
    std::function<void(long long from, long long to)> selectShown;
    // The text's selection as shown (from == to: none).
    std::function<std::pair<long long, long long>()> shownSelection;
    // Position of the text as shown at the top left of the text view, and
    // whether its end is in view.
    std::function<long long()> topShownIndex;
    std::function<bool()> endInView;
    // Sends bytes typed as hex (and shows them as sent).
    std::function<void(const QByteArray&)> send;
    // Copy and Print take another view's text (none: the text's own).
    std::function<void(std::function<QString(bool whole)>)> setShownView;
};

class HexFindUi : public QObject {
    Q_OBJECT
public:
    // The profile's key of the view last chosen.
    static constexpr const char* HexViewKey = "Settings/HexView";

    HexFindUi(QWidget* frame, QMenu* menu, ScreenHooks hooks);

    QAction* HexAction() const { return hexAction_; }
    QAction* FindAction() const { return findAction_; }
    CHexView* HexView() const { return hexView_; }
    // The find bar, once Find opened it.
    CFindBar* FindBar() const { return findBar_; }

    bool HexShown() const;
    void SetHexShown(bool shown);
    void OpenFind();
    // The next (or previous) match, wrapping round.
    void Find(bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A hex view key: hex pairs are sent, movement keys scroll, the rest is
    // refused with a beep. False for keys left to the screen (Copy).
    bool HexKey(QKeyEvent* event);
    // Matches searched again; the current one found again by its place.
    void Research();
    // The half-typed digit in the hex view's corner.
    void ShowPending();
    void ShowCount();
    void ShowCurrent();
    // What the history looks like now, to see whether it changed.
    std::pair<long long, long long> Signature() const;

    ScreenHooks hooks_;
    QAction* hexAction_ = nullptr;
    QAction* findAction_ = nullptr;
    CHexView* hexView_ = nullptr;
    CFindBar* findBar_ = nullptr;
    HexInput input_;
    QTimer recount_;  // "n of m" kept right while text arrives and goes
    std::pair<long long, long long> searched_{-1, -1};
    std::vector<TextMatch> textMatches_;
    std::optional<CScreenLines::Pos> textCurrent_;
    std::vector<long long> byteMatches_;
    std::optional<long long> byteCurrent_;
    int byteLength_ = 0;
};

} // namespace velmora::lorvex::hexfind
