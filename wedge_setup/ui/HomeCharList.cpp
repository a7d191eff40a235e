/*
 * Builds the Home tab's end-of-packet drop-down list: one entry per plain list code, each labelled
 * with CAsciiText's list text, and ten entries visible.
 */
#include "wedge_setup/ui/HomeCharList.h"

#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/EntryNotation.h"

#include <QComboBox>

namespace velmora::keyloom {

QComboBox* MakeHomeCharList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    const CAsciiText ascii;
    for (int entry = 0; entry < PlainListCount; ++entry)
        list->addItem(ascii.CharListText(PlainListCode(entry)));
    list->setMaxVisibleItems(10);
    return list;
}

} // namespace velmora::keyloom
