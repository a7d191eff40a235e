// Ways a user grows the removal list's selection (click, Shift+click, a
// mouse drag, Ctrl+A, the keyboard) and the check that the list, the count
// label and the parameter block agree afterwards.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace velmora::testing::removal {

inline QPoint EntryCentre(QListWidget* list, int entry)
{
    list->scrollToItem(list->item(entry));
    return list->visualItemRect(list->item(entry)).center();
}

inline void ClickEntry(QListWidget* list, int entry, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, EntryCentre(list, entry));
}

inline void SendMouse(QListWidget* list, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* viewport = list->viewport();
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Presses on entry `from`, moves with the button held over every entry up
// to `to` (scrolling the list as auto-scroll would), releases on `to`.
inline void DragEntries(QListWidget* list, int from, int to)
{
    SendMouse(list, QEvent::MouseButtonPress, EntryCentre(list, from), Qt::LeftButton, Qt::LeftButton);
    const int step = to >= from ? 1 : -1;
    for (int entry = from + step; entry != to + step; entry += step)
        SendMouse(list, QEvent::MouseMove, EntryCentre(list, entry), Qt::NoButton, Qt::LeftButton);
    SendMouse(list, QEvent::MouseButtonRelease, EntryCentre(list, to), Qt::LeftButton, Qt::NoButton);
}

inline void SelectAll(QListWidget* list)
{
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

// Keys on the focused list: Shift+arrows and Space at the caret, as
// someone would try to pick a run of entries.
inline void KeyboardRun(QListWidget* list, int from, int count)
{
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(from, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    }
}

inline std::vector<int> SelectedCodes(const QListWidget* list)
{
    std::vector<int> codes;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            codes.push_back(keyloom::PlainListCode(i));
    }
    return codes;
}

inline std::vector<int> StoredCodes(const keyloom::ParameterBlock& block)
{
    std::vector<int> codes;
    for (int i = 0; i < block.RemoveCount() && i < static_cast<int>(block.RemoveChars().size()); ++i)
        codes.push_back(block.RemoveChars()[static_cast<size_t>(i)]);
    return codes;
}

// At most 20 selected; the entries shown selected are the codes the block
// stores (in code order, zeros after them); the label gives their number.
inline ::testing::AssertionResult Agree(const QListWidget* list, const QLabel* count, const keyloom::ParameterBlock& block)
{
    const std::vector<int> shown = SelectedCodes(list);
    if (shown.size() > 20)
        return ::testing::AssertionFailure() << shown.size() << " entries selected";
    if (shown != StoredCodes(block))
        return ::testing::AssertionFailure() << shown.size() << " selected, the block stores " << int(block.RemoveCount());
    for (size_t i = shown.size(); i < block.RemoveChars().size(); ++i) {
        if (block.RemoveChars()[i] != 0)
            return ::testing::AssertionFailure() << "byte " << i << " of the codes is " << int(block.RemoveChars()[i]);
    }
    const QString expected = QStringLiteral("Num selected = %1").arg(shown.size());
    if (count->text() != expected)
        return ::testing::AssertionFailure() << "label \"" << count->text().toStdString() << "\" with " << shown.size()
                                             << " selected";
    return ::testing::AssertionSuccess();
}

} // namespace velmora::testing::removal
