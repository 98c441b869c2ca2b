/*
 * Resolves colour roles to concrete colours for the current appearance, and adjusts colours until
 * they contrast enough with what lies behind them. Themed roles go through a table with light,
 * cream and dark shades, while the accent and tone colours are the same in every theme. The
 * no-argument lookups read the appearance mode and system scheme on each call, so a colour kept by
 * a caller does not follow a theme change. The contrast helpers at the end work on any colours,
 * not only the palette's.
 */
#include "talvero/uikit/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace talvero::uikit {

namespace {

// Red, green and blue for each theme, each from 0 to 1.
struct ThemedRole {
    std::array<double, 3> light;
    std::array<double, 3> cream;
    std::array<double, 3> dark;
};

// Rows in the order of ColorRole's themed cases.
// inkMuted is darker (lighter in dark) than the original grey: its small
// captions, drawn fainter than their colour, read at 2.6-3.9:1 on the canvas,
// the sidebar and white, and text needs 4.5:1.
// The tones' text shades are the tone darkened (light, cream) or lightened
// (dark) until text reads at 4.5:1 on every fill and on the tone's own tints.
constexpr std::array<ThemedRole, 13> kThemedRoles{{
    {{0.071, 0.075, 0.078}, {0.075, 0.071, 0.067}, {0.965, 0.961, 0.949}},  // ink
    {{0.333, 0.345, 0.361}, {0.29, 0.278, 0.251}, {0.84, 0.848, 0.868}},    // inkSoft
    {{0.37, 0.38, 0.395}, {0.37, 0.35, 0.31}, {0.72, 0.73, 0.76}},         // inkMuted
    {{0.733, 0.749, 0.765}, {0.761, 0.714, 0.631}, {0.42, 0.432, 0.47}},    // inkFaint
    {{0.855, 0.871, 0.882}, {0.851, 0.814, 0.749}, {0.3, 0.31, 0.345}},     // hairline
    {{0.925, 0.933, 0.937}, {0.906, 0.878, 0.824}, {0.052, 0.055, 0.063}},  // sunken
    {{0.968, 0.973, 0.976}, {0.976, 0.949, 0.902}, {0.195, 0.202, 0.225}},  // surfaceRaised
    {{1.0, 1.0, 1.0}, {1.0, 0.992, 0.969}, {0.145, 0.151, 0.17}},           // surface
    {{0.958, 0.961, 0.958}, {0.949, 0.929, 0.886}, {0.07, 0.073, 0.082}},   // canvas
    {{47.0 / 255, 50.0 / 255, 1.0}, {0.177, 0.188, 0.96}, {0.66, 0.668, 1.0}},    // signalText
    {{0.095, 0.435, 0.284}, {0.088, 0.4, 0.262}, {0.44, 0.71, 0.59}},             // successText
    {{0.53, 0.345, 0.066}, {0.49, 0.32, 0.06}, {0.85, 0.63, 0.31}},               // warningText
    {{0.7, 0.17, 0.186}, {0.645, 0.157, 0.172}, {0.94, 0.525, 0.535}},            // dangerText
}};

QColor rgbColor(const std::array<double, 3>& rgb) { return fixedColor(rgb[0], rgb[1], rgb[2]); }

}  // namespace

QColor resolveThemedColor(const QColor& light, const QColor& dark, const std::optional<QColor>& cream,
                          AppearanceMode mode, ColorScheme scheme) {
    switch (mode) {
        case AppearanceMode::light: return light;
        // A colour without its own cream shade uses its light one.
        case AppearanceMode::cream: return cream.value_or(light);
        case AppearanceMode::dark: return dark;
        case AppearanceMode::system: break;
    }
    // Only the system mode gets here; the desktop's scheme then picks between light and dark, so
    // cream is reached only by choosing it explicitly.
    return appearanceMatchesDark(scheme, dark, light);
}

QColor themedColor(const QColor& light, const QColor& dark, const std::optional<QColor>& cream) {
    return resolveThemedColor(light, dark, cream, currentAppearanceMode(), systemColorScheme());
}

QColor appearanceMatchesDark(ColorScheme scheme, const QColor& dark, const QColor& light) {
    return scheme == ColorScheme::dark ? dark : light;
}

QColor fixedColor(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f);
}

QColor Palette::ink() { return color(ColorRole::ink); }
QColor Palette::inkSoft() { return color(ColorRole::inkSoft); }
QColor Palette::inkMuted() { return color(ColorRole::inkMuted); }
QColor Palette::inkFaint() { return color(ColorRole::inkFaint); }
QColor Palette::hairline() { return color(ColorRole::hairline); }
QColor Palette::sunken() { return color(ColorRole::sunken); }
QColor Palette::surfaceRaised() { return color(ColorRole::surfaceRaised); }
QColor Palette::surface() { return color(ColorRole::surface); }
QColor Palette::canvas() { return color(ColorRole::canvas); }
QColor Palette::signalText() { return color(ColorRole::signalText); }
QColor Palette::successText() { return color(ColorRole::successText); }
QColor Palette::warningText() { return color(ColorRole::warningText); }
QColor Palette::dangerText() { return color(ColorRole::dangerText); }

