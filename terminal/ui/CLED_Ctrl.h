// The five LED pictures of the main view's indicators and the operation
// that puts one on an indicator.
#pragma once

#include <QColor>
#include <QPixmap>

class QWidget;

namespace velmora::lorvex {

class CLED_Ctrl {
public:
    enum State { Unchanged = 0, BrightRed = 3, DarkRed = 4, BrightGreen = 5, DarkGreen = 6, Yellow = 9 };
    static constexpr int Size = 12;

    virtual ~CLED_Ctrl() = default;

    // Draws the pictures; `owner` holds the indicator labels (found by id).
    void Init(QWidget* owner);
    // Puts the picture of `state` on the owner's indicator `controlId`;
    // state 0 leaves the indicator as it is.
    void SetLed(int controlId, int state);

    // The LED colour of a state, and its picture (a null pixmap for others).
    static QColor Colour(int state);
    static QPixmap Picture(int state);

private:
    QWidget* owner_ = nullptr;
    QPixmap pictures_[10];  // by state
};

} // namespace velmora::lorvex
