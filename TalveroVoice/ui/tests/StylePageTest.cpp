/*
 * Clicks a style page's mode cards and rule switches, then reads back the preview texts and the
 * stored settings. The fixture fills the vocabulary first, then builds the page over a test world,
 * and the tests reach its widgets through parts(). A click writes the setting and a changed
 * setting redraws the page, so the tests drive it from both sides.
 */
#include "talvero/ui/StylePage.h"

#include "PageWorld.h"
#include "ToggleSwitch.h"
#include "talvero/ModelContext.h"
#include "talvero/VocabularyEntry.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <gtest/gtest.h>

namespace style_page_tests {

using talvero::ui::StylePage;

class StylePageTest : public ::testing::Test {
protected:
    StylePageTest() {
        auto& context = world.container->mainContext();
        context.insert(std::make_shared<talvero::VocabularyEntry>("launch", "Launch v2"));
        // With only the first entry enabled, the preview turns "launch" into "Launch v2" and
        // leaves "Maren" alone. Were this disabled entry applied, the sample would end in
        // "Marenka?".
        auto disabled = std::make_shared<talvero::VocabularyEntry>("Maren", "Marenka");
        disabled->isEnabled.set(false);
        context.insert(disabled);
        context.save();
        page = std::make_unique<StylePage>(world.pageServices(), talvero::pages::StyleModel::kSample);
    }

    // Declared before the page and so destroyed after it, because the page works on services taken
    // from this world.
    tvtest::PageWorld world;
    std::unique_ptr<StylePage> page;
};

TEST_F(StylePageTest, CardsSelectTheModeAndThePreviewFollows) {
    const auto& parts = page->parts();
    // The stored default is verbatim: only the vocabulary's enabled entry applies.
    EXPECT_EQ(parts.modeTitle->text(), "VERBATIM");
    EXPECT_EQ(parts.delivered->text(),
              "Um, so, uh, I think the the Launch v2 is ready for Friday. Can you you send the notes to Maren?");
    EXPECT_EQ(parts.said->text(),
              "Um, so, uh, I think the the launch is ready for Friday. Can you you send the notes to Maren?");
    EXPECT_TRUE(parts.customCard->isHidden());
    EXPECT_EQ(parts.checks[0]->symbol(), "checkmark.circle.fill");

    parts.cards[1]->click();
    EXPECT_EQ(world.settings->cleanupModeRaw.get(), "light");
    EXPECT_EQ(parts.modeTitle->text(), "LIGHT CLEANUP");
    EXPECT_EQ(parts.delivered->text(), "So, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?");
    EXPECT_EQ(parts.checks[0]->symbol(), "circle");
    EXPECT_EQ(parts.checks[1]->symbol(), "checkmark.circle.fill");

    // A stored name that is no mode shows as verbatim.
    world.settings->cleanupModeRaw.set("casual");
    EXPECT_EQ(parts.modeTitle->text(), "VERBATIM");
}

TEST_F(StylePageTest, CustomSwitchesPersistAndShapeThePreview) {
    const auto& parts = page->parts();
    parts.cards[3]->click();
    EXPECT_FALSE(parts.customCard->isHidden());
    // A click flips a switch, so only those that are on get one. All five rules end up off, and
    // the custom preview then equals the verbatim one.
    for (auto* toggle : parts.rules) {
        if (toggle->isChecked()) toggle->click();
    }
    EXPECT_EQ(world.settings->customRules.get(), (talvero::CustomCleanupRules{false, false, false, false, false}));
    EXPECT_EQ(parts.delivered->text(),
              "Um, so, uh, I think the the Launch v2 is ready for Friday. Can you you send the notes to Maren?");
    parts.rules[0]->click();  // Remove fillers
    parts.rules[1]->click();  // Collapse repeats
    EXPECT_EQ(parts.delivered->text(), "so, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?");

    // Stored for good: a new settings store over the same file reads them.
    talvero::SettingsStore again(
        std::make_shared<talvero::IniUserDefaults>(world.scratch.path() / "config" / "settings.ini"));
    EXPECT_EQ(again.customRules.get(), (talvero::CustomCleanupRules{true, true, false, false, false}));

    // Leaving the custom card and coming back must not reset its rules: the first is still on and
    // the third still off.
    parts.cards[2]->click();
    EXPECT_TRUE(parts.customCard->isHidden());
    parts.cards[3]->click();
    EXPECT_TRUE(parts.rules[0]->isChecked());
    EXPECT_FALSE(parts.rules[2]->isChecked());
}

}  // namespace style_page_tests
