/*
 * Builds the tab control with its seven pages and owns the sequence runner, the link's UI adapter,
 * the bridge between them and the serial link built on that bridge. As the pages' PageHost it
 * reloads and enables them from the document's blocks, sets their status lines from the comparison
 * with the device, and passes help contexts to the frame. An application-wide event filter turns
 * Ctrl+Tab into a step across the selectable tabs. OnInitialUpdate must follow construction so
 * that the document and the application know the view.
 */
#include "wedge_setup/ui/CKeyloom_AT_SetupView.h"

#include "wedge_setup/core/CSerial_Com.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupApp.h"
#include "wedge_setup/ui/CKeyloom_AT_SetupDoc.h"
#include "wedge_setup/ui/CMainFrame.h"
#include "wedge_setup/ui/CTabCtrlWithDisable.h"
#include "wedge_setup/ui/CTab_Home.h"
#include "wedge_setup/ui/ControlIds.h"
#include "wedge_setup/ui/LinkUi.h"
#include "wedge_setup/ui/SequenceRunner.h"
#include "wedge_setup/ui/pages/CTab_Parsing.h"
#include "wedge_setup/ui/pages/CTab_Read_Sw.h"
#include "wedge_setup/ui/pages/CTab_Remove.h"
#include "wedge_setup/ui/pages/CTab_Replace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora::keyloom {

