/*
 * Pins down how window texts build up a transcript of confirmed and volatile text, and how words
 * are taken back, joined and replaced in it. A window's text is appended to the volatile part or,
 * when it confirms, first pushes the volatile part into the confirmed one. The joiner passed along
 * decides whether pieces are parted by a blank or, as for Japanese, by nothing. The functions
 * under test change a Transcripts in place or return new text.
 */
#include "SlidingWindowTranscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sliding_window_transcript_tests {

using namespace ombrisonic::SlidingWindowTranscript;
using ombrisonic::RescoringResult;

RescoringResult replacement(std::string original, std::string word, bool applied = true) {
    RescoringResult result;
    result.originalWord = std::move(original);
    result.replacementWord = std::move(word);
    result.shouldReplace = applied;
    return result;
}

TEST(SlidingWindowTranscript, RetractionTable) {
    struct Case {
        Transcripts before;
        std::string retracted;
        Transcripts after;
    };
    const std::vector<Case> cases{
        {{"", "the quick brown"}, "brown", {"", "the quick"}},
        {{"the quick", "brown"}, "brown", {"the quick", ""}},
        {{"the quick brown", ""}, "brown", {"the quick", ""}},
        {{"", "the quick brownie"}, "brown", {"", "the quick brownie"}},
    };
    for (const Case& c : cases) {
        Transcripts transcripts = c.before;
        // The word goes together with the blank before it. With no volatile text it comes off the
        // confirmed text, and brownie stays whole because the text does not end with brown.
        retract(transcripts, {c.retracted}, " ");
        EXPECT_EQ(transcripts, c.after) << c.before.volatileText << " | " << c.before.confirmed;
    }
}

TEST(SlidingWindowTranscript, RetractionTriesTheShownReplacementAndLastWord) {
    const std::vector<RescoringResult> shown{replacement("new rock", "NuRock")};
    const auto candidates = retractionCandidates("new rock", shown, std::string("NuRock,"), " ");
    EXPECT_EQ(candidates, (std::vector<std::string>{"new rock", "NuRock", "NuRock,"}));
    Transcripts transcripts{"", "we like NuRock,"};
    // The text ends with a comma, so neither new rock nor NuRock matches its end; the last
    // rendered word, which has the comma, does.
    retract(transcripts, candidates, " ");
    EXPECT_EQ(transcripts.volatileText, "we like");
    // No last word for the joiner without blanks.
    EXPECT_EQ(retractionCandidates("x", {}, std::string("y"), "").size(), 1U);
}

TEST(SlidingWindowTranscript, JapaneseJoinerJoinsAndRetractsWithoutBlanks) {
    Transcripts transcripts;
    applyWindowText(transcripts, "今日は", false, "");
    applyWindowText(transcripts, "晴れ", false, "");
    EXPECT_EQ(transcripts.volatileText, "今日は晴れ");
    applyWindowText(transcripts, "です", true, "");
    EXPECT_EQ(transcripts, (Transcripts{"今日は晴れ", "です"}));
    // With an empty joiner the match may come off the end of a longer run, with no blank before
    // it.
    retract(transcripts, {"す"}, "");
    EXPECT_EQ(transcripts.volatileText, "で");
}

TEST(SlidingWindowTranscript, ConfirmedAndVolatileRule) {
    Transcripts transcripts;
    applyWindowText(transcripts, "a", false, " ");
    EXPECT_EQ(transcripts.volatileText, "a");
    applyWindowText(transcripts, "b", false, " ");
    EXPECT_EQ(transcripts.volatileText, "a b");
    applyWindowText(transcripts, "", false, " ");
    EXPECT_EQ(transcripts.volatileText, "a b");
    // Confirming moves the earlier text over; c itself becomes the new volatile text and is not
    // confirmed yet.
    applyWindowText(transcripts, "c", true, " ");
    EXPECT_EQ(transcripts, (Transcripts{"a b", "c"}));
    Transcripts empty{"kept", ""};
    applyWindowText(empty, "new", true, " ");
    EXPECT_EQ(empty, (Transcripts{"kept", "new"}));
}

