#pragma once
// Colour roles. A themed role has a light, a dark and a cream variant and is
// made again at each use for the current appearance mode; a fixed colour is the
// same in every mode. Translucency is never part of a role: callers apply their
// own opacity. Main thread only (the fixed colours are safe to make from any).

#include "talvero/uikit/Appearance.h"

#include <QColor>

#include <optional>

namespace talvero::uikit {

// The variant of a themed colour for `mode` drawn under the system `scheme`:
// light, cream (the light one when absent) or dark; system mode picks by the
// scheme and never uses the cream variant.
QColor resolveThemedColor(const QColor& light, const QColor& dark, const std::optional<QColor>& cream,
                          AppearanceMode mode, ColorScheme scheme);

// The same for the current mode and the system's scheme now.
QColor themedColor(const QColor& light, const QColor& dark, const std::optional<QColor>& cream = std::nullopt);

// The step a system-mode colour runs when drawn: the dark colour under the dark
// scheme, else the light one.
QColor appearanceMatchesDark(ColorScheme scheme, const QColor& dark, const QColor& light);

// An sRGB colour with opacity 1 (components 0-1).
QColor fixedColor(double red, double green, double blue);

// Every role by name, for views that keep a role rather than a colour.
enum class ColorRole {
    ink, inkSoft, inkMuted, inkFaint, hairline, sunken, surfaceRaised, surface, canvas, signalText,
    successText, warningText, dangerText,
    signal, success, warning, danger, white, black
};

class Palette {
public:
    // Themed roles (sRGB light, cream and dark variants).
    static QColor ink();            // primary text and icons, titles
    static QColor inkSoft();        // secondary text, icon-button glyphs, the neutral pill
    static QColor inkMuted();       // captions, eyebrows, meta lines, the idle live dot
    static QColor inkFaint();       // faint glyphs
    static QColor hairline();       // rules, card and button borders
    static QColor sunken();         // fills below the canvas: sidebar, wells, tracks
    static QColor surfaceRaised();  // elevated cards, quiet and icon buttons
    static QColor surface();        // ordinary cards and panels
    static QColor canvas();         // window and page background
    // The accent as text, symbols and marks (bars, dots, the current step):
    // the accent itself in light, lighter in dark, where the accent reads too
    // faintly on the dark fills (text reaches 4.5:1 on them and on the
    // accent's own tints).
    static QColor signalText();
    // The tones as text, symbols and marks (a pill's words, a status dot):
    // darker in light and cream, lighter in dark, so text reaches 4.5:1 on
    // every fill and on the tone's own tints. The tones themselves stay for
    // tints and for fills under white.
    static QColor successText();
    static QColor warningText();
    static QColor dangerText();

    // Fixed colours, made once.
    static const QColor& signal();   // the accent as a fill under white: buttons, switches, discs
    static const QColor& success();
    static const QColor& warning();
    static const QColor& danger();

    // Any role, for the current mode, or for a given mode and system scheme.
    static QColor color(ColorRole role);
    static QColor color(ColorRole role, AppearanceMode mode, ColorScheme scheme);
};

// `color` with its alpha multiplied by `opacity` (0-1).
QColor withOpacity(QColor color, double opacity);

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// `color` (one the user chose: a calendar's) with its hue kept, lightened on a
// dark `behind` or darkened on a light one, as little as it takes to stand out
// from it at `ratio`; unchanged where it already does.
QColor standingOut(const QColor& color, const QColor& behind, double ratio);

// One step of a scale drawn in `color` over the opaque `behind` (a heat map's
// days, its legend), opaque: `level` 0 is the faintest blend that still stands
// out from `behind` at 3:1, 1 is `color` itself (where `color` itself stands
// out less, every step is `color`).
QColor scaleStep(const QColor& color, const QColor& behind, double level);

}  // namespace talvero::uikit
