/*
 * Checks how a colour role turns into a colour for an appearance mode and system scheme, and that
 * the results are readable. Explicit lookups take the mode and scheme as arguments, while the
 * short forms read process-wide state that the fixture resets after each test. The contrast tests
 * use their own luminance arithmetic, so the palette's values and the kit's contrast function are
 * held to an independent measure. Tints are laid over their background before anything is
 * measured.
 */
#include "talvero/uikit/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace kit = talvero::uikit;

namespace {

// Three colours that differ in every channel, so a result tells which variant was picked.
const QColor kLight(10, 20, 30);
const QColor kDark(200, 210, 220);
const QColor kCream(120, 110, 90);

}  // namespace

// Restores the mode and the scheme provider a test changed.
class PaletteTest : public ::testing::Test {
protected:
    // Mode and provider are shared by the whole process, and gtest runs this even after a failed
    // assertion, so no test passes its settings on to the next.
    void TearDown() override {
        kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
        kit::setSystemSchemeProvider({});
    }
};

TEST_F(PaletteTest, ThemedColorOverFourModesAndTwoSchemes) {
    struct Row {
        kit::AppearanceMode mode;
        kit::ColorScheme scheme;
        QColor withCream;
        QColor withoutCream;
    };
    // Only system mode looks at the scheme; the other three give the same colour under both. Cream
    // falls back to the light variant when a colour has no cream of its own.
    const Row rows[] = {
        {kit::AppearanceMode::light, kit::ColorScheme::light, kLight, kLight},
        {kit::AppearanceMode::light, kit::ColorScheme::dark, kLight, kLight},
        {kit::AppearanceMode::cream, kit::ColorScheme::light, kCream, kLight},
        {kit::AppearanceMode::cream, kit::ColorScheme::dark, kCream, kLight},
        {kit::AppearanceMode::dark, kit::ColorScheme::light, kDark, kDark},
        {kit::AppearanceMode::dark, kit::ColorScheme::dark, kDark, kDark},
        // System mode follows the scheme and never takes the cream variant.
        {kit::AppearanceMode::system, kit::ColorScheme::light, kLight, kLight},
        {kit::AppearanceMode::system, kit::ColorScheme::dark, kDark, kDark},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(row.mode) << "/" << static_cast<int>(row.scheme));
        // The first two checks pass everything in, the last two go through the global mode and
        // provider. Both routes must agree on every row.
        EXPECT_EQ(kit::resolveThemedColor(kLight, kDark, kCream, row.mode, row.scheme), row.withCream);
        EXPECT_EQ(kit::resolveThemedColor(kLight, kDark, std::nullopt, row.mode, row.scheme), row.withoutCream);

        kit::setCurrentAppearanceMode(row.mode);
        // The scheme is captured by value because the kit keeps the provider after this loop's row
        // is gone.
        kit::setSystemSchemeProvider([scheme = row.scheme] { return scheme; });
        EXPECT_EQ(kit::themedColor(kLight, kDark, kCream), row.withCream);
        EXPECT_EQ(kit::themedColor(kLight, kDark), row.withoutCream);
    }
}

TEST_F(PaletteTest, SystemModeWithoutAProviderDrawsLight) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::system);
    // An empty provider means there is no scheme to ask for. Light is then used, not cream,
    // although a cream variant is supplied.
    kit::setSystemSchemeProvider({});
    EXPECT_EQ(kit::themedColor(kLight, kDark, kCream), kLight);
}

TEST_F(PaletteTest, RolesTakeTheirVariantsFromTheTable) {
    const auto rgb = [](double r, double g, double b) { return kit::fixedColor(r, g, b); };
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::ink, kit::AppearanceMode::light, kit::ColorScheme::light),
              rgb(0.071, 0.075, 0.078));
    // The dark scheme is passed on purpose: outside system mode it must not affect the result.
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::ink, kit::AppearanceMode::cream, kit::ColorScheme::dark),
              rgb(0.075, 0.071, 0.067));
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::canvas, kit::AppearanceMode::dark, kit::ColorScheme::light),
              rgb(0.07, 0.073, 0.082));
    // System mode under a dark scheme takes the dark variant.
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::surface, kit::AppearanceMode::system, kit::ColorScheme::dark),
              rgb(0.145, 0.151, 0.17));
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::surface, kit::AppearanceMode::light, kit::ColorScheme::dark),
              QColor(Qt::white));
}

