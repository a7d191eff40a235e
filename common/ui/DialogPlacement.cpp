/*
 * Centres a box horizontally on its own screen (or the primary one), with a quarter of the
 * leftover height above it: a 400×300 box on a 1920×1080 screen lands at 760, 195.
 */
#include "common/ui/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora::ui {

void PlaceDialog(QWidget* box)
{
    QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = box->frameGeometry().size().expandedTo(box->sizeHint());
    box->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 4);
}

} // namespace velmora::ui
