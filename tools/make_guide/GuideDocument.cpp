/*
 * Builds the whole guide as one HTML text from a GuideSource: a title page, a contents table, then
 * each chapter with an optional figure and its body, whose links to other chapters become "title
 * (page N)". Page numbers come from chapterPages, which the caller fills in from an earlier
 * layout; until a number is known, a two-character placeholder keeps the line widths close. A
 * figure is found by the base name of the chapter's link in figuresDir, and its drawn size is
 * limited in 96 dpi pixels. GuideStyleSheet supplies the look that goes with this markup.
 */
#include "tools/make_guide/GuideDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace velmora::guide {

namespace {

// Uses pages[chapter] only when it exists and is positive, and "00" otherwise. Example: pages {}
// (the first round) gives "00"; pages {3, 7} with chapter 1 gives "7".
QString PageText(const QList<int>& pages, int chapter)
{
    // A placeholder of the same width keeps the first layout close to the last.
    const int page = chapter < pages.size() ? pages[chapter] : 0;
    return page > 0 ? QString::number(page) : QStringLiteral("00");
}

// The chapter a link of `fromPath` names, or -1.
int LinkedChapter(const GuideSource& source, const QString& fromPath, const QString& href)
{
    // Drops any fragment, so "ports.html#speed" becomes "ports.html". An empty target (a same-page
    // "#x" link) or one with a ':' (a scheme) is not a chapter.
    const QString target = href.section(u'#', 0, 0);
    if (target.isEmpty() || target.contains(u':'))
        return -1;
    // Resolves the link against the linking page's folder and normalizes it with cleanPath, as
    // GuideSource does for Chapter::path, so the two can be compared as strings. Example:
    // ".../p/103.html" with "../common/ports.html" gives ".../common/ports.html".
    const QString path = QDir::cleanPath(QFileInfo(fromPath).dir().filePath(target));
    for (int i = 0; i < source.chapters.size(); ++i) {
        if (source.chapters[i].path == path)
            return i;
    }
    return -1;
}

// Image sizes are in pixels of a 96 dpi screen whatever the layout's device:
// a window drawn at about four fifths of its size on the screen.
constexpr qreal FigureScale = 0.83;

// Returns empty when the image size cannot be read. The scale starts at 0.83 and the limits can
// only shrink it. Example: a 1000x600 image with figureMaxWidth 600 gives min(0.83, 0.6) = 0.6, so
// it is drawn at 600x360.
QString FigureHtml(const QString& path, const GuideInfo& info, int number, const QString& title)
{
    const QSize size = QImageReader(path).size();
    if (size.isEmpty())
        return {};
    qreal scale = FigureScale;
    if (info.figureMaxWidth > 0)
        scale = std::min(scale, info.figureMaxWidth / size.width());
    if (info.figureMaxHeight > 0)
        scale = std::min(scale, info.figureMaxHeight / size.height());
    return QStringLiteral("<p align=\"center\"><img src=\"%1\" width=\"%2\" height=\"%3\"></p>"
                          "<p align=\"center\"><i>Figure %4: %5</i></p>")
        .arg(QUrl::fromLocalFile(path).toString().toHtmlEscaped())
        .arg(static_cast<int>(size.width() * scale))
        .arg(static_cast<int>(size.height() * scale))
        .arg(number)
        .arg(title.toHtmlEscaped());
}

} // namespace

// Takes the link's completeBaseName, so "../common/ports.html" looks for ports.png directly in
// figuresDir. `chapter` indexes source.chapters without a check, so it must be in range. The
// result is empty when there is no folder or no such file.
QString FigurePath(const GuideSource& source, const GuideInfo& info, int chapter)
{
    if (info.figuresDir.isEmpty())
        return {};
    const QString name = QFileInfo(source.chapters[chapter].link).completeBaseName();
    const QString path = QDir(info.figuresDir).filePath(name + QStringLiteral(".png"));
    return QFileInfo::exists(path) ? path : QString();
}

// Point sizes are given per element. Chapter headings are h2 and the contents heading is h1, so
// each kind is styled apart.
QString GuideStyleSheet()
{
    return QStringLiteral(
        "h1 { font-size: 20pt; color: #123b86; }"
        "h2 { font-size: 16pt; color: #123b86; margin-bottom: 8px; }"
        "h3 { font-size: 12pt; color: #123b86; margin-top: 14px; }"
        "p, li { font-size: 10pt; }"
        "td, th { font-size: 9.5pt; padding: 3px; }"
        "th { background-color: #dfe6f3; }"
        "code, pre { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; font-size: 9pt; }"
        "pre { background-color: #f2f2f2; }"
        "table { margin-top: 4px; margin-bottom: 8px; }");
}