// The members are declared in the order they are built here, so each adapter exists before the one
// that takes it by reference; they are destroyed the other way round, the link first.
CKeyloom_AT_SetupView::CKeyloom_AT_SetupView(CKeyloom_AT_SetupApp& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      runner_(std::make_unique<SequenceRunner>()),
      viewUi_(std::make_unique<ViewLinkUi>(app)),
      bridge_(std::make_unique<LinkUiBridge>(*runner_, *viewUi_)),
      link_(std::make_unique<CSerial_Com>(*bridge_))
{
    setObjectName(QStringLiteral("SetupView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabCtrl_ = new CTabCtrlWithDisable(this);
    tabCtrl_->setObjectName(IdName(IDC_TAB_CTRL));
    layout->addWidget(tabCtrl_);
    CreatePages();
    setFocusPolicy(Qt::StrongFocus);
    // As an application filter it sees key presses before the focused child, so Ctrl+Tab switches
    // tabs even from inside an entry field.
    qApp->installEventFilter(this);
    // The frame's commands grey as a sequence starts and come back after it.
    connect(runner_.get(), &SequenceRunner::BusyChanged, this, [this] {
        if (app_.MainFrame)
            app_.MainFrame->UpdateCommandStates();
    });
}

CKeyloom_AT_SetupView::~CKeyloom_AT_SetupView()
{
    qApp->removeEventFilter(this);
    // The pages may ask for a reload while they are torn down.
    reloading_ = true;
}

QStringList CKeyloom_AT_SetupView::TabNames()
{
    QStringList names;
    for (const char* name : {"Home", "Read Sw", "Remove", "Replace", "Parse #1", "Parse #2", "Parse #3"})
        names << QStringLiteral("  %1  ").arg(QLatin1String(name));
    return names;
}

void CKeyloom_AT_SetupView::CreatePages()
{
    home_ = new CTab_Home(*this, tabCtrl_);
    pages_ = {home_,
              new CTab_Read_Sw(*this, tabCtrl_),
              new CTab_Remove(*this, tabCtrl_),
              new CTab_Replace(*this, tabCtrl_),
              new CTab_Parsing_1(*this, tabCtrl_),
              new CTab_Parsing_2(*this, tabCtrl_),
              new CTab_Parsing_3(*this, tabCtrl_)};
    const QStringList names = TabNames();
    // TabNames gives one caption per page, in the order of pages_; each caption is cut to 50
    // characters.
    for (int i = 0; i < PageCount; ++i)
        tabCtrl_->addTab(pages_[static_cast<size_t>(i)], names[i].left(50));
}

void CKeyloom_AT_SetupView::OnInitialUpdate()
{
    if (Initialised)
        return;
    if (auto* doc = app_.Document)
        doc->View = this;
    app_.View = this;
    // Home (index 0) is left as it is; flag 0 makes every other tab selectable.
    for (int i = 1; i < PageCount; ++i)
        SetTabDisabled(i, 0);
    ReloadAllPages();
    PlaceFrame();
    // This is set only after PlaceFrame, so the first placement also fixes the frame's size.
    Initialised = 1;
}

void CKeyloom_AT_SetupView::PlaceFrame()
{
    CMainFrame* frame = app_.MainFrame;
    if (!frame)
        return;
    // The frame takes the size its pages need and keeps it.
    if (!Initialised) {
        frame->adjustSize();
        frame->setFixedSize(frame->sizeHint().expandedTo(frame->minimumSizeHint()));
    }
    QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred across the work area, a third of the free height down, never
    // above or left of it.
    const QRect area = screen->availableGeometry();
    const QSize size = frame->frameGeometry().size();
    // Example: a work area at 0,0 of 1920x1040 and a frame of 800x600 give x = 560 and y =
    // (1040-600)/3 = 146. A frame 2000 wide gives -40, which the max raises to 0.
    const int x = std::max(area.left() + (area.width() - size.width()) / 2, area.left());
    const int y = std::max(area.top() + (area.height() - size.height()) / 3, area.top());
    frame->move(x, y);
}

CKeyloom_AT_SetupDocData& CKeyloom_AT_SetupView::Document()
{
    return *app_.Document;
}

bool CKeyloom_AT_SetupView::Connected() const
{
    return link_->Connected == 1;
}

void CKeyloom_AT_SetupView::ReloadAllPages()
{
    // A page hidden while the pages load (a tab being disabled under the
    // selection) asks again; its reload runs after this one, not inside it.
    if (reloading_) {
        reloadAgain_ = true;
        return;
    }
    reloading_ = true;
    // There are at most three rounds, so a page that keeps asking for a reload ends the loop
    // instead of recursing.
    for (int round = 0; round < 3; ++round) {
        reloadAgain_ = false;
        for (CTabPage* page : pages_)
            page->LoadPage();
        const bool connected = Connected();
        for (CTabPage* page : pages_)
            page->EnablePage(connected);
        if (!reloadAgain_)
            break;
    }
    reloading_ = false;
}

void CKeyloom_AT_SetupView::EnableAllPages(bool flag)
{
    for (CTabPage* page : pages_)
        page->EnablePage(flag);
}

void CKeyloom_AT_SetupView::ClearStatusLines()
{
    statusColor_ = StatusSame;
    SetStatusLines(StatusEmpty);
}

void CKeyloom_AT_SetupView::SetStatusLines(int kind)
{
    for (CTabPage* page : pages_) {
        page->SetPageStatus(kind);
        page->RefreshStatusColor();
    }
}

void CKeyloom_AT_SetupView::UpdateModifiedIndication()
{
    if (!Connected()) {
        SetStatusLines(StatusEmpty);
        return;
    }
    CKeyloom_AT_SetupDocData& doc = Document();
    // The lines are rewritten only when the new result differs from DeviceCompareState as read
    // just before the comparison.
    const int before = doc.DeviceCompareState;
    const int now = doc.DiffersFromDevice();
    if (now == before)
        return;
    statusColor_ = now == 1 ? StatusChanged : StatusSame;
    SetStatusLines(now == 1 ? StatusDiffers : StatusSameAsDevice);
}

void CKeyloom_AT_SetupView::SetHelpContext(int context)
{
    if (app_.MainFrame)
        app_.MainFrame->HelpContext = context;
}

void CKeyloom_AT_SetupView::ShowHelpTopic(int context)
{
    app_.ShowHelp(context);
}

void CKeyloom_AT_SetupView::SetTabDisabled(int index, int flag)
{
    tabCtrl_->SetTabDisabled(index, flag);
}

int CKeyloom_AT_SetupView::TabDisabled(int index) const
{
    return tabCtrl_->TabDisabled(index);
}

bool CKeyloom_AT_SetupView::RunSequence(const std::function<void()>& work)
{
    // Run returns false while a sequence is busy, and then the commands are not refreshed.
    const bool ran = runner_->Run(work);
    if (ran && app_.MainFrame)
        app_.MainFrame->UpdateCommandStates();
    return ran;
}

bool CKeyloom_AT_SetupView::SequenceRunning() const
{
    return runner_->Busy();
}

void CKeyloom_AT_SetupView::CommitFocusedField()
{
    QWidget* focused = QApplication::focusWidget();
    // Only a field inside this view is committed; focus in a dialog or on the frame is left alone.
    if (!focused || !isAncestorOf(focused))
        return;
    // Taking the focus away and giving it back makes the field finish its edit, as if it had been
    // left, while the focus stays where it was.
    focused->clearFocus();
    focused->setFocus(Qt::OtherFocusReason);
}

void CKeyloom_AT_SetupView::OnToolbarSendSetup()
{
    if (tabCtrl_->currentIndex() != 0) {
        // repaint draws Home at once rather than on a later event-loop pass, so the page is on
        // screen before OnSendSetup runs.
        tabCtrl_->setCurrentIndex(0);
        home_->repaint();
    }
    home_->OnSendSetup();
}

void CKeyloom_AT_SetupView::StepTab(int direction)
{
    const int current = tabCtrl_->currentIndex();
    // Each other tab is tried at most once; if all of them are disabled, the selection stays.
    for (int step = 1; step < PageCount; ++step) {
        // C++ % keeps the sign, so PageCount is added before the second %. For example, current 0
        // and direction -1 give (-1 % 7 + 7) % 7 = 6, the last tab.
        const int candidate = ((current + direction * step) % PageCount + PageCount) % PageCount;
        if (TabDisabled(candidate) == 0) {
            tabCtrl_->setCurrentIndex(candidate);
            if (QWidget* page = tabCtrl_->currentWidget())
                page->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool CKeyloom_AT_SetupView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || ModalOpen == 1)
        return QWidget::eventFilter(watched, event);
    const auto* widget = static_cast<QWidget*>(watched);
    // Keys meant for a modal dialog or another top-level window are passed on untouched.
    if (QApplication::activeModalWidget() || widget->window() != window())
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Ctrl+Shift+Tab may arrive as Key_Backtab; either form steps backwards.
        StepTab(shift || key->key() == Qt::Key_Backtab ? -1 : 1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CKeyloom_AT_SetupView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus given to the view passes on to the current page, with the same reason.
    if (QWidget* page = tabCtrl_->currentWidget())
        page->setFocus(event->reason());
}

} // namespace velmora::keyloom
