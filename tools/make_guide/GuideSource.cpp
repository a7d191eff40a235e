/*
 * Reads one program's help folder into a GuideSource. Its index.html gives the guide's title, its
 * introduction and, through the contents list, which pages become chapters and in what order. Each
 * linked page is read and split into a title and a body with Element. An unreadable page, an empty
 * title or body, or no chapter at all sets `error`; the first failure returns at once with the
 * chapters read so far.
 */
#include "tools/make_guide/GuideSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmora::guide {

namespace {

bool ReadText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The bytes are decoded as UTF-8, whatever charset the page declares.
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool IsPageLink(const QString& link)
{
    // Accepts relative links ending in ".html": no scheme and no same-page anchor. "ports.html#x"
    // is refused because it does not end in ".html".
    return !link.contains(u':') && !link.startsWith(u'#') && link.endsWith(QStringLiteral(".html"));
}

} // namespace

QString Element(const QString& html, const QString& tag)
{
    // Matches the first such element, lazily, with or without attributes. `tag` goes into the
    // pattern as is, so it must be a plain tag name. Example: "<title> Ports </title>" gives
    // "Ports".
    const QRegularExpression re(QStringLiteral("<%1(\\s[^>]*)?>(.*)</%1>").arg(tag),
                                QRegularExpression::DotMatchesEverythingOption |
                                    QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::InvertedGreedinessOption);
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

QStringList Links(const QString& html)
{
    // Takes single- or double-quoted href values, in document order. An href containing a quote
    // character is not matched.
    static const QRegularExpression re(QStringLiteral("<a\\s[^>]*href\\s*=\\s*['\"]([^'\"]+)['\"]"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (auto it = re.globalMatch(html); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

GuideSource GuideSource::Read(const QString& helpDir, const QString& program)
{
    GuideSource source;
    const QDir folder(QDir(helpDir).filePath(program));
    const QString indexPath = folder.filePath(QStringLiteral("index.html"));
    QString index;
    if (!ReadText(indexPath, index)) {
        source.error = QStringLiteral("cannot read %1").arg(indexPath);
        return source;
    }
    source.title = Element(index, QStringLiteral("title"));
    QString introduction = Element(index, QStringLiteral("body"));
    // The heading becomes the title page; the link list becomes the contents.
    introduction.remove(QRegularExpression(QStringLiteral("<h2[^>]*>.*</h2>"),
                                           QRegularExpression::DotMatchesEverythingOption |
                                               QRegularExpression::InvertedGreedinessOption));
    // Every h2 in the introduction is removed, not only a leading one, and so is every lazily
    // matched contents list.
    introduction.remove(QRegularExpression(QStringLiteral("<ul class=['\"]contents['\"]>.*</ul>"),
                                           QRegularExpression::DotMatchesEverythingOption |
                                               QRegularExpression::InvertedGreedinessOption));
    source.introduction = introduction.trimmed();

    // The chapters are the links of the contents list, in its order.
    static const QRegularExpression list(QStringLiteral("<ul class=['\"]contents['\"]>(.*)</ul>"),
                                         QRegularExpression::DotMatchesEverythingOption |
                                             QRegularExpression::InvertedGreedinessOption);
    // With no contents list the capture is empty, no chapters are read, and the check at the end
    // sets the error.
    const QString contents = list.match(index).captured(1);
    for (const QString& link : Links(contents)) {
        if (!IsPageLink(link))
            continue;
        Chapter chapter;
        chapter.link = link;
        // cleanPath makes this path comparable with the ones LinkedChapter resolves, which turns
        // links between pages into page references.
        chapter.path = QDir::cleanPath(folder.filePath(link));
        QString page;
        if (!ReadText(chapter.path, page)) {
            source.error = QStringLiteral("cannot read %1 (linked from %2)").arg(chapter.path, indexPath);
            return source;
        }
        chapter.title = Element(page, QStringLiteral("title"));
        chapter.body = Element(page, QStringLiteral("body"));
        // A page without a <title> or <body> element, or with only whitespace in one, stops the
        // whole read.
        if (chapter.title.isEmpty() || chapter.body.isEmpty()) {
            source.error = QStringLiteral("%1 has no title or no body").arg(chapter.path);
            return source;
        }
        source.chapters << chapter;
    }
    if (source.chapters.isEmpty())
        source.error = QStringLiteral("%1 has no contents list (<ul class=\"contents\">) of pages").arg(indexPath);
    return source;
}

} // namespace velmora::guide
