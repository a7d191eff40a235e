// Ctrl+Tab and Ctrl+Shift+Tab out of the two text panes. Plain Tab is a
// character there (sent from the communications screen, inserted as \x09
// in the local commands window), so the keyboard needs another way on to
// the next or previous control of the form. Installed on both panes as an
// event filter; the focus moves in the form's own tab order.
#pragma once

#include <QObject>

namespace velmora::lorvex {

class PaneFocusKeys : public QObject {
public:
    explicit PaneFocusKeys(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velmora::lorvex
