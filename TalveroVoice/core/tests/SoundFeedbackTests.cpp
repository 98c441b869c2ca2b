/*
 * Checks how a cue becomes a played sound: settings choose the name and volume, the name is looked
 * up in folders, and the loaded clip goes to a player callback. The fixture writes short real WAV
 * files into a scratch folder and swaps the player for a lambda that records each call, so the
 * tests read played_ instead of listening. Lookup by name and the listing of a folder are also
 * tested directly, without playing. The last test runs the same listing and lookup over the sounds
 * in the source tree.
 */
#include "talvero/SoundFeedback.h"

#include "platform/audio/SoundPlayer.h"
#include "platform/audio/WAVWriter.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using talvero::SoundFeedback;

// One call of the player callback; samples is the clip's length, which tells whether the file's
// audio was really loaded.
struct Played {
    std::string key;
    double volume;
    std::size_t samples;
};

class SoundFeedbackTest : public ::testing::Test {
protected:
    // Tink, Purr and Bottle get files of 160 frames, 10 ms at 16 kHz. Basso gets none, so tests
    // can use it as a missing sound.
    SoundFeedbackTest() {
        std::filesystem::create_directories(sounds_);
        std::filesystem::create_directories(theme_);
        for (const char* name : {"Tink", "Purr", "Bottle"}) writeSound(sounds_ / (std::string(name) + ".wav"), 160);
    }

    static void writeSound(const std::filesystem::path& path, std::size_t frames) {
        platform::audio::WAVWriter writer(path, 16000, 1);
        const std::vector<float> samples(frames, 0.2f);
        writer.write(samples.data(), frames);
        writer.close();
    }

    // The lambda captures this, so the returned object must not outlive the fixture. It takes the
    // defaults_ pointer of the moment: replace defaults_ before calling this, not after.
    SoundFeedback makeFeedback() {
        return SoundFeedback(defaults_, [this](const std::string& key, auto clip, double volume) {
            played_.push_back(Played{key, volume, clip->samples.size()});
        }, sounds_, {theme_});
    }

    // Declared before the paths below, because members are initialised in declaration order and
    // both are built from it.
    tvtest::ScratchDir dir_;
    std::filesystem::path sounds_ = dir_ / "sounds";
    std::filesystem::path theme_ = dir_ / "theme";
    std::shared_ptr<talvero::MemoryUserDefaults> defaults_ = std::make_shared<talvero::MemoryUserDefaults>();
    std::vector<Played> played_;
};

TEST_F(SoundFeedbackTest, SettingsDecideWhetherAndHowLoud) {
    struct Case {
        const char* name;
        std::function<void(talvero::MemoryUserDefaults&)> arrange;
        std::optional<double> volume;  // nothing: silent
    };
    // A value of the wrong type counts as unset, so the string "no" still plays at 0.7. Volume 1.5
    // is capped to 1.0, and 0 means no call to the player at all, not a call at volume 0.
    const Case cases[] = {
        {"all unset", [](auto&) {}, 0.7},
        {"sounds off", [](auto& d) { d.set("dictationSounds", false); }, std::nullopt},
        {"sounds on", [](auto& d) { d.set("dictationSounds", true); }, 0.7},
        {"not a Boolean", [](auto& d) { d.set("dictationSounds", std::string("no")); }, 0.7},
        {"volume 0", [](auto& d) { d.set("soundVolume", 0.0); }, std::nullopt},
        {"volume 1.5", [](auto& d) { d.set("soundVolume", 1.5); }, 1.0},
        {"volume 0.25", [](auto& d) { d.set("soundVolume", 0.25); }, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps one case's setting from leaking into the next.
        defaults_ = std::make_shared<talvero::MemoryUserDefaults>();
        c.arrange(*defaults_);
        played_.clear();
        auto feedback = makeFeedback();
        feedback.play(SoundFeedback::Cue::start);
        if (c.volume) {
            ASSERT_EQ(played_.size(), 1u);
            EXPECT_EQ(played_[0].key, "Tink");
            EXPECT_DOUBLE_EQ(played_[0].volume, *c.volume);
            EXPECT_EQ(played_[0].samples, 160u);
        } else {
            EXPECT_TRUE(played_.empty());
        }
    }
}

TEST_F(SoundFeedbackTest, EachCueHasItsKeyAndDefault) {
    auto feedback = makeFeedback();
    // Set after the feedback was made, so this also shows that settings are read when a cue plays.
    // Cancel would otherwise give Bottle; finish is left unset and gives Purr by default.
    defaults_->set("cancelSound", std::string("Purr"));
    feedback.play(SoundFeedback::Cue::finish);
    feedback.play(SoundFeedback::Cue::cancel);
    feedback.play(SoundFeedback::Cue::attention);  // "Basso" has no file: silent
    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[0].key, "Purr");
    EXPECT_EQ(played_[1].key, "Purr");
    EXPECT_EQ(SoundFeedback::settingKey(SoundFeedback::Cue::attention), "attentionSound");
    EXPECT_EQ(SoundFeedback::defaultSoundName(SoundFeedback::Cue::cancel), "Bottle");
}

