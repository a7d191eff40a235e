/*
 * Builds the bar as a row of label, edit, count and three buttons. Clicks and the Enter and Esc
 * keys in the edit become the signals FindNext, FindPrevious, TextEdited and Closed. The owner
 * does the searching and writes the result back through SetCount. Only the label text changes
 * between text and hex mode.
 */
#include "terminal/hexfind/ui/CFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace velmora::lorvex::hexfind {

CFindBar::CFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    label_ = new QLabel(QStringLiteral("Find:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("FindText"));
    edit_->setAccessibleName(QStringLiteral("Find"));
    label_->setBuddy(edit_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    // Leaves room for six-digit counts, so the bar does not jump as the count grows.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000000 of 000000")));
    auto* previous = new QToolButton(this);
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(QStringLiteral("Previous (Shift+Enter)"));
    previous->setAccessibleName(QStringLiteral("Previous"));
    auto* next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(QStringLiteral("Next (Enter)"));
    next->setAccessibleName(QStringLiteral("Next"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));
    layout->addWidget(label_);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);
    // These connect signal to signal: a click re-emits the bar's own request for the owner to
    // handle.
    connect(previous, &QToolButton::clicked, this, &CFindBar::FindPrevious);
    connect(next, &QToolButton::clicked, this, &CFindBar::FindNext);
    // Closing by the button hides the bar before emitting Closed, the same order as Esc in
    // eventFilter.
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        emit Closed();
    });
    // textEdited fires only for user edits, not for setText, so filling the edit from code does
    // not start a search.
    connect(edit_, &QLineEdit::textEdited, this, &CFindBar::TextEdited);
    // The filter sees Enter and Esc before the line edit does, so those keys can be taken here.
    edit_->installEventFilter(this);
}

QString CFindBar::Text() const
{
    return edit_->text();
}

void CFindBar::SetHexMode(bool hex)
{
    label_->setText(hex ? QStringLiteral("Find hex:") : QStringLiteral("Find:"));
}

void CFindBar::SetCount(const QString& text)
{
    count_->setText(text);
}

QString CFindBar::CountText() const
{
    return count_->text();
}

void CFindBar::Open()
{
    show();
    // Selecting the old text lets the next typing replace the previous search.
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::ShiftModifier)
                emit FindPrevious();
            else
                emit FindNext();
            // Returning true eats the key, so the line edit never handles Enter itself.
            return true;
        case Qt::Key_Escape:
            hide();
            emit Closed();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::lorvex::hexfind