TEST(SlidingWindowTranscript, WordContinuationTable) {
    struct Case {
        std::string volatileBefore;
        std::string window;
        std::string previousLastWord;
        std::string volatileAfter;
        std::string returned;
    };
    // In the first row les, completes app to apples, and leaves the window. In the second the
    // transcript already shows Apple, so just the comma is added. In the third ,please holds no
    // blank and goes over whole, which leaves an empty window.
    const std::vector<Case> cases{
        {"I like app", "les, please", "app", "I like apples,", "please"},
        {"I like Apple", "les, please", "app", "I like Apple,", "please"},
        {"I like app", ",please", "app", "I like app,please", ""},
    };
    for (const Case& c : cases) {
        Transcripts transcripts{"", c.volatileBefore};
        // The window is passed as both the shown and the raw text, as when rescoring changed
        // nothing.
        EXPECT_EQ(joinWordContinuation(transcripts, c.window, c.window, c.previousLastWord), c.returned);
        EXPECT_EQ(transcripts.volatileText, c.volatileAfter);
    }
    // A first word the rescoring changed is left alone.
    EXPECT_EQ(stitchWordContinuation("I like app", "Apples please", "les please", "app"),
              (std::pair<std::string, std::string>{"I like app", "Apples please"}));
    // Without any transcript the window text stays whole.
    Transcripts none;
    EXPECT_EQ(joinWordContinuation(none, "les please", "les please", "app"), "les please");
}

TEST(SlidingWindowTranscript, SplitsAndJoins) {
    EXPECT_EQ(splitFirstWord("  one  two three"), (std::pair<std::string, std::string>{"one", "two three"}));
    EXPECT_EQ(splitFirstWord("   "), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(joinNonEmpty("", "b", " "), "b");
    EXPECT_EQ(joinNonEmpty("a", "", " "), "a");
    EXPECT_EQ(joinNonEmpty("a", "b", "-"), "a-b");
}

TEST(SlidingWindowTranscript, ReplacementsHitTheLastOccurrenceOnly) {
    EXPECT_EQ(applyWindowReplacements("new rock and new rock", {replacement("new rock", "NuRock")}),
              "new rock and NuRock");
    EXPECT_EQ(applyWindowReplacements("new rock", {replacement("new rock", "NuRock", false)}),
              "new rock");
    // Even without a match, the run of two blanks comes back as one.
    EXPECT_EQ(applyWindowReplacements("a  b", {replacement("c", "d")}), "a b");
    // The replaced words' outer punctuation stays on the replacement.
    EXPECT_EQ(applyWindowReplacements("x (new rock, y", {replacement("(new rock,", "NuRock")}), "x (NuRock, y");
}

TEST(SlidingWindowTranscript, LastRenderedWord) {
    EXPECT_EQ(lastRenderedWord("", "words here", {}), std::nullopt);
    EXPECT_EQ(lastRenderedWord("we like new rock", "we like NuRock", {}), "NuRock");
    // Rok meets rok. although case and punctuation differ, and the answer is the replacement as
    // given, not the Rock. of the shown text.
    EXPECT_EQ(lastRenderedWord("we like rok.", "we like Rock.", {replacement("Rok", "ROCK")}), "ROCK");
    // An applied replacement without a word stops the search.
    RescoringResult blank = replacement("rok", "");
    // The later replacement is met first, so the A of the earlier one is not used and the shown
    // text's last word is returned.
    EXPECT_EQ(lastRenderedWord("we rok", "we rok!", {replacement("rok", "A"), blank}), "rok!");
}

TEST(SlidingWindowTranscript, CountsUserPerceivedCharacters) {
    EXPECT_EQ(characterCount(""), 0U);
    // Each e and its combining accent count as one: five code points, three characters.
    EXPECT_EQ(characterCount("e\u0301te\u0301"), 3U);
    // The thumb and its skin tone are two code points but one character, after o, k and the blank.
    EXPECT_EQ(characterCount("ok 👍🏽"), 4U);
}

}  // namespace sliding_window_transcript_tests
