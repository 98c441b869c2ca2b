#pragma once
// The kit's typefaces. Each weight of the three embedded families registers
// as a family of its own ("Archivo Medium"), so a font is made from the
// weight's family rather than from a weight. Sizes are in points, where one
// point is one logical pixel; tracking is absolute letter spacing in points.
// Main thread only.

#include <QFont>
#include <QString>

namespace talvero::uikit {

enum class Typeface {
    display,     // "Bricolage Grotesque": titles, empty states, large figures
    body,        // "Archivo": body text and controls
    mono,        // "IBM Plex Mono": eyebrows, pills, the wordmark, numbers
    system,      // the system font (symbols and a few figures)
    systemMono,  // the system's monospaced font; the embedded mono where that is not fixed-pitch
};

enum class FontWeight { light, regular, medium, semibold, bold };

// Registers the embedded typefaces once; later calls do nothing. True when
// every file registered.
bool registerKitFonts();

// The font for a typeface, size, weight and tracking. A family that is not
// available gives the default font at the same size.
QFont kitFont(Typeface typeface, double points, FontWeight weight = FontWeight::regular, double tracking = 0);

// The embedded file a (typeface, weight) draws from, and the family it
// registered as; empty for the system typefaces.
QString kitFontFile(Typeface typeface, FontWeight weight);
QString kitFontFamily(Typeface typeface, FontWeight weight);

}  // namespace talvero::uikit