TEST_F(PaletteTest, FixedColorsAreTheSameInEveryMode) {
    const QColor signal = kit::Palette::signal();
    EXPECT_EQ(signal, kit::fixedColor(47.0 / 255.0, 50.0 / 255.0, 1.0));
    EXPECT_EQ(signal.alphaF(), 1.0f);
    for (auto mode : {kit::AppearanceMode::system, kit::AppearanceMode::light, kit::AppearanceMode::cream,
                      kit::AppearanceMode::dark}) {
        for (auto scheme : {kit::ColorScheme::light, kit::ColorScheme::dark}) {
            EXPECT_EQ(kit::Palette::color(kit::ColorRole::signal, mode, scheme), signal);
            EXPECT_EQ(kit::Palette::color(kit::ColorRole::success, mode, scheme), kit::fixedColor(0.12, 0.55, 0.36));
            EXPECT_EQ(kit::Palette::color(kit::ColorRole::warning, mode, scheme), kit::fixedColor(0.8, 0.52, 0.1));
            EXPECT_EQ(kit::Palette::color(kit::ColorRole::danger, mode, scheme), kit::fixedColor(0.9, 0.22, 0.24));
        }
    }
}

TEST_F(PaletteTest, AColorMadeBeforeASwitchKeepsItsVariant) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
    // A QColor is a plain value, settled when it is asked for. Code that keeps one has to ask
    // again after a mode change to get the new variant.
    const QColor before = kit::Palette::ink();
    kit::setCurrentAppearanceMode(kit::AppearanceMode::dark);
    EXPECT_EQ(before, kit::fixedColor(0.071, 0.075, 0.078));
    EXPECT_EQ(kit::Palette::ink(), kit::fixedColor(0.965, 0.961, 0.949));
}

TEST_F(PaletteTest, ElevatedFillIsLighterThanOrdinaryInDarkAndDarkerInLight) {
    const auto lightness = [](kit::ColorRole role, kit::AppearanceMode mode) {
        // The scheme passed here has no influence, since light and dark mode both ignore it.
        return kit::Palette::color(role, mode, kit::ColorScheme::light).lightnessF();
    };
    EXPECT_GT(lightness(kit::ColorRole::surfaceRaised, kit::AppearanceMode::dark),
              lightness(kit::ColorRole::surface, kit::AppearanceMode::dark));
    EXPECT_LT(lightness(kit::ColorRole::surfaceRaised, kit::AppearanceMode::light),
              lightness(kit::ColorRole::surface, kit::AppearanceMode::light));
}

TEST_F(PaletteTest, OpacityMultipliesAlpha) {
    // The tolerance allows for alpha being stored in whole steps, which cannot hold 0.45 exactly.
    EXPECT_NEAR(kit::withOpacity(QColor(0, 0, 0, 255), 0.45).alphaF(), 0.45, 1e-3);
    // Applied twice, 0.5 * 0.5 gives 0.25; a function that merely set the alpha would give 0.5.
    EXPECT_NEAR(kit::withOpacity(kit::withOpacity(Qt::black, 0.5), 0.5).alphaF(), 0.25, 1e-3);
}

