/*
 * Covers the texts and choices of the transcribe page: status word, elapsed time, idle waveform,
 * action area, menus, captions and hints. Each is worked out by a free function from the values
 * passed in, so a test needs no page and no set-up. Where several conditions apply at once, the
 * rows fix which one wins. For unknown stored ids, they fix what the menu shows instead.
 */
#include "talvero/pages/TranscribeTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace transcribe_texts_tests {

namespace pages = talvero::pages;
using talvero::RecordingState;
using talvero::TranscriptionOutput;
using Actions = pages::TranscribeActions;

// Live listening comes first and covers even a failure: the same failed state reads "Needs
// attention" without it and "Live" with it.
TEST(TranscribeTexts, StatusWordByStateWithLiveFirst) {
    const struct {
        RecordingState state;
        bool live;
        const char* word;
    } cases[] = {
        {RecordingState::idle(), false, "Ready"},
        {RecordingState::requestingPermission(), false, "Waiting for microphone"},
        {RecordingState::recording(), false, "Listening"},
        {RecordingState::transcribing(), false, "Working"},
        {RecordingState::failed("Recording too short."), false, "Needs attention"},
        {RecordingState::failed("Recording too short."), true, "Live"},
        {RecordingState::idle(), true, "Live"},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::transcribeStatusWord(c.state, c.live), c.word) << c.word;
}

// "Ready" only where a recording could start: an idle page says what keeps
// the microphone from it, as Home does; the other states keep their words.
TEST(TranscribeTexts, AnIdlePageSaysWhatKeepsTheMicrophoneInPlaceOfReady) {
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    // The microphone matters in the idle state alone. The last two rows pair other states with a
    // sound server that does not answer, and their words stay as they are.
    const struct {
        RecordingState state;
        Mic microphone;
        const char* word;
    } cases[] = {
        {RecordingState::idle(), Mic::granted, "Ready"},
        {RecordingState::idle(), Mic::notAnswering, "Sound server not answering"},
        {RecordingState::idle(), Mic::notDetermined, "No sound server"},
        {RecordingState::idle(), Mic::noInput, "No microphone"},
        {RecordingState::idle(), Mic::denied, "Sound server refused"},
        {RecordingState::idle(), Mic::silent, "No sound from the microphone"},
        {RecordingState::idle(), Mic::notLinked, "Sound server connects no recording"},
        {RecordingState::requestingPermission(), Mic::notAnswering, "Waiting for microphone"},
        {RecordingState::failed("x"), Mic::notAnswering, "Needs attention"},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::transcribeStatusWord(c.state, false, c.microphone), c.word) << c.word;
}

TEST(TranscribeTexts, ElapsedSecondsFollowTheRecordingElseTheLastOutput) {
    TranscriptionOutput output;
    output.audioDuration = 75.9;
    EXPECT_EQ(pages::transcribeElapsedSeconds(RecordingState::recording(), false, 12.5, output), 12.5);
    // Live listening has a running clock of its own although the recording state is idle, so the
    // given 3.0 wins over the stored 75.9.
    EXPECT_EQ(pages::transcribeElapsedSeconds(RecordingState::idle(), true, 3.0, output), 3.0);
    EXPECT_EQ(pages::transcribeElapsedSeconds(RecordingState::idle(), false, 12.5, output), 75.9);
    // A run under way: its own time, not the last output's length.
    EXPECT_EQ(pages::transcribeElapsedSeconds(RecordingState::transcribing(), false, 12.5, std::nullopt), 12.5);
    // A time of zero is a real value here, not a sign to fall back on the last output; otherwise a
    // run that has just begun would show 75.9 seconds.
    EXPECT_EQ(pages::transcribeElapsedSeconds(RecordingState::transcribing(), false, 0.0, output), 0.0);
}

// The curve has 36 points, so the index is divided by 35 to run from 0 to π. The sine vanishes at
// both ends and leaves the base of 0.12, which is why the first and last levels are equal.
TEST(TranscribeTexts, IdleLevelsRiseFromBothEnds) {
    const std::vector<float> levels = pages::transcribeIdleLevels();
    ASSERT_EQ(levels.size(), 36u);
    EXPECT_FLOAT_EQ(levels.front(), 0.12f);
    EXPECT_FLOAT_EQ(levels.back(), 0.12f);
    // i = 17: s = sin(17π/35)^0.65, phase i + 7 = 24.
    const double s = std::pow(std::sin(17 * std::acos(-1.0) / 35), 0.65);
    // Both ripple factors use the phase of 24. Their values are about 0.50 and 0.81, the envelope
    // is almost 1, and the level comes to roughly 0.45.
    const double expected = 0.12 + 0.82 * s * (0.45 + 0.55 * std::fabs(std::sin(0.52 * 24))) *
                                       (0.55 + 0.45 * std::fabs(std::sin(0.19 * 24 + 1.1)));
    EXPECT_FLOAT_EQ(levels[17], static_cast<float>(expected));
}

// The order is transcribing, recording, live, and then whether a model is installed. The second
// row records with no model installed and still shows the recording actions, so a run can be
// stopped; the model counts once nothing is running.
TEST(TranscribeTexts, ActionAreaByFirstCase) {
    const struct {
        RecordingState state;
        bool live;
        bool installed;
        Actions expected;
    } cases[] = {
        {RecordingState::transcribing(), true, true, Actions::transcribing},
        {RecordingState::recording(), true, false, Actions::recording},
        {RecordingState::failed("x"), true, false, Actions::live},
        {RecordingState::requestingPermission(), false, true, Actions::ready},
        {RecordingState::idle(), false, false, Actions::installModel},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::transcribeActions(c.state, c.live, c.installed), c.expected);
}

