/*
 * Fills the two About-box records once each, from build settings and fixed texts. The helpers
 * format the version and release lines and build web and mail URLs from the build's host and
 * addresses.
 */
#include "common/ui/ProductInfo.h"

namespace velmora::ui {

namespace {

QString FourPartVersion()
{
    // The build gives up to three numbers; the boxes show four.
    QStringList parts = QString(VELMORA_VERSION).split('.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join('.');
}

// The build's release date (ISO form); the copyright notices end in its year.
QDate ReleaseDate()
{
    return QDate::fromString(QStringLiteral(VELMORA_RELEASE_DATE), Qt::ISODate);
}

QString Copyright(int firstYear)
{
    // The range runs from the given first year to the release year: 2004 and a 2025 release give
    // "2004-2025".
    return QStringLiteral("Copyright (C) %1-%2 Velmora Systems, Inc.").arg(firstYear).arg(ReleaseDate().year());
}

} // namespace

const ProductInfo& ProductInfo::Terminal()
{
    // The lambda runs once, on the first call, and every caller then gets a reference to the same
    // object. C++ makes this initialisation of a function-local static thread-safe.
    static const ProductInfo info = [] {
        ProductInfo p;
        p.caption = QStringLiteral("About Lorvex");
        p.productName = QStringLiteral("Lorvex");
        p.subtitle = QStringLiteral("Serial Communications Test Program");
        p.version = FourPartVersion();
        p.released = ReleaseDate();
        p.copyright = Copyright(2004);
        p.copyrightLine = QStringLiteral("All rights reserved.");
        p.groupTitle = QString();
        p.usageTerms = QStringLiteral(
            "This program may be used free of charge to test serial communications with any "
            "RS-232 device. It may be copied and given away provided it is not changed and no "
            "fee is charged for it. It is provided as is, without warranty of any kind.");
        p.mailSubject = QStringLiteral("Lorvex");
        p.secureWeb = true;
        return p;
    }();
    return info;
}

const ProductInfo& ProductInfo::SetupUtility()
{
    static const ProductInfo info = [] {
        ProductInfo p;
        p.caption = QStringLiteral("About Keyloom AT Setup");
        p.productName = QStringLiteral("Keyloom AT");
        p.subtitle = QStringLiteral("RS-232 Keyboard Wedge");
        p.version = FourPartVersion();
        p.released = ReleaseDate();
        p.copyright = Copyright(2010);
        p.copyrightLine = QStringLiteral("All rights reserved.");
        p.groupTitle = QStringLiteral("Keyloom AT features: ");
        p.usageTerms = QStringLiteral(
            "A few of the Keyloom AT numerous features are listed below.  Refer to the User's Guide "
            "for a detailed list of all the features.\n"
            "  - Auto detect the baud rate & communication parameters of the connected serial device.\n"
            "  - Parse the received RS-232 data to extract the desired data.\n"
            "  - Send the parsed data to your PC via the keyboard interface.\n"
            "  - Send the parsed data to your PC via the RS-232 interface.\n"
            "  - Save the Keyloom AT configuration to a file.");
        p.mailSubject = QStringLiteral("Keyloom AT Keyboard Wedge");
        // secureWeb chooses the scheme the header describes for the web link; false gives http
        // instead of https.
        p.secureWeb = false;
        return p;
    }();
    return info;
}

QString VersionText(const ProductInfo& info)
{
    return QStringLiteral("Version ") + info.version;
}

QString ReleasedText(const QDate& date)
{
    // Fixed English names, indexed by month() - 1. For a valid date month() is 1..12, and the
    // validity check below ensures that.
    static const char* const months[] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November", "December"};
    // An invalid date gives only "Released " with its trailing space, and no date after it.
    if (!date.isValid())
        return QStringLiteral("Released ");
    return QStringLiteral("Released %1 %2, %3")
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString WebHost() { return QStringLiteral(VELMORA_WEB_HOST); }
QString SalesMail() { return QStringLiteral(VELMORA_SALES_MAIL); }
QString SupportMail() { return QStringLiteral(VELMORA_SUPPORT_MAIL); }

QUrl WebPage(const QString& path, bool secure)
{
    QUrl url;
    url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(WebHost());
    // An empty path becomes "/", the home page, so the URL always has a path.
    url.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    return url;
}

QUrl MailLink(const QString& address, const QString& subject)
{
    // Only the subject is percent-encoded; the address is appended as given. For example "A B & C"
    // becomes "A%20B%20%26%20C".
    return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?Subject=") +
                QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

} // namespace velmora::ui
