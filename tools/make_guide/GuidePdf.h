// Lays the guide out on A4 pages and writes it as a PDF file: the chapter
// pages are found from the layout and fed back into the contents until
// they no longer move, then every page is painted with a footer naming the
// guide and the page.
#pragma once

#include "tools/make_guide/GuideDocument.h"

#include <QString>

namespace velmora::guide {

// Writes the guide to `outputPath` (whole or not at all); false with
// `error` set on failure.
bool WriteGuidePdf(const GuideSource& source, const GuideInfo& info, const QString& outputPath, QString& error);

} // namespace velmora::guide
