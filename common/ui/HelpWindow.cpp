#include "common/ui/HelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

static void InitHelpResources()
{
    // The pages live in a static library: register them explicitly.
    Q_INIT_RESOURCE(help);
}

namespace velmora::ui {

namespace {
QPointer<HelpWindow> g_window;
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages link to each other inside the bundle; web links go to the browser.
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
}

QString HelpWindow::PagePath(const QString& program, int context)
{
    InitHelpResources();
    const QString path = QStringLiteral(":/help/%1/%2.html").arg(program).arg(context);
    return QFile::exists(path) ? path : QString();
}

void HelpWindow::ShowPage(const QString& program, int context)
{
    program_ = program;
    context_ = context;
    QString path = PagePath(program, context);
    if (path.isEmpty())
        path = QStringLiteral(":/help/%1/index.html").arg(program);
    browser_->setSource(QUrl(QStringLiteral("qrc") + path));
    setWindowTitle(PageTitle());
}

QString HelpWindow::PageTitle() const
{
    return browser_->documentTitle();
}

HelpWindow* HelpWindow::Show(QWidget* parent, const QString& program, int context)
{
    // A modal dialog blocks every window but its own: help asked for while
    // one is open belongs to it, or it could not be scrolled or closed.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == g_window)
        modal = nullptr;
    QWidget* owner = modal ? modal : parent;
    if (!g_window)
        g_window = new HelpWindow(nullptr);
    g_window->home_ = parent;
    const bool moved = g_window->parentWidget() != owner || !g_window->isVisible();
    g_window->Attach(owner);
    g_window->ShowPage(program, context);
    if (modal && moved)
        g_window->PlaceBeside(modal);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void HelpWindow::Attach(QWidget* owner)
{
    QWidget* previous = parentWidget();
    if (previous == owner)
        return;
    if (previous && previous != home_)
        previous->removeEventFilter(this);
    const bool visible = isVisible();
    const QPoint place = pos();
    setParent(owner, windowFlags());
    move(place);
    if (owner && owner != home_)
        owner->installEventFilter(this);
    if (visible)
        show();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog is closing: the window stays, back with the main window.
    if (watched == parentWidget() && watched != home_ && event->type() == QEvent::Hide)
        Attach(home_);
    return QDialog::eventFilter(watched, event);
}

void HelpWindow::PlaceBeside(const QWidget* dialog)
{
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int Gap = 8;
    constexpr int NarrowestUseful = 320;
    const QRect area = screen->availableGeometry();
    const QRect taken = dialog->frameGeometry();
    const int height = std::min(this->height(), area.height());
    int width = std::min(this->width(), area.width());
    const int roomRight = area.right() - taken.right() - Gap;
    const int roomLeft = taken.left() - area.left() - Gap;
    int x = 0;
    if (roomRight >= width) {
        x = taken.right() + 1 + Gap;
    } else if (roomLeft >= width) {
        x = taken.left() - Gap - width;
    } else if (roomRight >= roomLeft) {
        // Narrower, on the wider side; over the dialog only as far as a
        // readable page needs.
        width = std::max(roomRight, NarrowestUseful);
        x = area.right() + 1 - width;
    } else {
        width = std::max(roomLeft, NarrowestUseful);
        x = area.left();
    }
    const int y = std::clamp(taken.top(), area.top(), area.bottom() + 1 - height);
    resize(width, height);
    move(x, y);
}

HelpWindow* HelpWindow::Current()
{
    return g_window;
}

} // namespace velmora::ui