namespace {

// Undoes the sRGB encoding of a channel from 0 to 1, with a straight line near black and a power
// curve above it. An encoded 0.5 becomes about 0.214, which is why luminance cannot be taken from
// the raw channels.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance: the weights add up to 1, so black gives 0 and white 1, and green counts
// most. Alpha is ignored, so callers pass opaque colours.
double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger value first makes the order of the arguments irrelevant. The 0.05 keeps
    // the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `opacity` over the opaque `bottom`.
QColor over(const QColor& top, double opacity, const QColor& bottom) {
    // Mixes the encoded channels, not the linear ones: black at 0.09 over white gives 0.91 in each
    // channel. The result is opaque, as contrast() needs.
    const auto mix = [&](double t, double b) { return t * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

}  // namespace

// Text in the accent reaches 4.5:1 against what it stands on and symbols 3:1,
// in both modes; white on the accent's fills (buttons, the guide's discs) too.
TEST_F(PaletteTest, TheAccentReadsOnWhatItStandsOnInBothModes) {
    using R = kit::ColorRole;
    struct Tint {
        R role;
        double opacity;
    };
    struct Pair {
        const char* what;
        R foreground;
        R background;
        std::optional<Tint> tint;  // laid over the background
        double ratio;
    };
    // A tint made from the text's own colour pulls the background towards the text and lowers the
    // contrast, so the pill rows ask more of the same role than the plain card rows. Symbols need
    // only 3:1 where text needs 4.5:1.
    const Pair pairs[] = {
        {"links and labels on cards", R::signalText, R::surface, {}, 4.5},
        {"labels on raised cards", R::signalText, R::surfaceRaised, {}, 4.5},
        {"the wordmark on the sidebar", R::signalText, R::sunken, {}, 4.5},
        {"links on the canvas", R::signalText, R::canvas, {}, 4.5},
        {"a pill on a card", R::signalText, R::surface, Tint{R::signalText, 0.09}, 4.5},
        {"a pill on a raised card", R::signalText, R::surfaceRaised, Tint{R::signalText, 0.09}, 4.5},
        {"a step number on its disc", R::signalText, R::surfaceRaised, Tint{R::signal, 0.1}, 4.5},
        {"tile symbols on cards", R::signalText, R::surface, {}, 3},
        {"chip and insight symbols on their tint", R::signalText, R::surface, Tint{R::signal, 0.08}, 3},
        {"the current style's badge", R::signalText, R::surface, Tint{R::signal, 0.12}, 3},
        {"the live disc on Home", R::signalText, R::surface, Tint{R::signal, 0.14}, 3},
        {"the selected history row's symbol", R::signalText, R::surface, Tint{R::signal, 0.055}, 3},
        {"a button's label on the accent", R::white, R::signal, {}, 4.5},
        {"a guide disc's glyph on the accent", R::white, R::signal, {}, 3},
        {"a guide disc's glyph on green", R::white, R::success, {}, 3},
    };
    // Cream is left out here; its text roles are covered by the test that goes over every fill.
    for (auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::dark}) {
        const auto color = [mode](R role) { return kit::Palette::color(role, mode, kit::ColorScheme::light); };
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(::testing::Message() << pair.what << (mode == kit::AppearanceMode::dark ? " (dark)" : " (light)"));
            QColor background = color(pair.background);
            // The tint's colour is looked up in the same mode as the background it covers, because
            // a role such as signalText differs between modes.
            if (pair.tint) background = over(color(pair.tint->role), pair.tint->opacity, background);
            EXPECT_GE(contrast(color(pair.foreground), background), pair.ratio);
        }
    }
}

TEST_F(PaletteTest, TheAccentsTextShadeIsTheAccentInLightAndLighterInDark) {
    const QColor signal = kit::Palette::signal();
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::signalText, kit::AppearanceMode::light, kit::ColorScheme::light), signal);
    // A shade darker on cream's darker fills.
    EXPECT_LT(luminance(kit::Palette::color(kit::ColorRole::signalText, kit::AppearanceMode::cream, kit::ColorScheme::light)),
              luminance(signal));
    const QColor dark = kit::Palette::color(kit::ColorRole::signalText, kit::AppearanceMode::dark, kit::ColorScheme::light);
    EXPECT_GT(luminance(dark), luminance(signal));
    // System mode under a dark scheme must give the very shade that dark mode gives.
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::signalText, kit::AppearanceMode::system, kit::ColorScheme::dark), dark);
}

