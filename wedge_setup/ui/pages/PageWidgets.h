// Small helpers the pages build their controls with: each control gets its
// id as objectName, and the pages set controls from the blocks without
// running their own handlers (handlers are for what the user does).
#pragma once

#include <QString>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velmora::keyloom {

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text);
QLabel* MakeLabel(QWidget* parent, int id, const QString& text);
QComboBox* MakeDropList(QWidget* parent, int id);
QLineEdit* MakeEdit(QWidget* parent, int id, int maxChars);
// Group boxes without an id keep an empty objectName.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, int id = 0);
QPushButton* MakeButton(QWidget* parent, int id, const QString& text);

// Check state or list selection set from the blocks, no handler run.
void SetChecked(QAbstractButton* button, bool checked);
void SetCurrent(QComboBox* list, int index);

// The explanatory text beside the special-character fields; `fields` names
// them ("Cmd", "Match string, Prefix and Suffix").
QString SpecialCharsExplanation(const QString& fields);
// The button that opens the special-character help topic.
inline constexpr const char* SpecialCharsHelpText = "Help for Entering\nSpecial Characters";

} // namespace velmora::keyloom
