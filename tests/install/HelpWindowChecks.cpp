/*
 * Drives the help window the way a user would. It shows a context's page, compares the title with
 * the source page's <title>, and counts its words. It then follows each link of the same scheme
 * inside the same browser, returning to the page after each one. Every failure returns an
 * assertion result that names the context.
 */
#include "tests/install/HelpWindowChecks.h"

#include "tests/install/InstallTestSupport.h"

#include "common/ui/HelpWindow.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace velmora::installtest {

namespace {

// Walks every block and every text fragment of the document. It keeps each distinct anchor href
// once, in the order first seen.
QStringList LinksOf(const QTextDocument& document)
{
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !links.contains(href))
                links << href;
        }
    }
    return links;
}

} // namespace

::testing::AssertionResult ContextPageWorks(const QString& program, int context, int minWords)
{
    ui::HelpWindow* window = ui::HelpWindow::Show(nullptr, program, context);
    if (!window || window->Context() != context)
        return ::testing::AssertionFailure() << "no help window for " << context;
    const QString title = HelpPageTitle(program, context);
    if (title.isEmpty() || window->PageTitle() != title)
        return ::testing::AssertionFailure() << context << ": title " << window->PageTitle() << ", source says " << title;
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    if (!browser)
        return ::testing::AssertionFailure() << "no HelpBrowser";
    // Words are runs of text between whitespace; empty pieces are skipped.
    const int words = browser->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    if (words < minWords)
        return ::testing::AssertionFailure() << context << ": " << words << " words";
    const QUrl page = browser->source();
    for (const QString& href : LinksOf(*browser->document())) {
        // Relative links resolve against the page's own URL. A different scheme means a web or
        // mail link.
        const QUrl target = page.resolved(QUrl(href));
        if (target.scheme() != page.scheme())
            continue; // web and mail links go to the desktop
        browser->setSource(target);
        // An empty document title is taken to mean the link loaded no page.
        if (browser->documentTitle().isEmpty())
            return ::testing::AssertionFailure() << context << ": link " << href << " opens nothing (" << target.toString() << ")";
        // The context page is restored so the window ends on it after every link.
        browser->setSource(page);
    }
    return ::testing::AssertionSuccess();
}

} // namespace velmora::installtest
