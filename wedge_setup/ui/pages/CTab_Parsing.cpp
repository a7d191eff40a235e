#include "wedge_setup/ui/pages/CTab_Parsing.h"

#include "wedge_setup/core/SetupDocData.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

CTab_Parsing::CTab_Parsing(PageHost& host, int group, QWidget* parent) : CTabPage(host, parent), group_(group)
{
    setObjectName(QString::number(IDD_TAB_PARSING));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeStatusLine());
}

ParsingBlock& CTab_Parsing::Block() { return host_.Document().Parsing(group_); }
void CTab_Parsing::LoadParsingPage() {}
void CTab_Parsing::EnableParsingPage(bool) {}
void CTab_Parsing::PageHidden() { CTabPage::PageHidden(); }
void CTab_Parsing::BuildControls() {}

} // namespace velmora::keyloom
