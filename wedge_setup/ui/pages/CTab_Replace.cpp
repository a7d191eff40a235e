#include "wedge_setup/ui/pages/CTab_Replace.h"

#include "wedge_setup/core/SetupDocData.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

CTab_Replace::CTab_Replace(PageHost& host, QWidget* parent) : CTabPage(host, parent)
{
    setObjectName(QString::number(IDD_TAB_REPLACE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeStatusLine());
}

ParameterBlock& CTab_Replace::Block() { return host_.Document().Parameters(); }
void CTab_Replace::LoadReplacePage() {}
void CTab_Replace::EnableReplacePage(bool) {}

} // namespace velmora::keyloom
