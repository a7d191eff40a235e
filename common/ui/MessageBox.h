// The programs' error and information boxes: modal, one OK button.
#pragma once

#include <QString>

class QWidget;

namespace velmora::ui {

void ShowMessage(QWidget* parent, const QString& text);

} // namespace velmora::ui
