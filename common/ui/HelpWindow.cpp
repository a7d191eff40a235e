#include "common/ui/HelpWindow.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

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
    if (!g_window)
        g_window = new HelpWindow(parent);
    g_window->ShowPage(program, context);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

HelpWindow* HelpWindow::Current()
{
    return g_window;
}

} // namespace velmora::ui
