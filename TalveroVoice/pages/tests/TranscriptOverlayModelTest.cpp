/*
 * Checks the text and meter levels the transcript overlay shows. Plain functions work them out
 * from a mode and an OverlayState, so a test fills one state step by step and asks again after
 * each change, which shows what takes precedence over what. The tail, the elapsed time and the
 * resting levels are checked on their own, at their limits.
 */
#include "talvero/pages/TranscriptOverlayModel.h"

#include <gtest/gtest.h>

namespace {

using talvero::pages::OverlayMode;
using talvero::pages::OverlayState;

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(TranscriptOverlayModelTest, TheTailKeepsTheLast170CharactersFromAWordOn) {
    const std::string exact = repeated("a", 170);
    EXPECT_EQ(talvero::pages::transcriptTail(exact), exact);
    EXPECT_EQ(talvero::pages::transcriptTail(""), "");

    // 171: "x" + 10 letters + space + 159 letters → the last 170 start at the 10 letters,
    // which are dropped with their space.
    const std::string over = "x" + repeated("b", 10) + " " + repeated("c", 159);
    EXPECT_EQ(talvero::pages::transcriptTail(over), "\u2026" + repeated("c", 159));

    // With no space in the last 170 characters there is no word to start from, so the cut falls
    // inside the run and the 170 stay whole.
    const std::string noSpaces = repeated("d", 230) + repeated("e", 170);
    EXPECT_EQ(talvero::pages::transcriptTail(noSpaces), "\u2026" + repeated("e", 170));

    // Characters, not bytes: 170 accented letters and emoji are shown whole.
    const std::string wide = repeated("\u00E9", 100) + repeated("\U0001F44D\U0001F3FD", 70);
    // A thumbs-up with its skin tone is two code points but one character, so this is 100 + 70 =
    // 170 characters in 240 code points and 760 bytes.
    EXPECT_EQ(talvero::pages::transcriptTail(wide), wide);
    EXPECT_EQ(talvero::pages::transcriptTail("z" + wide), "\u2026" + wide);
}

TEST(TranscriptOverlayModelTest, ElapsedTimeDropsTheFraction) {
    // Minutes run on past the hour, 3725 s being 62 min 5 s, and a negative time shows as zero.
    const std::pair<double, const char*> table[] = {
        {0, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3725, "62:05"}, {-3, "0:00"}};
    for (const auto& [seconds, expected] : table) EXPECT_EQ(talvero::pages::elapsedText(seconds), expected) << seconds;
}

TEST(TranscriptOverlayModelTest, RestingLevelsFollowTheirCurve) {
    const auto& levels = talvero::pages::restingLevels();
    ASSERT_EQ(levels.size(), 36u);
    EXPECT_NEAR(levels.front(), 0.12f, 1e-6);
    EXPECT_NEAR(levels.back(), 0.12f, 1e-6);
    EXPECT_NEAR(levels[1], 0.239f, 1e-3);
    EXPECT_NEAR(levels[17], 0.912f, 1e-3);
    // With 36 bars there is no single middle one, so an equal neighbour of bar 17 is allowed.
    for (const float level : levels) EXPECT_LE(level, levels[17]);
}

TEST(TranscriptOverlayModelTest, DictationTexts) {
    OverlayState state;
    // The unqualified calls are found through the namespace of OverlayMode and OverlayState;
    // transcriptTail and elapsedText take no such type and need the full name.
    EXPECT_EQ(overlayTitle(OverlayMode::dictation, state), "LIVE TRANSCRIPT");
    EXPECT_EQ(overlayDisplayText(OverlayMode::dictation, state), "Speak now \u2014 live text starts after this take.");
    state.defaultModelActive = true;
    EXPECT_EQ(overlayDisplayText(OverlayMode::dictation, state), "Speak now\u2026");
    // A preview replaces the hint, whichever hint was due.
    state.dictationPreview = std::string("hello there");
    EXPECT_EQ(overlayDisplayText(OverlayMode::dictation, state), "hello there");
    state.levels = std::vector<float>{0.5f, 0.25f};
    EXPECT_EQ(overlayMeterLevels(OverlayMode::dictation, state), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(cancelHelpText(OverlayMode::dictation), "Cancel without pasting");
    EXPECT_EQ(stopHelpText(OverlayMode::dictation), "Stop and paste");
}

TEST(TranscriptOverlayModelTest, LiveTextsAndThePausedState) {
    OverlayState state;
    state.liveStatus = std::string("Listening");
    state.liveLevels = std::vector<float>{0.7f};
    EXPECT_EQ(overlayTitle(OverlayMode::live, state), "LIVE");
    EXPECT_EQ(overlayDisplayText(OverlayMode::live, state), "Listening");
    state.livePreview = std::string("words so far");
    EXPECT_EQ(overlayDisplayText(OverlayMode::live, state), "words so far");
    EXPECT_EQ(overlayMeterLevels(OverlayMode::live, state), std::vector<float>{0.7f});

    // The preview and the 0.7 level are still set, so this shows that the pause overrides both.
    state.liveAudioPaused = true;
    EXPECT_EQ(overlayTitle(OverlayMode::live, state), "PAUSED");
    EXPECT_EQ(overlayDisplayText(OverlayMode::live, state), "Paused while other audio plays.");
    EXPECT_EQ(overlayMeterLevels(OverlayMode::live, state), talvero::pages::restingLevels());
    EXPECT_EQ(cancelHelpText(OverlayMode::live), "Stop and undo the last insertion");
    EXPECT_EQ(stopHelpText(OverlayMode::live), "Stop live listening");
}

}  // namespace