TEST_F(SoundFeedbackTest, AMissingSoundIsTriedAgainAndThemeSoundsAreFoundByName) {
    auto feedback = makeFeedback();
    EXPECT_FALSE(feedback.sound("Basso"));
    // 80 frames instead of the usual 160, so the length below proves this file was the one loaded.
    writeSound(sounds_ / "Basso.wav", 80);
    ASSERT_TRUE(feedback.sound("Basso"));  // nothing was cached
    EXPECT_EQ(feedback.sound("Basso")->samples.size(), 80u);

    writeSound(theme_ / "bell.wav", 40);
    ASSERT_TRUE(feedback.sound("bell"));
    std::filesystem::remove(theme_ / "bell.wav");
    EXPECT_TRUE(feedback.sound("bell"));  // cached
}

TEST_F(SoundFeedbackTest, NamesThatReachOutOfTheFolderAreNoSound) {
    // A real file just above the sounds folder: "../secret" would load if the name were simply
    // joined to the path, so a refusal cannot be mistaken for a missing file.
    writeSound(dir_ / "secret.wav", 10);
    auto feedback = makeFeedback();
    // The explicit length 6 keeps the NUL inside the string. Cut off at the NUL, the name would be
    // Tink, which exists.
    for (const std::string& name : std::vector<std::string>{"../secret", "a/b", std::string("Tink\0x", 6), "..", ""}) {
        EXPECT_FALSE(feedback.sound(name)) << name;
    }
    defaults_->set("startSound", std::string("../secret"));
    feedback.play(SoundFeedback::Cue::start);
    EXPECT_TRUE(played_.empty());
}

TEST_F(SoundFeedbackTest, AvailableSoundsListTheFolderSortedElseTheFallback) {
    // Only names matter to the listing: the content "x" is no audio, yet the files are listed. The
    // extension matches in any case, notes.txt is left out, and Tink appears twice, once for .wav
    // and once for .m4a.
    std::ofstream(sounds_ / "Glass.AIFF") << "x";
    std::ofstream(sounds_ / "Tink.m4a") << "x";
    std::ofstream(sounds_ / "notes.txt") << "x";
    EXPECT_EQ(SoundFeedback::listAvailableSounds(sounds_),
              (std::vector<std::string>{"Bottle", "Glass", "Purr", "Tink", "Tink"}));
    const auto fallback = SoundFeedback::listAvailableSounds(dir_ / "missing");
    ASSERT_EQ(fallback.size(), 14u);
    EXPECT_EQ(fallback.front(), "Basso");
    EXPECT_EQ(fallback.back(), "Tink");
}

TEST(BundledSoundsTest, EveryOfferedNameHasACue) {
    const auto folder = std::filesystem::path(TV_SOURCE_DIR) / "resources" / "sounds";
    const auto names = SoundFeedback::listAvailableSounds(folder);
    EXPECT_EQ(names.size(), 14u);
    // The player may be null here because only sound() is called, never play().
    SoundFeedback feedback(std::make_shared<talvero::MemoryUserDefaults>(), nullptr, folder, {});
    for (const auto& name : names) EXPECT_TRUE(feedback.sound(name)) << name;
}

}  // namespace
