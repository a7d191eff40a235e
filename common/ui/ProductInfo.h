// Names, versions, addresses and texts the About and splash boxes show.
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

namespace velmora::ui {

struct ProductInfo {
    QString caption;        // About box caption
    QString productName;    // 1013
    QString subtitle;       // 1018
    QString version;        // four dotted numbers
    QDate released;
    QString copyright;      // 1016
    QString copyrightLine;  // the fixed line completing the notice
    QString groupTitle;     // group box around 1017
    QString usageTerms;     // 1017
    QString mailSubject;    // subject of mails opened from the links
    bool secureWeb = true;  // https for the web link

    static const ProductInfo& Terminal();
    static const ProductInfo& SetupUtility();
};

// "Version 1.0.0.0"
QString VersionText(const ProductInfo& info);
// "Released March 3, 2025": month names in English whatever the locale.
QString ReleasedText(const QDate& date);

// Build settings: the maker's web host and mail addresses.
QString WebHost();
QString SalesMail();
QString SupportMail();

// The maker's site with `path` ("" or "/" for the home page).
QUrl WebPage(const QString& path = QString(), bool secure = true);
// A mail link to `address` carrying "?Subject=" and the subject.
QUrl MailLink(const QString& address, const QString& subject);

} // namespace velmora::ui
