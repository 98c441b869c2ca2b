/*
 * Checks the fixed tables for app sections, dictation activation and languages, then how haptic
 * feedback works with sounds and stored settings. The haptic tests replace the real outputs with
 * lambdas that record or count calls, and keep settings in an INI file inside a scratch directory.
 * One defaults object is shared by the sound, haptic and settings classes, so a value written
 * through one route is seen by the others. HapticFeedback looks its switch up again on later
 * calls, which lets the tests change the setting without building a new object.
 */
#include "talvero/AppSection.h"
#include "talvero/DictationActivation.h"
#include "talvero/HapticFeedback.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/LanguageOption.h"
#include "talvero/SettingsStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace {

using talvero::AppSection;
using talvero::HapticPattern;
using Cue = talvero::SoundFeedback::Cue;

TEST(AppSectionTest, TableOfRawValuesTitlesAndSymbols) {
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"home", "Home", "house"},
        {"transcribe", "Transcribe", "waveform"},
        {"noteTaker", "Notes", "note.text"},
        {"calendar", "Calendar", "calendar"},
        {"history", "History", "clock.arrow.circlepath"},
        {"insights", "Insights", "chart.bar.xaxis"},
        {"vocabulary", "Vocabulary", "character.book.closed"},
        {"style", "Style", "paintbrush"},
        {"models", "Models", "cpu"},
        {"settings", "Settings", "gearshape"},
        {"about", "About", "info.circle"},
    };
    const auto& all = talvero::allAppSections();
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_EQ(all.front(), AppSection::home);
    EXPECT_EQ(all.back(), AppSection::about);
    // Needs std::hash to work for AppSection; the final size comparison shows that no section is
    // listed twice.
    std::unordered_set<AppSection> distinct;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& [raw, title, symbol] = expected[i];
        EXPECT_EQ(talvero::rawValue(all[i]), raw);
        EXPECT_EQ(talvero::title(all[i]), title);
        EXPECT_EQ(talvero::symbolName(all[i]), symbol);
        EXPECT_EQ(talvero::appSectionFromRawValue(raw), all[i]);
        distinct.insert(all[i]);
    }
    EXPECT_EQ(distinct.size(), all.size());
    // Near misses that must not be accepted: wrong case, a title in place of a raw value ("Notes"
    // belongs to "noteTaker"), empty text and a leading space. Lookup neither trims nor folds
    // case.
    for (const std::string text : {"Home", "HOME", "notetaker", "Notes", "", " home"}) {
        EXPECT_EQ(talvero::appSectionFromRawValue(text), std::nullopt) << text;
    }
}

TEST(DictationActivationTest, RawValuesAndThePushToTalkSetting) {
    using talvero::DictationActivation;
    EXPECT_EQ(talvero::allDictationActivations(),
              (std::array<DictationActivation, 2>{DictationActivation::tap, DictationActivation::hold}));
    EXPECT_EQ(talvero::dictationActivationFromRawValue("hold"), DictationActivation::hold);
    EXPECT_EQ(talvero::dictationActivationFromRawValue("tap"), DictationActivation::tap);
    EXPECT_EQ(talvero::dictationActivationFromRawValue("Hold"), std::nullopt);
    EXPECT_EQ(talvero::rawValue(DictationActivation::hold), "hold");
    // The push-to-talk setting is a plain bool, with true meaning hold and false meaning tap.
    // These two functions are inverses, so a setting survives the trip through the enumeration.
    EXPECT_EQ(talvero::dictationActivation(true), DictationActivation::hold);
    EXPECT_EQ(talvero::dictationActivation(false), DictationActivation::tap);
    EXPECT_TRUE(talvero::isPushToTalk(DictationActivation::hold));
    EXPECT_FALSE(talvero::isPushToTalk(DictationActivation::tap));
}

