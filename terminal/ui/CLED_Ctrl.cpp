/*
 * Draws each LED state once as a small round picture and puts it on indicator labels, which it
 * finds by their numeric object name and tags with the state shown.
 */
#include "terminal/ui/CLED_Ctrl.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace velmora::lorvex {

QColor CLED_Ctrl::Colour(int state)
{
    switch (state) {
    case BrightRed: return QColor(255, 0, 0);
    case DarkRed: return QColor(102, 0, 0);
    case BrightGreen: return QColor(0, 255, 0);
    case DarkGreen: return QColor(0, 102, 0);
    case Yellow: return QColor(255, 255, 0);
    default: return {};
    }
}

QPixmap CLED_Ctrl::Picture(int state)
{
    const QColor colour = Colour(state);
    if (!colour.isValid())
        return {};
    // Corners stay transparent so the form's own background shows around
    // the round LED, whatever the style's colours are.
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(colour);
    // The half-pixel insets keep the one-pixel outline inside the 12-pixel image; the small white
    // ellipse drawn next is the highlight.
    painter.drawEllipse(QRectF(0.5, 0.5, Size - 1.0, Size - 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(3.0, 2.5, 2.5, 2.5));
    painter.end();
    return QPixmap::fromImage(image);
}

void CLED_Ctrl::Init(QWidget* owner)
{
    owner_ = owner;
    // Only states 3, 4, 5, 6 and 9 get pictures; the other slots of the ten-entry array stay null.
    for (int state : {BrightRed, DarkRed, BrightGreen, DarkGreen, Yellow})
        pictures_[state] = Picture(state);
}

void CLED_Ctrl::SetLed(int controlId, int state)
{
    // Zero, negative states and states above 9 fail the range check, and 1, 2, 7 or 8 fail on
    // their null picture, so SetLed(id, 7), for example, changes nothing.
    if (state <= Unchanged || state > Yellow || pictures_[state].isNull() || !owner_)
        return;
    if (auto* label = owner_->findChild<QLabel*>(QString::number(controlId))) {
        label->setPixmap(pictures_[state]);
        label->setProperty("ledState", state);
    }
}

} // namespace velmora::lorvex
