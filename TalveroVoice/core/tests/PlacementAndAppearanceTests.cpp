/*
 * Pins down where a panel is placed on screen and how two enumerations convert to and from their
 * text forms. The placement tests fill a fake screen layout with rectangles and a mouse point,
 * pass it to panelOrigin with a position, a 200x50 panel and a margin of 24, and compare the
 * returned top-left corner. Coordinates grow to the right and downwards. The enumeration tests
 * walk their tables in order, so reordering the library's lists fails them just as changing a raw
 * value does.
 */
#include "talvero/AppearanceMode.h"
#include "talvero/CapsulePosition.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using talvero::CapsulePosition;
using talvero::ScreenGeometry;
using talvero::ScreenPoint;

// Tests set the fields directly, and panelOrigin reads them through the overrides.
class FakeScreens : public talvero::ScreenLayout {
public:
    std::vector<ScreenGeometry> all;
    // An index into all, not a screen of its own; left unset, it means there is no main screen.
    std::optional<std::size_t> main;
    ScreenPoint mouse;
    std::vector<ScreenGeometry> screens() const override { return all; }
    std::optional<ScreenGeometry> mainScreen() const override {
        // at() throws std::out_of_range when the index lies past the end of all, so set all and
        // main together.
        return main ? std::optional<ScreenGeometry>(all.at(*main)) : std::nullopt;
    }
    ScreenPoint mouseLocation() const override { return mouse; }
};

// A 1920x1080 primary screen with a 32-point bar at the top, and a 1280x1024
// screen to its right.
FakeScreens twoScreens(ScreenPoint mouse) {
    FakeScreens screens;
    screens.all = {ScreenGeometry{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}},
                   ScreenGeometry{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
    screens.main = 0;
    screens.mouse = mouse;
    return screens;
}

// Top and bottom centre the panel across the main screen: (1920 - 200) / 2 = 860. Vertically they
// measure from the second rectangle, which leaves out the bar: 32 + 24 = 56 at the top, 32 + 1048
// - 24 - 50 = 1006 at the bottom.
TEST(PanelOriginTest, PlacementsGolden) {
    struct Row {
        const char* name;
        CapsulePosition position;
        ScreenPoint mouse;
        ScreenPoint expected;  // top-left corner of a 200x50 panel, margin 24
    };
    // With the mouse at (500, 500) the cursor rows give x = 500 - 100 = 400 and y = 500 - 24 - 50
    // = 426. At mouse y = 42 the same sum gives -32, above the limit of 32 + 12 = 44, so the panel
    // flips to 42 + 24 = 66. On the first screen x is held between 12 and 1920 - 200 - 12 = 1708.
    const std::vector<Row> rows{
        {"top: 24 below the bar", CapsulePosition::top, {5, 5}, {860, 56}},
        {"bottom: 24 above the bottom", CapsulePosition::bottom, {5, 5}, {860, 1006}},
        {"top and bottom use the main screen", CapsulePosition::top, {2500, 600}, {860, 56}},
        {"cursor: above the mouse", CapsulePosition::cursor, {500, 500}, {400, 426}},
        {"cursor: 10 below the top goes below the mouse", CapsulePosition::cursor, {500, 42}, {400, 66}},
        {"cursor: left edge kept 12 inside", CapsulePosition::cursor, {0, 500}, {12, 426}},
        {"cursor: right edge kept 12 inside", CapsulePosition::cursor, {1919, 500}, {1708, 426}},
        {"cursor: near the bottom kept 12 inside", CapsulePosition::cursor, {500, 1079}, {400, 1005}},
        {"cursor: second screen", CapsulePosition::cursor, {2500, 600}, {2400, 526}},
        {"cursor: off every screen uses the main one", CapsulePosition::cursor, {-400, 500}, {12, 426}},
    };
    for (const auto& row : rows) {
        const auto screens = twoScreens(row.mouse);
        EXPECT_EQ(talvero::panelOrigin(row.position, 200, 50, 24, screens), row.expected) << row.name;
    }
}

// The panel is larger than the screen, so the limits cross and the winner depends on which clamp
// has the last word. Across, the limits are 12 on the left and 100 - 200 - 12 = -112 on the right,
// and the right one wins. Down, they are 12 at the top and 40 - 50 - 12 = -22 at the bottom, and
// the top one wins.
TEST(PanelOriginTest, TooSmallScreenFavoursTheTopAndRightBounds) {
    FakeScreens screens;
    screens.all = {ScreenGeometry{{0, 0, 100, 40}, {0, 0, 100, 40}}};
    screens.main = 0;
    screens.mouse = {50, 20};
    EXPECT_EQ(talvero::panelOrigin(CapsulePosition::cursor, 200, 50, 24, screens), (ScreenPoint{-112, 12}));
}

// With no screens and no main screen there is nothing to measure against, so even cursor placement
// ignores the mouse at (300, 300).
TEST(PanelOriginTest, NoScreenGivesTheOrigin) {
    FakeScreens screens;
    screens.mouse = {300, 300};
    for (auto position : talvero::allCapsulePositions()) {
        EXPECT_EQ(talvero::panelOrigin(position, 200, 50, 24, screens), (ScreenPoint{0, 0}));
    }
}

TEST(CapsulePositionTest, CasesAndRawValues) {
    const std::vector<std::tuple<CapsulePosition, std::string, std::string>> rows{
        {CapsulePosition::cursor, "cursor", "Near cursor"},
        {CapsulePosition::top, "top", "Top center"},
        {CapsulePosition::bottom, "bottom", "Bottom center"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [position, raw, title] = rows[i];
        EXPECT_EQ(talvero::allCapsulePositions()[i], position);
        EXPECT_EQ(talvero::rawValue(position), raw);
        EXPECT_EQ(talvero::title(position), title);
        EXPECT_EQ(nlohmann::json(raw).get<CapsulePosition>(), position);
    }
    // Matching is case-sensitive, and unknown text gives an empty optional, not an exception.
    EXPECT_FALSE(talvero::capsulePositionFromRawValue("Cursor"));
}

TEST(AppearanceModeTest, CasesTitlesSymbolsAndSchemes) {
    using talvero::AppearanceMode;
    using talvero::WindowScheme;
    // Cream has its own raw value, title and symbol but shares the light window scheme, so a
    // scheme cannot be mapped back to a single mode.
    const std::vector<std::tuple<AppearanceMode, std::string, std::string, std::string, WindowScheme>> rows{
        {AppearanceMode::system, "system", "System", "circle.lefthalf.filled", WindowScheme::followSystem},
        {AppearanceMode::light, "light", "Light", "sun.max", WindowScheme::light},
        {AppearanceMode::cream, "cream", "Cream", "cup.and.saucer", WindowScheme::light},
        {AppearanceMode::dark, "dark", "Dark", "moon", WindowScheme::dark}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [mode, raw, title, symbol, scheme] = rows[i];
        EXPECT_EQ(talvero::allAppearanceModes()[i], mode);
        EXPECT_EQ(talvero::rawValue(mode), raw);
        EXPECT_EQ(talvero::title(mode), title);
        EXPECT_EQ(talvero::symbol(mode), symbol);
        EXPECT_EQ(talvero::windowScheme(mode), scheme);
        EXPECT_EQ(talvero::appearanceModeFromRawValue(raw), mode);
    }
    // Decoding from JSON has no empty result to return, so an unknown name throws.
    EXPECT_THROW(nlohmann::json("sepia").get<AppearanceMode>(), talvero::DecodingError);
}

}  // namespace
