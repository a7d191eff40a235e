#include "wedge_setup/ui/pages/CTab_Remove.h"

#include "wedge_setup/core/SetupDocData.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

CTab_Remove::CTab_Remove(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_REMOVE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeStatusLine());
}

ParameterBlock& CTab_Remove::Block() { return host_.Document().Parameters(); }
void CTab_Remove::LoadRemovePage() {}
void CTab_Remove::EnableRemovePage(bool) {}

} // namespace velmora::keyloom
