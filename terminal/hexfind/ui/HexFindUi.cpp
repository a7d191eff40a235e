/*
 * Puts a hex view and a find bar on the communications screen, reaching the screen only through
 * the ScreenHooks callbacks. The constructor builds the two actions and a hidden CHexView laid
 * over the screen. It also installs an event filter on the screen that keeps the overlay's size
 * and font in step and sends key presses to HexKey while the overlay shows. SetHexShown carries
 * the selection or the scroll place between text positions and byte rows each time the view
 * switches. Find, Research, ShowCount and ShowCurrent share the match lists and the current match.
 * While the bar is open, the recount_ timer searches again once a second, but only when Signature
 * shows the history changed.
 */
#include "terminal/hexfind/ui/HexFindUi.h"

#include "terminal/hexfind/ui/CFindBar.h"
#include "terminal/hexfind/ui/CHexView.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

namespace velmora::lorvex::hexfind {

namespace {

// Keys that StepMatch and IndexOfMatch use to order matches and to recognise the current one: a
// text match by its start position, a byte match by its offset.
auto PosKey = [](const TextMatch& m) { return m.from; };
auto OffsetKey = [](long long offset) { return offset; };

} // namespace

HexFindUi::HexFindUi(QWidget* frame, QMenu* menu, ScreenHooks hooks) : QObject(frame), hooks_(std::move(hooks))
{
    hexAction_ = new QAction(QStringLiteral("Hex View"), this);
    hexAction_->setObjectName(QStringLiteral("HexView"));
    hexAction_->setCheckable(true);
    hexAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    hexAction_->setStatusTip(QStringLiteral("Show the communications as bytes in hex"));
    findAction_ = new QAction(QStringLiteral("Find"), this);
    findAction_->setObjectName(QStringLiteral("Find"));
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findAction_->setStatusTip(QStringLiteral("Find in the communications history"));
    // Without a menu the actions go on the frame itself, so their shortcuts stay reachable.
    if (menu) {
        menu->addSeparator();
        menu->addAction(hexAction_);
        menu->addAction(findAction_);
    } else {
        frame->addAction(hexAction_);
        frame->addAction(findAction_);
    }
    // The hex view is a child of the screen and covers it exactly; it starts hidden, so the text
    // shows until the action is checked.
    hexView_ = new CHexView(*hooks_.bytes, hooks_.received, hooks_.sent, hooks_.screen);
    hexView_->setFont(hooks_.screen->font());
    hexView_->setGeometry(hooks_.screen->rect());
    hexView_->hide();
    // From here on the screen's resizes, font changes and key presses pass through eventFilter.
    hooks_.screen->installEventFilter(this);
    // Focus goes back to the screen because keys for the hex view are read by the filter on the
    // screen.
    connect(hexView_, &CHexView::Clicked, this, [this] { hooks_.screen->setFocus(Qt::MouseFocusReason); });
    connect(hexView_, &CHexView::ContextMenuAsked, this, [this](QPoint global) {
        // The request becomes a context menu event on the screen, at the point mapped into its
        // coordinates, so the screen's own menu opens over the hex view.
        QContextMenuEvent event(QContextMenuEvent::Mouse, hooks_.screen->mapFromGlobal(global), global);
        QCoreApplication::sendEvent(hooks_.screen, &event);
    });
    connect(hexAction_, &QAction::toggled, this, [this](bool on) {
        SetHexShown(on);
        QSettings().setValue(QLatin1String(HexViewKey), on);
    });
    connect(findAction_, &QAction::triggered, this, &HexFindUi::OpenFind);
    // The timer runs only between OpenFind and the bar's Closed signal.
    recount_.setInterval(1000);
    connect(&recount_, &QTimer::timeout, this, [this] {
        // Comparing signatures avoids searching the whole history every second when nothing
        // arrived or scrolled away.
        if (Signature() != searched_) {
            Research();
            ShowCount();
        }
    });
    // This runs after the connections, so restoring the saved choice goes through toggled and
    // SetHexShown like a user's click.
    if (QSettings().value(QLatin1String(HexViewKey), false).toBool())
        hexAction_->setChecked(true);
}

bool HexFindUi::HexShown() const
{
    return !hexView_->isHidden();
}

void HexFindUi::SetHexShown(bool shown)
{
    // Already in the asked state: only the action's check is brought in line, and the selection
    // and scroll place are left alone.
    if (shown == HexShown()) {
        hexAction_->setChecked(shown);
        return;
    }
    const ByteHistory& bytes = *hooks_.bytes;
    const CScreenLines& lines = *hooks_.lines;
    if (shown) {
        // The place and the selection go over by the text lines that show them.
        const auto [from, to] = hooks_.shownSelection();
        // A non-empty text selection maps to the rows holding its lines. The last row comes from
        // EndOfLine(last) - 1, the last byte of the last line, held at or after the first line's
        // start so that an empty line still gives a row.
        if (to > from) {
            const long long first = lines.FromShownIndex(from).line;
            const long long last = lines.FromShownIndex(to).line;
            hexView_->SelectRows(bytes.RowOf(bytes.OffsetOfLine(first)),
                                 bytes.RowOf(std::max(bytes.OffsetOfLine(first), bytes.EndOfLine(last) - 1)));
        } else {
            hexView_->ClearSelection();
        }
        // Any half-typed digit from an earlier visit is dropped.
        input_.Reset();
        ShowPending();
        hexView_->setGeometry(hooks_.screen->rect());
        hexView_->show();
        hexView_->raise();
        // A text view at its end makes the hex view follow the end; otherwise the hex view scrolls
        // to the row holding the top shown text line.
        if (hooks_.endInView())
            hexView_->ScrollToEnd();
        else
            hexView_->ScrollToRow(bytes.RowOf(bytes.OffsetOfLine(lines.FromShownIndex(hooks_.topShownIndex()).line)));
        // From now on, Copy and Print take the hex rows' text.
        hooks_.setShownView([this](bool whole) { return hexView_->RowsText(whole); });
    } else {
        // Read while the view still shows; at the end, the text view is left where it is.
        const bool atEnd = hexView_->AtEnd();
        hexView_->hide();
        hooks_.setShownView({});
        if (hexView_->HasSelection()) {
            // The first selected row maps to the line of its first byte. The last maps to the line
            // of its last byte, where count - 1 is held at 0 so an empty row uses its own offset.
            const long long first = bytes.LineOfOffset(bytes.RowAt(hexView_->SelectionFirstRow()).offset);
            const ByteHistory::Row lastRow = bytes.RowAt(hexView_->SelectionLastRow());
            const long long last = bytes.LineOfOffset(lastRow.offset + std::max(0, lastRow.count - 1));
            // Only lines the text still holds can be selected; otherwise the text selection stays
            // as it was.
            if (lines.Holds(first) && lines.Holds(last))
                hooks_.selectShown(lines.ShownIndex({first, 0}), lines.ShownIndex({last, lines.Length(last)}));
        } else if (!atEnd && bytes.RowCount() > 0) {
            const long long line = bytes.LineOfOffset(bytes.RowAt(hexView_->TopRow()).offset);
            if (lines.Holds(line)) {
                const long long index = lines.ShownIndex({line, 0});
                hooks_.selectShown(index, index);
            }
        }
    }
    hexAction_->setChecked(shown);
    // Matches from the other mode mean nothing here. searched_ is reset to force the search, the
    // current matches and highlight are dropped, and the count is shown again.
    if (findBar_) {
        findBar_->SetHexMode(shown);
        searched_ = {-1, -1};
        textCurrent_.reset();
        byteCurrent_.reset();
        hexView_->SetMatch(0, 0);
        Research();
        ShowCount();
    }
}

void HexFindUi::OpenFind()
{
    // The bar is made once, on the first Find, and reused after.
    if (!findBar_) {
        // Under the screen: in its grid, below everything in the screen's
        // cell, or after it in a box.
        QWidget* parent = hooks_.screen->parentWidget();
        findBar_ = new CFindBar(parent);
        // A grid gets a new row below its last, spanning all its columns (at least one). A box
        // gets the bar just after the screen. With neither layout the bar is only a child of the
        // parent.
        if (auto* grid = qobject_cast<QGridLayout*>(parent ? parent->layout() : nullptr)) {
            grid->addWidget(findBar_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        } else if (auto* box = qobject_cast<QBoxLayout*>(parent ? parent->layout() : nullptr)) {
            box->insertWidget(box->indexOf(hooks_.screen) + 1, findBar_);
        }
        findBar_->SetHexMode(HexShown());
        connect(findBar_, &CFindBar::FindNext, this, [this] { Find(true); });
        connect(findBar_, &CFindBar::FindPrevious, this, [this] { Find(false); });
        connect(findBar_, &CFindBar::TextEdited, this, [this] {
            // A new search starts at the newest match.
            textCurrent_.reset();
            byteCurrent_.reset();
            searched_ = {-1, -1};
            Find(false);
        });
        // Closing stops the timer, removes the hex highlights and hands focus back to the screen.
        connect(findBar_, &CFindBar::Closed, this, [this] {
            recount_.stop();
            hexView_->SetMatch(0, 0);
            hexView_->SetMatches({}, 0);
            hooks_.screen->setFocus(Qt::OtherFocusReason);
        });
    }
    findBar_->Open();
    // Restarted on each open, so the first recount comes a second later.
    recount_.start();
}

std::pair<long long, long long> HexFindUi::Signature() const
{
    // In hex mode, a new revision or a moved first byte means the bytes changed.
    if (HexShown())
        return {static_cast<long long>(hooks_.bytes->Revision()), hooks_.bytes->Begin()};
    const CScreenLines& lines = *hooks_.lines;
    // The text's signature is the first line's id plus one number folding the last line's id and
    // its length, so both new lines and text added to the last line register.
    return {lines.FirstId(), lines.LastId() * CScreenLines::SoftLineLength * 2 + lines.Length(lines.LastId())};
}

void HexFindUi::Research()
{
    // Taken first, so the timer treats this state as searched even when there is no bar.
    searched_ = Signature();
    // The current matches are kept by place rather than index, so they survive clearing the lists
    // here.
    textMatches_.clear();
    byteMatches_.clear();
    byteLength_ = 0;
    if (!findBar_)
        return;
    if (HexShown()) {
        // Text that does not parse as hex, or parses to no bytes, leaves no matches and
        // byteLength_ at 0.
        const std::optional<QByteArray> needle = ParseHexBytes(findBar_->Text());
        if (needle && !needle->isEmpty()) {
            byteMatches_ = FindInBytes(*hooks_.bytes, *needle);
            byteLength_ = static_cast<int>(needle->size());
        }
        hexView_->SetMatches(byteMatches_, byteLength_);
    } else {
        // Text mode clears any hex highlights left from hex mode.
        hexView_->SetMatches({}, 0);
        textMatches_ = FindInText(*hooks_.lines, findBar_->Text());
    }
}

void HexFindUi::ShowCount()
{
    if (!findBar_)
        return;
    // An empty search shows no count at all.
    if (findBar_->Text().isEmpty()) {
        findBar_->SetCount(QString());
        return;
    }
    if (HexShown())
        findBar_->SetCount(MatchCountText(IndexOfMatch(byteMatches_, byteCurrent_, OffsetKey),
                                          static_cast<int>(byteMatches_.size())));
    else
        findBar_->SetCount(MatchCountText(IndexOfMatch(textMatches_, textCurrent_, PosKey),
                                          static_cast<int>(textMatches_.size())));
}

void HexFindUi::Find(bool forward)
{
    if (!findBar_)
        return;
    // Searching again first means stepping works on the history as it is now.
    Research();
    if (HexShown()) {
        // A negative index means there is no match to step to; the highlight is cleared in hex
        // mode.
        const int at = StepMatch(byteMatches_, byteCurrent_, forward, OffsetKey);
        if (at < 0) {
            byteCurrent_.reset();
            hexView_->SetMatch(0, 0);
        } else {
            byteCurrent_ = byteMatches_[static_cast<size_t>(at)];
        }
    } else {
        const int at = StepMatch(textMatches_, textCurrent_, forward, PosKey);
        if (at < 0)
            textCurrent_.reset();
        else
            textCurrent_ = textMatches_[static_cast<size_t>(at)].from;
    }
    // The beep only marks a non-empty search with no match; stepping past the last match is
    // silent.
    if ((HexShown() ? byteMatches_.empty() : textMatches_.empty()) && !findBar_->Text().isEmpty())
        QApplication::beep();
    ShowCurrent();
    ShowCount();
}

void HexFindUi::ShowCurrent()
{
    if (HexShown()) {
        // With no current byte match, the view is left where it is.
        if (!byteCurrent_)
            return;
        hexView_->SetMatch(*byteCurrent_, byteLength_);
        hexView_->ScrollToRow(hooks_.bytes->RowOf(*byteCurrent_));
        return;
    }
    const int at = IndexOfMatch(textMatches_, textCurrent_, PosKey);
    // A negative index leaves the text selection and view untouched.
    if (at < 0)
        return;
    const TextMatch& m = textMatches_[static_cast<size_t>(at)];
    // The match's start and end are turned into shown positions and selected, which also brings
    // them into view.
    hooks_.selectShown(hooks_.lines->ShownIndex(m.from), hooks_.lines->ShownIndex(m.to));
}

bool HexFindUi::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses are taken only while hex shows. HexKey's true stops the event, and false lets
    // the screen handle it.
    if (watched == hooks_.screen) {
        if (event->type() == QEvent::Resize)
            hexView_->setGeometry(hooks_.screen->rect());
        else if (event->type() == QEvent::FontChange)
            hexView_->setFont(hooks_.screen->font());
        else if (event->type() == QEvent::KeyPress && HexShown())
            return HexKey(static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool HexFindUi::HexKey(QKeyEvent* event)
{
    // Copy goes on to the screen, which copies the hex rows through the setShownView callback.
    if (event->matches(QKeySequence::Copy))
        return false;
    // Keypad and Shift are dropped, so keypad digits and shifted letters type like the rest, and
    // Ctrl with Home or End still counts when shifted.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int page = hexView_->PageRows();
    const ByteHistory& bytes = *hooks_.bytes;
    switch (event->key()) {
    case Qt::Key_PageUp: hexView_->ScrollToRow(std::max(bytes.FirstRow(), hexView_->TopRow() - page)); return true;
    case Qt::Key_PageDown:
        // With the top row at 100 and 20 rows a page, PageDown asks for row 139 and Down for row
        // 120. Both are clamped to the last row, EndRow() - 1. Up and PageUp ask for the new top
        // row, clamped at FirstRow().
        hexView_->ScrollToRow(std::min(bytes.EndRow() - 1, hexView_->TopRow() + 2 * page - 1));
        return true;
    case Qt::Key_Up: hexView_->ScrollToRow(std::max(bytes.FirstRow(), hexView_->TopRow() - 1)); return true;
    case Qt::Key_Down:
        hexView_->ScrollToRow(std::min(bytes.EndRow() - 1, hexView_->TopRow() + page));
        return true;
    case Qt::Key_Home:
        if (mods & Qt::ControlModifier) {
            hexView_->ScrollToRow(bytes.FirstRow());
            return true;
        }
        break;
    case Qt::Key_End:
        if (mods & Qt::ControlModifier) {
            hexView_->ScrollToEnd();
            return true;
        }
        break;
    // Modifier and lock keys alone are eaten silently, so pressing Shift before a letter does not
    // beep.
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_AltGr:
        return true;
    case Qt::Key_Backspace:
        // When input_ refuses the backspace, a beep marks it.
        if (!input_.Back())
            QApplication::beep();
        ShowPending();
        return true;
    default:
        break;
    }
    // Alt with a letter is a menu's key.
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))
        return false;
    const QString text = event->text();
    // Keys with no text, and Ctrl combinations not handled above, are refused with a beep and kept
    // from the screen.
    if (text.isEmpty() || (mods & Qt::ControlModifier)) {
        QApplication::beep();
        return true;
    }
    QByteArray out;
    // Each character goes to input_. A refused one beeps, and a completed pair adds its byte to
    // out, so one event can carry several bytes.
    for (QChar c : text) {
        const HexInput::Result r = input_.Type(c.unicode());
        if (!r.accepted)
            QApplication::beep();
        else if (r.byte)
            out.append(static_cast<char>(*r.byte));
    }
    if (!out.isEmpty()) {
        // The collected bytes go out in one send, and the view scrolls to the end to show them.
        hooks_.send(out);
        hexView_->ScrollToEnd();
    }
    ShowPending();
    return true;
}

void HexFindUi::ShowPending()
{
    // The half-typed digit indexes the upper-case hex table, so it must be 0 to 15; digit 10 shows
    // as "A_".
    hexView_->SetPending(input_.Pending()
                             ? QString(QLatin1Char("0123456789ABCDEF"[input_.PendingDigit()])) + QLatin1Char('_')
                             : QString());
}

} // namespace velmora::lorvex::hexfind
