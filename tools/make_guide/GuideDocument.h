// The whole user's guide as one HTML text for QTextDocument: a title page,
// the contents with page numbers, then one chapter per help page, each
// starting on a new page. Links between help pages become the linked
// chapter's title with its page number (a printed page cannot be clicked);
// web and mail links stay links.
#pragma once

#include "tools/make_guide/GuideSource.h"

#include <QList>
#include <QString>

namespace velmora::guide {

struct GuideInfo {
    QString title;      // "Lorvex User's Guide"
    QString subtitle;   // "Serial Communications Test Program"
    QString version;    // "Version 1.0.0"
    QString copyright;
    QString iconPath;   // a picture for the title page; may be empty
    // Pictures of the windows: a chapter whose page is NAME.html shows
    // FIGURES/NAME.png under its heading. Empty: no figures.
    QString figuresDir;
    // The largest a figure may be drawn, in pixels of a 96 dpi screen, the
    // unit of image sizes in the layout (0: no limit).
    qreal figureMaxWidth = 0;
    qreal figureMaxHeight = 0;
};

// The picture of chapter `chapter` in info.figuresDir, or empty.
QString FigurePath(const GuideSource& source, const GuideInfo& info, int chapter);

// `chapterPages[i]` is the page chapter i starts on (1-based); 0 while not
// known yet (the first layout).
QString GuideHtml(const GuideSource& source, const GuideInfo& info, const QList<int>& chapterPages);

// The guide's look: fonts, headings, tables, code.
QString GuideStyleSheet();

// A chapter's body with its own heading taken off and its links rewritten.
QString ChapterBody(const GuideSource& source, int chapter, const QList<int>& chapterPages);

} // namespace velmora::guide
