#include "wedge_setup/ui/pages/CTab_Read_Sw.h"

#include "wedge_setup/core/SetupDocData.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

CTab_Read_Sw::CTab_Read_Sw(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_READ_SW));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeStatusLine());
}

ParameterBlock& CTab_Read_Sw::Block() { return host_.Document().Parameters(); }
void CTab_Read_Sw::LoadReadSwitchPage() {}
void CTab_Read_Sw::EnableReadSwitchPage(bool) {}
void CTab_Read_Sw::RefillActionLists() {}
void CTab_Read_Sw::ClearContinuousWhenOff() {}

} // namespace velmora::keyloom
