// The find bar under the communications screen: what to find, "n of m",
// Enter for the next match, Shift+Enter for the previous, Esc to close.
// It only asks; the owner searches and tells it the count.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace velmora::lorvex::hexfind {

class CFindBar : public QWidget {
    Q_OBJECT
public:
    explicit CFindBar(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QString Text() const;
    // "Find:" or "Find hex:" (bytes typed as hex pairs).
    void SetHexMode(bool hex);
    // The "n of m" text (empty: nothing to find).
    void SetCount(const QString& text);
    QString CountText() const;
    // Shows the bar with the text selected, for typing over.
    void Open();

signals:
    void FindNext();
    void FindPrevious();
    void TextEdited();
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* count_;
};

} // namespace velmora::lorvex::hexfind
