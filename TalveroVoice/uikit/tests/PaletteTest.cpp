#include "talvero/uikit/Palette.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kit = talvero::uikit;

namespace {

const QColor kLight(10, 20, 30);
const QColor kDark(200, 210, 220);
const QColor kCream(120, 110, 90);

}  // namespace

// Restores the mode and the scheme provider a test changed.
class PaletteTest : public ::testing::Test {
protected:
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
        EXPECT_EQ(kit::resolveThemedColor(kLight, kDark, kCream, row.mode, row.scheme), row.withCream);
        EXPECT_EQ(kit::resolveThemedColor(kLight, kDark, std::nullopt, row.mode, row.scheme), row.withoutCream);

        kit::setCurrentAppearanceMode(row.mode);
        kit::setSystemSchemeProvider([scheme = row.scheme] { return scheme; });
        EXPECT_EQ(kit::themedColor(kLight, kDark, kCream), row.withCream);
        EXPECT_EQ(kit::themedColor(kLight, kDark), row.withoutCream);
    }
}

TEST_F(PaletteTest, SystemModeWithoutAProviderDrawsLight) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::system);
    kit::setSystemSchemeProvider({});
    EXPECT_EQ(kit::themedColor(kLight, kDark, kCream), kLight);
}

TEST_F(PaletteTest, RolesTakeTheirVariantsFromTheTable) {
    const auto rgb = [](double r, double g, double b) { return kit::fixedColor(r, g, b); };
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::ink, kit::AppearanceMode::light, kit::ColorScheme::light),
              rgb(0.071, 0.075, 0.078));
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::ink, kit::AppearanceMode::cream, kit::ColorScheme::dark),
              rgb(0.075, 0.071, 0.067));
    EXPECT_EQ(kit::Palette::color(kit::ColorRole::canvas, kit::AppearanceMode::dark, kit::ColorScheme::light),
              rgb(0.07, 0.073, 0.082));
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
    const QColor before = kit::Palette::ink();
    kit::setCurrentAppearanceMode(kit::AppearanceMode::dark);
    EXPECT_EQ(before, kit::fixedColor(0.071, 0.075, 0.078));
    EXPECT_EQ(kit::Palette::ink(), kit::fixedColor(0.965, 0.961, 0.949));
}

TEST_F(PaletteTest, ElevatedFillIsLighterThanOrdinaryInDarkAndDarkerInLight) {
    const auto lightness = [](kit::ColorRole role, kit::AppearanceMode mode) {
        return kit::Palette::color(role, mode, kit::ColorScheme::light).lightnessF();
    };
    EXPECT_GT(lightness(kit::ColorRole::surfaceRaised, kit::AppearanceMode::dark),
              lightness(kit::ColorRole::surface, kit::AppearanceMode::dark));
    EXPECT_LT(lightness(kit::ColorRole::surfaceRaised, kit::AppearanceMode::light),
              lightness(kit::ColorRole::surface, kit::AppearanceMode::light));
}

TEST_F(PaletteTest, OpacityMultipliesAlpha) {
    EXPECT_NEAR(kit::withOpacity(QColor(0, 0, 0, 255), 0.45).alphaF(), 0.45, 1e-3);
    EXPECT_NEAR(kit::withOpacity(kit::withOpacity(Qt::black, 0.5), 0.5).alphaF(), 0.25, 1e-3);
}