QString ChapterBody(const GuideSource& source, int chapter, const QList<int>& chapterPages)
{
    const Chapter& c = source.chapters[chapter];
    QString body = c.body;
    // The page's own heading: the chapter heading replaces it.
    static const QRegularExpression heading(QStringLiteral("^\\s*<h2[^>]*>.*</h2>"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::InvertedGreedinessOption);
    // Anchored at the start and lazy, so only a leading heading (up to its first </h2>) goes.
    // Later h2 elements in the body stay.
    body.remove(heading);

    // Captures the quoted href and, lazily, the link text up to the first </a>. Quote characters
    // inside an href stop the match.
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*href\\s*=\\s*['\"]([^'\"]+)['\"][^>]*>(.*)</a>"),
                                           QRegularExpression::DotMatchesEverythingOption |
                                               QRegularExpression::InvertedGreedinessOption |
                                               QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    // Rebuilds the body piece by piece: the text between matches is copied unchanged, and `last`
    // marks the end of the previous anchor.
    for (auto it = anchor.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += body.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString href = m.captured(1);
        const QString text = m.captured(2);
        // A link with a scheme is kept whole, tag and all, so it stays clickable in the PDF.
        if (href.contains(u':')) {
            out += m.captured(0); // web and mail links
            continue;
        }
        const int target = LinkedChapter(source, c.path, href);
        // A link to a page that is not a chapter keeps only its text, since there is no page
        // number to point to.
        if (target < 0)
            out += text;
        else
            out += QStringLiteral("%1 (page %2)").arg(text, PageText(chapterPages, target));
    }
    out += body.mid(last);
    return out;
}

QString GuideHtml(const GuideSource& source, const GuideInfo& info, const QList<int>& chapterPages)
{
    QString html = QStringLiteral("<html><body>");
    // Title page.
    html += QStringLiteral("<p>&nbsp;</p><p>&nbsp;</p>");
    if (!info.iconPath.isEmpty()) {
        html += QStringLiteral("<p align=\"center\"><img src=\"%1\" width=\"128\" height=\"128\"></p>")
                    .arg(QUrl::fromLocalFile(info.iconPath).toString().toHtmlEscaped());
    }
    html += QStringLiteral("<p align=\"center\"><span style=\"font-size: 26pt; font-weight: bold; color: #123b86;\">%1</span></p>")
                .arg(info.title.toHtmlEscaped());
    if (!info.subtitle.isEmpty())
        html += QStringLiteral("<p align=\"center\"><span style=\"font-size: 14pt;\">%1</span></p>").arg(info.subtitle.toHtmlEscaped());
    if (!info.version.isEmpty())
        html += QStringLiteral("<p align=\"center\">%1</p>").arg(info.version.toHtmlEscaped());
    html += QStringLiteral("<p>&nbsp;</p>") + source.introduction;
    if (!info.copyright.isEmpty())
        html += QStringLiteral("<p>&nbsp;</p><p align=\"center\"><i>%1</i></p>").arg(info.copyright.toHtmlEscaped());

    // Contents.
    html += QStringLiteral("<h1 style=\"page-break-before: always\">Contents</h1>"
                           "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">");
    for (int i = 0; i < source.chapters.size(); ++i) {
        // Numbered from 1 like the chapter headings below. The page column shows "00" until the
        // page numbers are known.
        html += QStringLiteral("<tr><td>%1.&nbsp;&nbsp;%2</td><td align=\"right\">%3</td></tr>")
                    .arg(i + 1)
                    .arg(source.chapters[i].title.toHtmlEscaped(), PageText(chapterPages, i));
    }
    html += QStringLiteral("</table>");

    // Chapters, each from the top of a page; one about a window shows it first.
    int figures = 0;
    for (int i = 0; i < source.chapters.size(); ++i) {
        // ChapterPages in the PDF layout counts exactly the h2 blocks that have an always-before
        // page break. Each chapter heading must keep both, or the count of laid-out chapters stops
        // matching the source.
        html += QStringLiteral("<h2 style=\"page-break-before: always\">%1.&nbsp;&nbsp;%2</h2>")
                    .arg(i + 1)
                    .arg(source.chapters[i].title.toHtmlEscaped());
        // `figures` is incremented only for chapters that have a picture, so figure numbers run on
        // without gaps among those chapters.
        const QString figure = FigurePath(source, info, i);
        if (!figure.isEmpty())
            html += FigureHtml(figure, info, ++figures, source.chapters[i].title);
        html += ChapterBody(source, i, chapterPages);
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace velmora::guide
