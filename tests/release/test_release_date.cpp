// One release date for everything that names it, and nowhere else in the
// sources: a release changes one line.
#include "common/ui/ProductInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using velmora::ui::ProductInfo;

namespace {

// Parsed from the build's date string as ISO. If it is not valid, the first test catches that
// before any comparison.
const QDate Release = QDate::fromString(QStringLiteral(VELMORA_RELEASE_DATE), Qt::ISODate);

// Gives an empty string when the file cannot be opened, so a missing file fails the emptiness
// checks.
QString Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The English locale keeps the month name independent of the system locale. The result is the full
// month name, a space and the four-digit year.
QString MonthYear(const QDate& date)
{
    return QLocale(QLocale::English).toString(date, QStringLiteral("MMMM yyyy"));
}

} // namespace

TEST(ReleaseDate, AboutBoxesNameTheBuildsDate)
{
    ASSERT_TRUE(Release.isValid()) << VELMORA_RELEASE_DATE;
    for (const ProductInfo* info : {&ProductInfo::Terminal(), &ProductInfo::SetupUtility()}) {
        SCOPED_TRACE(info->productName.toStdString());
        EXPECT_EQ(info->released, Release);
        EXPECT_TRUE(info->copyright.endsWith(QStringLiteral("-%1 Velmora Systems, Inc.").arg(Release.year())))
            << info->copyright.toStdString();
    }
    // The start years differ per product, while the end year always follows the release.
    EXPECT_EQ(ProductInfo::Terminal().copyright, QStringLiteral("Copyright (C) 2004-%1 Velmora Systems, Inc.").arg(Release.year()));
    EXPECT_EQ(ProductInfo::SetupUtility().copyright, QStringLiteral("Copyright (C) 2010-%1 Velmora Systems, Inc.").arg(Release.year()));
}

TEST(ReleaseDate, BuiltDataAndManualsCarryIt)
{
    const QString build = QStringLiteral(VELMORA_BUILD_DIR);
    // The metainfo file of each app must carry the release date in a date attribute.
    for (const char* app : {"com.velmora_systems.Lorvex", "com.velmora_systems.KeyloomATSetup"}) {
        const QString metainfo = Read(build + QStringLiteral("/data/%1.metainfo.xml").arg(QLatin1String(app)));
        ASSERT_FALSE(metainfo.isEmpty()) << app;
        EXPECT_TRUE(metainfo.contains(QStringLiteral("date=\"%1\"").arg(QLatin1String(VELMORA_RELEASE_DATE)))) << app;
    }
    // Without multiline mode, ^ matches only at the start of the text, so each page must begin
    // with its .TH line. The capture is the quoted date field.
    const QRegularExpression title(QStringLiteral("^\\.TH \\S+ 1 \"([^\"]*)\""));
    int pages = 0;
    for (const QFileInfo& page : QDir(build + QStringLiteral("/man")).entryInfoList({QStringLiteral("*.1")}, QDir::Files)) {
        SCOPED_TRACE(page.fileName().toStdString());
        ++pages;
        const auto match = title.match(Read(page.filePath()));
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(match.captured(1), MonthYear(Release));
    }
    // Requiring at least six pages stops an empty man folder from passing.
    EXPECT_GE(pages, 6);
    const QString copyright = Read(build + QStringLiteral("/packaging/copyright"));
    EXPECT_TRUE(copyright.contains(QStringLiteral("Copyright: 2004-%1 Velmora Systems").arg(Release.year()))) << copyright.toStdString();
}

// Only the top-level CMakeLists.txt writes the date; the programs, data,
// manuals, guides and package take it from the build.
TEST(ReleaseDate, NoOtherSourceFileWritesIt)
{
    // Month and day are written without leading zeros; the QDate form also allows one optional 0.
    const QString y = QString::number(Release.year());
    const QString m = QString::number(Release.month());
    const QString d = QString::number(Release.day());
    const QString month = QLocale(QLocale::English).monthName(Release.month());
    // The forms are the ISO string, a QDate constructor, "Month D, YYYY", "Month YYYY" and a year
    // range.
    const QList<QRegularExpression> forms{
        QRegularExpression(QRegularExpression::escape(QStringLiteral(VELMORA_RELEASE_DATE))),
        QRegularExpression(QStringLiteral("QDate\\(\\s*%1\\s*,\\s*0?%2\\s*,\\s*0?%3\\s*\\)").arg(y, m, d)),
        QRegularExpression(QStringLiteral("%1 %2, %3").arg(month, d, y)),
        QRegularExpression(QStringLiteral("%1 %2").arg(month, y)),
        // A copyright range ending in the release year.
        QRegularExpression(QStringLiteral("\\b(19|20)\\d\\d-%1\\b").arg(y)),
    };
    const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
    const QString onlyPlace = QDir(root).filePath(QStringLiteral("CMakeLists.txt"));
    QStringList offenders;
    int scanned = 0;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Not the history, build folders or the tests (which use dates of their own).
        if (relative.startsWith(QStringLiteral(".git/")) || relative.startsWith(QStringLiteral("build")) ||
            relative.startsWith(QStringLiteral("tests/")) || path == onlyPlace)
            continue;
        // Files over 2 MiB are skipped unread.
        if (QFileInfo(path).size() > 2 * 1024 * 1024)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // A NUL byte marks a file as binary, and it is not scanned.
        if (bytes.contains('\0'))
            continue;  // pictures and other binary files
        ++scanned;
        const QString text = QString::fromUtf8(bytes);
        for (const QRegularExpression& form : forms) {
            const auto match = form.match(text);
            // Only the first match of each form is reported per file.
            if (match.hasMatch())
                offenders << relative + QStringLiteral(": ") + match.captured(0);
        }
    }
    // Scanning more than 100 files guards against a wrong source folder, where nothing would be
    // found.
    EXPECT_GT(scanned, 100);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
    // The one place.
    EXPECT_TRUE(Read(onlyPlace).contains(QStringLiteral("set(VELMORA_RELEASE_DATE \"%1\")").arg(QLatin1String(VELMORA_RELEASE_DATE))));
}
