// The print faces by index: 0 "Lucida Console" (fixed pitch), 1 "MS Sans
// Serif", 2 "Times New Roman", 3 and above "Arial". A desktop without these
// faces gets the face fontconfig matches to the name (Arial is matched to a
// metric-compatible face such as Liberation Sans where one is installed);
// the fixed-pitch face always comes out fixed pitch, falling back to the
// system's monospace face when the name matches a proportional one.
#pragma once

#include <QFont>
#include <QString>

namespace velmora::lorvex {

// The face name asked for.
QString PrintFaceName(int face);
// A font of that face with `pixelSize` pixels (em height) and the given
// bold, italic and underline.
QFont PrintFont(int face, int pixelSize, bool bold, bool italic, bool underline);
// Whether `font` gives every character the same width (as far as the
// characters a screen shows go).
bool IsEvenlySpaced(const QFont& font);
// The family the desktop actually gives for `face`.
QString ResolvedPrintFamily(int face);

} // namespace velmora::lorvex
