// Stands in for a tab page that is not built yet: a status line and its
// help context, so the container, the status lines and the reloads work.
#pragma once

#include "wedge_setup/ui/pages/CTabPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::keyloom {

class PlaceholderPage : public CTabPage {
public:
    PlaceholderPage(PageHost& host, int helpContext, QWidget* parent) : CTabPage(host, parent), helpContext_(helpContext)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        layout->addWidget(MakeStatusLine());
    }
    void LoadPage() override {}
    void EnablePage(bool) override {}
    int HelpContext() const override { return helpContext_; }

private:
    int helpContext_;
};

} // namespace velmora::keyloom