const QColor& Palette::signal() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid.
    static const QColor color = fixedColor(47.0 / 255.0, 50.0 / 255.0, 1.0);
    return color;
}
const QColor& Palette::success() {
    static const QColor color = fixedColor(0.12, 0.55, 0.36);
    return color;
}
const QColor& Palette::warning() {
    static const QColor color = fixedColor(0.8, 0.52, 0.1);
    return color;
}
const QColor& Palette::danger() {
    static const QColor color = fixedColor(0.9, 0.22, 0.24);
    return color;
}

QColor Palette::color(ColorRole role) { return color(role, currentAppearanceMode(), systemColorScheme()); }

QColor Palette::color(ColorRole role, AppearanceMode mode, ColorScheme scheme) {
    // The enumerator's value is the row number, so the themed roles must come first in ColorRole,
    // in the table's order. Adding or moving one means changing both, or roles silently swap
    // colours. Values from 13 up go to the switch below.
    const auto index = static_cast<std::size_t>(role);
    if (index < kThemedRoles.size()) {
        const ThemedRole& row = kThemedRoles[index];
        return resolveThemedColor(rgbColor(row.light), rgbColor(row.dark), rgbColor(row.cream), mode, scheme);
    }
    switch (role) {
        case ColorRole::signal: return signal();
        case ColorRole::success: return success();
        case ColorRole::warning: return warning();
        case ColorRole::danger: return danger();
        case ColorRole::black: return Qt::black;
        default: return Qt::white;
    }
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has: 0.5 with an opacity of 0.28 gives 0.14.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

namespace {

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it.
// Luminance can only be summed from linear values.
double linearChannel(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white gives 1 and black 0. Alpha is ignored: a translucent colour
// counts as if it were opaque.
double relativeLuminance(const QColor& color) {
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

}  // namespace

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white: (1 + 0.05) / (0 + 0.05).
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Changes only the lightness, in steps of one hundredth, and returns the first shade that reaches
// the ratio, so the result stays as close to the given colour as the steps allow.
QColor standingOut(const QColor& color, const QColor& behind, double ratio) {
    if (contrastRatio(color, behind) >= ratio) return color;
    // Toward white on a dark background, toward black on a light one.
    const bool lighten = relativeLuminance(behind) < 0.18;
    const QColor hsl = color.toHsl();
    for (int step = 1; step <= 100; ++step) {
        // Each step counts from the original lightness, not from the previous step: 0.4 lightened
        // by step 15 is 0.55. The clamp holds at the ends, where a hundred steps always arrive.
        const double lightness = std::clamp(hsl.lightnessF() + (lighten ? step : -step) / 100.0, 0.0, 1.0);
        const QColor moved = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(lightness),
                                              color.alphaF());
        if (contrastRatio(moved, behind) >= ratio) return moved.toRgb();
    }
    // Reached when even the extreme falls short, such as a ratio of 7 against a middle grey. The
    // result is then the strongest contrast in that direction.
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

// Gives a shade on a scale between `behind` and `color`: level 0 is the faintest mix that still
// stands out, level 1 is `color` itself. The mix is opaque, whatever alpha the inputs have.
QColor scaleStep(const QColor& color, const QColor& behind, double level) {
    const auto blend = [&](double amount) {
        const auto mix = [amount](float top, float bottom) { return static_cast<float>(top * amount + bottom * (1 - amount)); };
        return QColor::fromRgbF(mix(color.redF(), behind.redF()), mix(color.greenF(), behind.greenF()),
                                mix(color.blueF(), behind.blueF()));
    };
    // The contrast grows with the amount of `color`: the least amount at 3:1, by halving;
    // aimed a little above, so that eight bits a channel keep it there.
    constexpr double kAim = 3.05;
    double low = 0, high = 1;
    // If the full colour does not pass the aim, the search is skipped and `high` stays 1, so every
    // level returns the plain colour.
    if (contrastRatio(blend(1), behind) > kAim) {
        // `high` always holds an amount that reaches the aim and `low` one that does not. After 24
        // halvings they are less than a millionth apart, and `high` is the one used.
        for (int i = 0; i < 24; ++i) {
            const double middle = (low + high) / 2;
            (contrastRatio(blend(middle), behind) >= kAim ? high : low) = middle;
        }
    }
    // Spreads the levels over what remains above the least amount: with `high` at 0.4, level 0.5
    // mixes in 0.4 + 0.6 × 0.5 = 0.7. Levels outside 0 to 1 are clamped.
    return blend(high + (1 - high) * std::clamp(level, 0.0, 1.0));
}

}  // namespace talvero::uikit