// Returns all marked values and not just the first, so a menu with two marks or none is noticed.
std::vector<std::string> checkedValues(const pages::ChoiceMenu& menu) {
    std::vector<std::string> values;
    for (const auto& item : menu.items) {
        if (item.checked) values.push_back(item.value);
    }
    return values;
}

TEST(TranscribeTexts, ModelMenuListsRunnableRowsAndShowsTheModelInUse) {
    const pages::ChoiceMenu stored = pages::modelChoiceMenu("parakeet-v2");
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(stored.items.size(), 2u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(stored.items[0], (pages::ChoiceItem{"Parakeet TDT v3", "parakeet-v3", false}));
    EXPECT_EQ(stored.items[1], (pages::ChoiceItem{"Parakeet TDT v2", "parakeet-v2", true}));
    EXPECT_EQ(stored.current, "Parakeet TDT v2");
    // An unknown id and a row with no model here: the first runnable row, nothing marked.
    for (const char* id : {"whisper-large", "parakeet-ultra", ""}) {
        const pages::ChoiceMenu menu = pages::modelChoiceMenu(id);
        EXPECT_EQ(menu.current, "Parakeet TDT v3") << id;
        EXPECT_TRUE(checkedValues(menu).empty()) << id;
    }
}

TEST(TranscribeTexts, LanguageAndCleanupMenus) {
    const pages::ChoiceMenu german = pages::languageChoiceMenu("de");
    ASSERT_EQ(german.items.size(), 12u);
    EXPECT_EQ(german.items.front().title, "Automatic");
    EXPECT_EQ(german.items.back(), (pages::ChoiceItem{"Swedish", "sv", false}));
    EXPECT_EQ(german.current, "German");
    EXPECT_EQ(checkedValues(german), std::vector<std::string>{"de"});
    const pages::ChoiceMenu unknown = pages::languageChoiceMenu("tlh");
    EXPECT_EQ(unknown.current, "Automatic");
    // An unknown language is shown as "Automatic" but left unmarked. The cleanup menu below
    // differs: its unknown "casual" is shown as "Verbatim" and marked as well.
    EXPECT_TRUE(checkedValues(unknown).empty());

    const pages::ChoiceMenu light = pages::cleanupChoiceMenu("light");
    std::vector<std::string> titles;
    for (const auto& item : light.items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Verbatim", "Light cleanup", "Advanced cleanup", "Custom"}));
    EXPECT_EQ(light.current, "Light cleanup");
    EXPECT_EQ(checkedValues(light), std::vector<std::string>{"light"});
    const pages::ChoiceMenu stale = pages::cleanupChoiceMenu("casual");
    EXPECT_EQ(stale.current, "Verbatim");
    EXPECT_EQ(checkedValues(stale), std::vector<std::string>{"verbatim"});
}

// An empty text means there is no transcript, while one made of white space is a transcript with 0
// words. Runs of spaces and line breaks separate words once, so "one  two\nthree" has 3.
TEST(TranscribeTexts, WordCaptionAndConfidence) {
    std::string thousands;
    // Each round leaves a space at the end, which must not add a word to the 1234. The number is
    // large enough to need the locale's grouping sign, a comma for en_US and a period for de_DE.
    for (int i = 0; i < 1234; ++i) thousands += "word ";
    const struct {
        std::string text;
        const char* locale;
        const char* caption;
    } captions[] = {
        {"", "en_US", "No transcript yet"},
        {"one  two\nthree", "en_US", "3 words · editable · raw kept"},
        {"word", "en_US", "1 word · editable · raw kept"},
        {"  \n ", "en_US", "0 words · editable · raw kept"},
        {thousands, "en_US", "1,234 words · editable · raw kept"},
        {thousands, "de_DE", "1.234 words · editable · raw kept"},
    };
    for (const auto& row : captions) {
        // The label is cut to 20 characters because the long text would fill the output with
        // thousands of them; an empty text is fine for substr at position 0.
        EXPECT_EQ(pages::transcriptWordCaption(row.text, row.locale), row.caption) << row.text.substr(0, 20);
    }
    // A label of its own, no separator: the model's name may be cut away beside it.
    const std::vector<std::pair<float, std::string>> confidences{{0.873f, "87% confidence"},
                                                                 {1.0f, "100% confidence"},
                                                                 {0.004f, "0% confidence"},
                                                                 {0.0f, "0% confidence"}};
    // The fraction is shown as a whole percentage, so 0.004, which is 0.4 percent, reads the same
    // as zero.
    for (const auto& [value, text] : confidences) EXPECT_EQ(pages::confidenceText(value), text) << value;
}

// The flag changes the verb alone, matching what the user has to do with the keys.
TEST(TranscribeTexts, TheShortcutHintSaysHoldOnlyWhenTheKeysAreHeld) {
    EXPECT_EQ(pages::shortcutHintText(true), "Hold anywhere");
    EXPECT_EQ(pages::shortcutHintText(false), "Press anywhere");
}

}  // namespace transcribe_texts_tests
