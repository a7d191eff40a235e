// The help pages of one program read as the chapters of its user's guide.
// The program's contents page (index.html) names the chapters and their
// order by the links of its contents list (<ul class="contents">); every chapter is a help page, with its title (the
// page's <title>) and the HTML inside its <body>. So the guide and the help
// window always show the same text.
#pragma once

#include <QString>
#include <QStringList>
#include <QList>

namespace velmora::guide {

struct Chapter {
    QString link;   // as the contents page links it, e.g. "103.html", "../common/ports.html"
    QString path;   // the file
    QString title;  // <title>
    QString body;   // what is inside <body>
};

struct GuideSource {
    QString title;          // the contents page's <title>
    QString introduction;   // the contents page's body without its heading and link list
    QList<Chapter> chapters;
    QString error;          // empty when everything was read

    // Reads `helpDir`/`program`/index.html and every page it links to.
    static GuideSource Read(const QString& helpDir, const QString& program);
};

// The text between <tag ...> and </tag>; empty when there is none.
QString Element(const QString& html, const QString& tag);
// The href values of the links in `html`, in order.
QStringList Links(const QString& html);

} // namespace velmora::guide
