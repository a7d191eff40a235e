// Where the programs' dialog boxes open: centred horizontally on the screen,
// a quarter of the free height from the top.
#pragma once

class QWidget;

namespace velmora::ui {

void PlaceDialog(QWidget* box);

} // namespace velmora::ui
