// The built user's guides show the windows they explain: every chapter about
// a window or dialog carries one figure, captioned with the chapter's title,
// and the pictures in the PDF are the ones the figure programs took from the
// real windows in this build (same sizes). Read back with poppler's
// pdfimages and pdftotext.
#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

struct Guide {
    const char* pdf;
    const char* program;
    // Figure captions in order: the titles of the chapters about windows.
    std::vector<const char*> figures;
};

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfImage {
    int page;
    QSize size;
};

// The pictures of the guide (not their soft masks), with their pages.
std::vector<PdfImage> Images(const QString& pdf)
{
    std::vector<PdfImage> images;
    const QStringList lines = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() > 4 && f[2] == QStringLiteral("image"))
            images.push_back({f[0].toInt(), QSize(f[3].toInt(), f[4].toInt())});
    }
    return images;
}

class GuideFigures : public ::testing::TestWithParam<Guide> {};

} // namespace

TEST_P(GuideFigures, EachWindowChapterShowsTheBuiltWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdfimages, pdftotext) not installed";
    const Guide& guide = GetParam();
    const QString pdf = QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(guide.pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();

    // Captions, one per window chapter, each on the page of its chapter.
    const QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    ASSERT_GT(pages.size(), 3);
    std::map<int, QString> captions;  // page (1-based) -> caption title
    const QRegularExpression caption(QStringLiteral("Figure (\\d+): ([^\\n]+)"));
    for (int p = 0; p < pages.size(); ++p) {
        for (auto it = caption.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            const QString title = m.captured(2).trimmed();
            captions[p + 1] = title;
            EXPECT_EQ(m.captured(1).toInt(), static_cast<int>(captions.size())) << title.toStdString();
            // The chapter heading ("N. Title") stands on the same page.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d+\\.\\s+") + QRegularExpression::escape(title)).match(pages[p]).hasMatch())
                << title.toStdString();
        }
    }
    std::vector<QString> titles;
    for (const auto& [page, title] : captions)
        titles.push_back(title);
    std::vector<QString> expected;
    for (const char* t : guide.figures)
        expected.push_back(QString::fromLatin1(t));
    EXPECT_EQ(titles, expected);

    // A picture on each captioned page, besides the title page's icon.
    std::map<int, QSize> pictures;
    for (const PdfImage& image : Images(pdf)) {
        if (image.page > 1) {
            EXPECT_EQ(pictures.count(image.page), 0u) << "two pictures on page " << image.page;
            pictures[image.page] = image.size;
        }
    }
    std::vector<int> picturePages;
    std::vector<int> captionPages;
    for (const auto& [page, size] : pictures)
        picturePages.push_back(page);
    for (const auto& [page, title] : captions)
        captionPages.push_back(page);
    EXPECT_EQ(picturePages, captionPages);

    // The pictures are this build's pictures of the windows.
    std::vector<QSize> built;
    for (const QFileInfo& png : QDir(QStringLiteral(VELMORA_FIGURES_DIR "/") + QLatin1String(guide.program))
                                    .entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        built.push_back(QImageReader(png.filePath()).size());
    EXPECT_EQ(built.size(), guide.figures.size());
    for (const auto& [page, size] : pictures)
        EXPECT_NE(std::find(built.begin(), built.end(), size), built.end()) << "page " << page;
}

INSTANTIATE_TEST_SUITE_P(
    Guides, GuideFigures,
    ::testing::Values(Guide{"Lorvex_Users_Guide.pdf", "lorvex",
                            {"The Lorvex main window", "Serial port settings", "Setup: command buttons and fonts",
                             "Plotting the readings", "Capturing to a file"}},
                      Guide{"Keyloom_AT_Users_Guide.pdf", "keyloom",
                            {"The Keyloom AT Setup window", "Home tab", "Input serial port parameters", "Read switch",
                             "Character removal", "Character replacement", "Parsing groups"}}),
    [](const ::testing::TestParamInfo<Guide>& info) { return std::string(info.param.program); });