TEST(LanguageOptionTest, TheFixedList) {
    // Joining the whole list into one string checks codes, names, order and count in a single
    // comparison. The loop adds a space after each option, hence the trailing space in the
    // expected text.
    std::string codes;
    for (const auto& option : talvero::LanguageOption::all()) codes += option.code() + ":" + option.name() + " ";
    EXPECT_EQ(codes,
              "auto:Automatic en:English de:German fr:French es:Spanish it:Italian pt:Portuguese nl:Dutch "
              "pl:Polish ru:Russian uk:Ukrainian sv:Swedish ");
    EXPECT_EQ(talvero::LanguageOption("en", "English"), talvero::LanguageOption::all()[1]);
    // Equality takes in the name as well as the code.
    EXPECT_NE(talvero::LanguageOption("en", "Englisch"), talvero::LanguageOption::all()[1]);
}

TEST(HapticFeedbackTest, EachCueSoundIsFollowedByItsPattern) {
    // Declared before the objects that use its path, so it is destroyed after them.
    tvtest::ScratchDir scratch;
    auto defaults = std::make_shared<talvero::IniUserDefaults>(scratch / "settings.ini");
    // Sounds and haptics append to the same list, which is what makes their relative order
    // visible.
    std::vector<std::string> events;
    talvero::SoundFeedback sounds(
        defaults, [&](const std::string& key, auto, double) { events.push_back("sound " + key); },
        TV_SOURCE_DIR "/resources/sounds", {});
    talvero::HapticFeedback haptics(defaults, [&](HapticPattern pattern) {
        events.push_back("haptic " + std::to_string(static_cast<int>(pattern)));
    });
    defaults->setBool("dictationSounds", true);
    defaults->setDouble("soundVolume", 0.5);
    // Each cue has its own setting key, so the sound name is stored per cue, just before that cue
    // is played through haptics.cue. Nothing sets the haptic switch here; the test relies on its
    // being on by default.
    for (const Cue cue : {Cue::start, Cue::finish, Cue::cancel, Cue::attention}) {
        defaults->setString(talvero::SoundFeedback::settingKey(cue), "Tink");
        haptics.cue(sounds, cue);
    }
    const auto haptic = [](HapticPattern pattern) { return "haptic " + std::to_string(static_cast<int>(pattern)); };
    // Four cues give eight events, alternating sound and haptic. Cancel and attention share the
    // alignment pattern, so the last two pairs are identical.
    EXPECT_EQ(events, (std::vector<std::string>{"sound Tink", haptic(HapticPattern::levelChange), "sound Tink",
                                                haptic(HapticPattern::generic), "sound Tink",
                                                haptic(HapticPattern::alignment), "sound Tink",
                                                haptic(HapticPattern::alignment)}));
}

TEST(HapticFeedbackTest, TheSettingIsReadStraightFromTheDefaults) {
    tvtest::ScratchDir scratch;
    auto defaults = std::make_shared<talvero::IniUserDefaults>(scratch / "settings.ini");
    int performed = 0;
    talvero::HapticFeedback haptics(defaults, [&](HapticPattern) { ++performed; });
    // A missing key counts as on.
    EXPECT_TRUE(haptics.enabled());  // a fresh installation
    haptics.perform(HapticPattern::alignment);
    defaults->setBool("hapticFeedback", false);
    EXPECT_FALSE(haptics.enabled());
    haptics.perform(HapticPattern::alignment);
    // Only a stored Bool can turn haptics off. The string "no" and the data "false" are of other
    // types, so they are treated like a missing value and the default applies, whatever they
    // spell.
    defaults->setString("hapticFeedback", "no");
    EXPECT_TRUE(haptics.enabled());  // not a Bool
    defaults->setData("hapticFeedback", "false");
    EXPECT_TRUE(haptics.enabled());
    // Of the two perform calls, only the one made before the switch was turned off reached the
    // lambda.
    EXPECT_EQ(performed, 1);

    // Built on the same defaults object, which at this point still holds the data value from
    // above. Setting false must replace it with a real Bool under the same key, or the haptics
    // object would go on reporting enabled.
    talvero::SettingsStore settings(defaults);  // the store writes what the check reads
    settings.hapticFeedback.set(false);
    EXPECT_FALSE(haptics.enabled());
    settings.hapticFeedback.set(true);
    EXPECT_TRUE(haptics.enabled());
}

}  // namespace
