/*
 * Factory helpers create each control under `parent`, and Named tags it with its numeric id as
 * objectName so it can be found by number. SetChecked and SetCurrent change a control's state
 * while its signals are blocked, so connected handlers do not run.
 */
#include "wedge_setup/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace velmora::keyloom {

namespace {

template <typename W>
W* Named(W* widget, int id)
{
    // An id of 0 leaves the objectName unset, which is how untagged group boxes are built.
    if (id != 0)
        widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    return Named(new QCheckBox(text, parent), id);
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text)
{
    return Named(new QLabel(text, parent), id);
}

QComboBox* MakeDropList(QWidget* parent, int id)
{
    return Named(new QComboBox(parent), id);
}

QLineEdit* MakeEdit(QWidget* parent, int id, int maxChars)
{
    auto* edit = Named(new QLineEdit(parent), id);
    // This caps how many characters can be typed into the edit.
    edit->setMaxLength(maxChars);
    return edit;
}

QGroupBox* MakeGroup(QWidget* parent, const QString& title, int id)
{
    return Named(new QGroupBox(title, parent), id);
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = Named(new QPushButton(text, parent), id);
    // With auto-default off, pressing Enter in an edit on the page does not click this button.
    button->setAutoDefault(false);
    return button;
}

void SetChecked(QAbstractButton* button, bool checked)
{
    // The blocker re-enables signals when it goes out of scope at the end of the function.
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

void SetCurrent(QComboBox* list, int index)
{
    const QSignalBlocker blocker(list);
    // An index outside the list clears the selection. For example, index 5 on a three-item list
    // becomes -1, so the list shows no item.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString SpecialCharsExplanation(const QString& fields)
{
    return QStringLiteral("Special characters such as a carriage return, etc. can be entered into the ") + fields +
           QStringLiteral(" fields.  ") +
           QStringLiteral("Example: To enter a carriage return, enter the following 4 characters {CR}.\n") +
           QStringLiteral("\n") +
           QStringLiteral("For additional information, press the \"Help for Entering Special Characters\" button.");
}

} // namespace velmora::keyloom