// Every role that draws text reads at 4.5:1 on every fill of the palette and
// on the tints pills and chips lay over them (the tone's own at 9 and 12 %),
// in all three modes; the marks' roles stand out at 3:1 on the same. What the
// views really draw, over what is really behind it, is measured by the ui
// tests' contrast check; this holds the roles themselves, cream included.
TEST_F(PaletteTest, EveryTextRoleReadsOnEveryFillAndItsOwnTintInEveryMode) {
    using R = kit::ColorRole;
    struct Text {
        R role;
        std::optional<R> tint;  // the tone whose tint it stands on in pills
    };
    // Roles without a tint are checked on the bare fills only. The success, warning and danger
    // texts stand on the tint of their base tone, not on one of their own shade.
    const Text texts[] = {{R::ink, {}},
                          {R::inkSoft, R::inkSoft},
                          {R::inkMuted, {}},
                          {R::signalText, R::signalText},
                          {R::successText, R::success},
                          {R::warningText, R::warning},
                          {R::dangerText, R::danger}};
    for (auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::cream, kit::AppearanceMode::dark}) {
        const auto color = [mode](R role) { return kit::Palette::color(role, mode, kit::ColorScheme::light); };
        // Each mode and fill takes 7 checks on the bare fill and 5 * 2 on tints, so 3 * 4 * 17 =
        // 204 comparisons in all.
        for (R fill : {R::surface, R::surfaceRaised, R::canvas, R::sunken}) {
            for (const Text& text : texts) {
                SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << ", fill "
                                                  << static_cast<int>(fill) << ", text " << static_cast<int>(text.role));
                EXPECT_GE(contrast(color(text.role), color(fill)), 4.5);
                if (!text.tint) continue;
                // Both strengths are laid over the current fill, not over a fixed one, so the
                // darkest and the lightest fill are each tested with their tints.
                for (double strength : {0.09, 0.12}) {
                    EXPECT_GE(contrast(color(text.role), over(color(*text.tint), strength, color(fill))), 4.5);
                }
            }
        }
    }
}

// A colour the user chose keeps its hue and moves only as far as it takes.
TEST_F(PaletteTest, AChosenColourIsMadeToStandOutAsLittleAsItTakes) {
    const QColor white(Qt::white);
    // The same values that the palette gives for the surface role in its dark variant.
    const QColor darkCard = kit::fixedColor(0.145, 0.151, 0.17);
    struct Row {
        QColor chosen;
        QColor behind;
    };
    // The rows cover both outcomes. #1e90ff already has about 4.6:1 on the dark card and 3.2:1 on
    // white, so it comes back unchanged; the other four fall short of 3:1 and have to be lightened
    // or darkened.
    const Row rows[] = {{QColor("#2f32ff"), darkCard}, {QColor("#1e90ff"), darkCard}, {QColor("#ffd60a"), white},
                        {QColor("#f2f2f2"), white},  {QColor("#101010"), darkCard}, {QColor("#1e90ff"), white}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen.name().toStdString() + " on " + row.behind.name().toStdString());
        const QColor shown = kit::standingOut(row.chosen, row.behind, 3);
        EXPECT_GE(kit::contrastRatio(shown, row.behind), 3.0);
        // The kit's own ratio has to match the arithmetic above, otherwise the previous check
        // would only measure the kit against itself.
        EXPECT_NEAR(kit::contrastRatio(shown, row.behind), contrast(shown, row.behind), 1e-9);
        // A colour that stands out already must be returned exactly as chosen. The checks further
        // down apply only to a colour that was moved, hence the continue.
        if (contrast(row.chosen, row.behind) >= 3) {
            EXPECT_EQ(shown, row.chosen);
            continue;
        }
        if (row.chosen.hslSaturationF() > 0.1f && shown.lightnessF() > 0.02f && shown.lightnessF() < 0.98f) {
            EXPECT_NEAR(shown.hslHueF(), row.chosen.hslHueF(), 2.0f);
        }
        // No further than needed: a step back would not stand out.
        const double step = shown.lightnessF() > row.chosen.lightnessF() ? -0.02 : 0.02;
        const QColor back = QColor::fromHslF(shown.hslHueF(), shown.hslSaturationF(),
                                             static_cast<float>(shown.lightnessF() + step));
        // If the colour one step back still reached 3:1, the shown one would have been moved
        // further than it had to be. The result may thus overshoot the needed lightness by less
        // than 0.02.
        EXPECT_LT(contrast(back, row.behind), 3.0);
    }
}

