// Texts the user typed (set names, button labels) shown on widgets that
// read "&" as a keyboard mnemonic: doubled, so they show literally.
#pragma once

#include <QString>

namespace velmora::ui {

inline QString LiteralCaption(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace velmora::ui
