// Home's end-of-packet character list: the 126 plain codes, entry i for
// code i + 1, ten entries visible when dropped down.
#pragma once

class QComboBox;
class QWidget;

namespace velmora::keyloom {

QComboBox* MakeHomeCharList(QWidget* parent);

} // namespace velmora::keyloom
