/*
 * Backs page tests with a real document and a shown tab window. The host counts reloads and status
 * updates and passes each one to every registered page. PageWindow keeps a last empty tab and a
 * button named "other" so a page can be hidden and a field can lose the focus. Start marks the
 * device copy, then reloads, then updates the indication, in that order.
 */
#include "tests/wedge_pages/PageTestHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace velmora::testing {

using namespace keyloom;

void PageTestHost::UpdateModifiedIndication()
{
    ++updates;
    if (!connected) {
        for (CTabPage* page : pages)
            page->SetPageStatus(StatusEmpty);
        return;
    }
    // The status lines and the colour change only when the compare result differs from the
    // document's stored compare state; otherwise the call returns after counting.
    const int before = doc.DeviceCompareState;
    const int now = doc.DiffersFromDevice();
    if (now == before)
        return;
    // StatusChanged and StatusSame are the two colours the host reports; while disconnected the
    // colour keeps its last value.
    statusColor = now ? StatusChanged : StatusSame;
    for (CTabPage* page : pages)
        page->SetPageStatus(now ? StatusDiffers : StatusSameAsDevice);
}

void PageTestHost::ReloadAllPages()
{
    ++reloads;
    for (CTabPage* page : pages)
        page->LoadPage();
    for (CTabPage* page : pages)
        page->EnablePage(connected);
}

PageWindow::PageWindow(PageTestHost& host) : host_(host), window_(std::make_unique<QWidget>())
{
    auto* layout = new QVBoxLayout(window_.get());
    tabs_ = new QTabWidget(window_.get());
    layout->addWidget(tabs_);
    // Added first, so every page inserted by Add lands before it and this empty tab stays last for
    // LeaveToOtherTab.
    tabs_->addTab(new QWidget, QStringLiteral("Other"));
    // Something focusable outside the pages, to move the focus to.
    auto* other = new QPushButton(QStringLiteral("Other"), window_.get());
    other->setObjectName(QStringLiteral("other"));
    layout->addWidget(other);
}

PageWindow::~PageWindow()
{
    // Runs before window_ and the pages inside it are destroyed, so the host never holds pointers
    // to deleted pages.
    host_.pages.clear();
}

void PageWindow::Start()
{
    tabs_->setCurrentIndex(0);
    window_->show();
    window_->activateWindow();
    (void)QTest::qWaitForWindowActive(window_.get());
    host_.doc.MarkDeviceCopy();
    host_.ReloadAllPages();
    host_.UpdateModifiedIndication();
}

void PageWindow::SelectTab(int index)
{
    tabs_->setCurrentIndex(index);
    QApplication::processEvents();
}

void TypeAndLeave(QWidget* field, const QString& text)
{
    field->setFocus(Qt::TabFocusReason);
    // Only a line edit is selected first, so Delete clears its whole text; any other widget gets
    // Delete at its caret.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    // Focus to a control outside the pages: the field loses the focus.
    field->window()->findChild<QWidget*>(QStringLiteral("other"))->setFocus(Qt::TabFocusReason);
    // Lets the focus-out handling run before the caller checks the field and the block.
    QApplication::processEvents();
}

} // namespace velmora::testing
