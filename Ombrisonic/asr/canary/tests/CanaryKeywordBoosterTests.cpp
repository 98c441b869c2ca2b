/*
 * Checks how spotted vocabulary terms change a transcript. One table feeds ready-made detections
 * straight into the editing step, so scores and times can be chosen freely. The fixture-based
 * tests go through the real spotter and tokenizer, using synthetic audio that encodes chosen
 * tokens. Expected results hold the text, the terms that were detected and the terms that were
 * applied, so a term that was heard but not used can be told apart from one that was missed.
 */
#include "ombrisonic/asr/canary/CanaryKeywordBooster.h"

#include "CtcFrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/vocabulary/CtcModels.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace canary_keyword_booster_tests {

using ombrisonic::CanaryKeywordBooster;
using ombrisonic::CustomVocabularyContext;
using ombrisonic::CustomVocabularyTerm;
using ombrisonic::KeywordDetection;
using Result = CanaryKeywordBooster::Result;
using Strings = std::vector<std::string>;

// Sets only what the table varies; the other fields keep their defaults.
KeywordDetection detection(const std::string& text, float score, double startTime) {
    KeywordDetection found{CustomVocabularyTerm(text)};
    found.score = score;
    found.startTime = startTime;
    return found;
}

// Filled by position: spotting floor, lowest and highest similarity for a replacement, insertion
// switch and insertion floor. A score of -3.0 therefore passes the floor of -5.0 and counts as
// detected, yet is too low for an insertion at -2.0.
CanaryKeywordBooster::Settings settings(float minSimilarity, bool insertOnMiss = false) {
    return {-5.0f, minSimilarity, 0.97f, insertOnMiss, -2.0f};
}

// Ten seconds at 16,000 samples per second, the length against which start times are scaled.
constexpr std::size_t kTenSeconds = 160000;

}  // namespace canary_keyword_booster_tests

namespace ombrisonic {
// Readable failures.
inline void PrintTo(const CanaryKeywordBooster::Result& result, std::ostream* out) {
    *out << '"' << result.text << "\" detected [";
    // GoogleTest finds this printer by argument-dependent lookup, which is why it stands in the
    // namespace of the result type. The closing semicolons make an empty list show as empty
    // brackets.
    for (const auto& d : result.detected) *out << d << ';';
    *out << "] applied [";
    for (const auto& a : result.applied) *out << a << ';';
    *out << ']';
}
}  // namespace ombrisonic

namespace canary_keyword_booster_tests {

// Similarity is one minus the edits over the longer length: "kubernets" needs one edit to reach
// the 10 letters of "kubernetes", giving 0.9, which meets a minimum of 0.9 but not 0.95. Insertion
// scales the start time to a word position: 5 s of 10 s in three words is 1.5, rounded to 2, so
// the term lands after the second word.
TEST(CanaryKeywordBooster, EditsTheTranscriptTowardsSpottedTerms) {
    struct Case {
        const char* name;
        std::string transcript;
        std::vector<KeywordDetection> detections;
        CanaryKeywordBooster::Settings settings;
        // Detected terms are listed in lower case with their punctuation, while applied terms keep
        // the spelling of the vocabulary.
        Result expected;
    };
    // NaN fails ordered comparisons, so this row shows that such a score is treated as below the
    // floor and not above it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Blanks tell two outcomes apart. With nothing spotted the text comes back as given, but once
    // a term is detected the words are joined again with single blanks, even if no term is
    // applied.
    const Case cases[] = {
        {"nothing spotted keeps the text as given", "  we  run kubernets ", {detection("Kubernetes", -9.0f, 1.0)},
         settings(0.5f), {"  we  run kubernets ", {}, {}}},
        {"a NaN score is not spotted", "we run", {detection("Kubernetes", nan, 1.0)}, settings(0.5f),
         {"we run", {}, {}}},
        {"a near miss is replaced", "we run kubernets daily", {detection("Kubernetes", -1.0f, 1.0)}, settings(0.9f),
         {"we run Kubernetes daily", {"kubernetes"}, {"Kubernetes"}}},
        {"below minSimilarity nothing changes but the blanks", "  we  run kubernets ",
         {detection("Kubernetes", -1.0f, 1.0)}, settings(0.95f), {"we run kubernets", {"kubernetes"}, {}}},
        {"a term already present stays, even inside a word", "the KubernetesOperator runs",
         {detection("kubernetes", -1.0f, 1.0)}, settings(0.1f, true),
         {"the KubernetesOperator runs", {"kubernetes"}, {}}},
        // 34 of 35 characters: similarity 0.971, at or above maxSimilarity.
        {"a near-identical stretch is not replaced but inserted on a miss", "so supercalifragilisticexpialidocious",
         {detection("Supercalifragilisticexpialidocious!", -1.0f, 0.0)}, settings(0.5f, true),
         {"Supercalifragilisticexpialidocious! so supercalifragilisticexpialidocious",
          {"supercalifragilisticexpialidocious!"}, {"Supercalifragilisticexpialidocious!"}}},
        {"without insertion a near-identical stretch is left alone", "so supercalifragilisticexpialidocious",
         {detection("Supercalifragilisticexpialidocious!", -1.0f, 0.0)}, settings(0.5f),
         {"so supercalifragilisticexpialidocious", {"supercalifragilisticexpialidocious!"}, {}}},
        {"insertion at the end of the audio goes last", "alpha beta", {detection("Gamma", -1.0f, 12.0)},
         settings(0.9f, true), {"alpha beta Gamma", {"gamma"}, {"Gamma"}}},
        {"insertion position rounds halves away from zero", "a b c", {detection("Zed", -1.0f, 5.0)},
         settings(0.9f, true), {"a b Zed c", {"zed"}, {"Zed"}}},
        {"insertion below the score floor is skipped", "alpha beta", {detection("Gamma", -3.0f, 0.0)},
         settings(0.9f, true), {"alpha beta", {"gamma"}, {}}},
        {"nothing is inserted into an empty transcript", "", {detection("Gamma", -1.0f, 0.0)}, settings(0.9f, true),
         {"", {"gamma"}, {}}},
        {"the higher score keeps its start; equal scores keep the first", "one two three four",
         {detection("Zed", -2.0f, 0.0), detection("Zed", -1.0f, 10.0), detection("Zed", -1.0f, 0.0)},
         settings(0.9f, true), {"one two three four Zed", {"zed"}, {"Zed"}}},
        {"longer terms go first whatever the scores", "new york city new",
         {detection("New", -0.5f, 0.0), detection("New York Citi", -4.0f, 0.0)}, settings(0.8f),
         {"New York Citi new", {"new", "new york citi"}, {"New York Citi"}}},
    };
    // The row's name is added to a failure because all rows share this one assertion.
    for (const Case& c : cases) {
        EXPECT_EQ(CanaryKeywordBooster::applyDetections(c.transcript, c.detections, kTenSeconds, c.settings),
                  c.expected)
            << c.name;
    }
}

// Punctuation goes and case folds beyond ASCII too: the inverted question mark is dropped and the
// accented capital becomes its lower-case form.
TEST(CanaryKeywordBooster, NormalizeDropsPunctuationAndLowerCases) {
    EXPECT_EQ(CanaryKeywordBooster::normalizeForMatch("Hello, World! \u00bfQu\u00c9?"), "hello world qu\u00e9");
    EXPECT_EQ(CanaryKeywordBooster::normalizeForMatch(""), "");
}

// Supplies a booster that uses the CTC models and tokenizer of one fixture folder. Both must come
// from the same folder, so that token ids mean the same to the spotter and the tokenizer.
class CanaryKeywordBoosterSpotterTest : public ::testing::Test {
protected:
    // Insertion is off, so a term can enter the text only by replacing something. The minimum
    // similarity is the one setting the tests vary.
    static CanaryKeywordBooster booster(float minSimilarity) {
        const auto folder = tvtest::fixturePath("vocabulary/ctc/base");
        return CanaryKeywordBooster(
            ombrisonic::CtcKeywordSpotter(ombrisonic::CtcModels::loadDirect(folder), ctctest::kBlankId),
            ombrisonic::CtcTokenizer::load(folder), {-6.5f, minSimilarity, 0.97f, false, 0.0f});
    }
};

// Runs one recording against two similarity limits on either side of 0.9, then silence with the
// same vocabulary.
TEST_F(CanaryKeywordBoosterSpotterTest, SpottedKubernetesReplacesTheMisspelling) {
    constexpr std::int64_t kKubernetes = 18;  // "▁kubernetes" in the fixture vocabulary
    auto samples = ctctest::silentFrames(40);
    // Marks frames 15 to 19 of 40 with the term's token and leaves silence on both sides.
    for (std::size_t frame = 15; frame < 20; ++frame) ctctest::codeFrame(samples, frame, kKubernetes);
    // The term brings its own token id, so spotting here does not depend on the tokenizer.
    const CustomVocabularyContext vocabulary(
        {CustomVocabularyTerm("Kubernetes", std::nullopt, std::nullopt, std::nullopt, std::vector<std::int64_t>{18})});

    const Result replaced = booster(0.9f).boost("we run kubernets daily", samples, vocabulary);
    EXPECT_EQ(replaced, (Result{"we run Kubernetes daily", {"kubernetes"}, {"Kubernetes"}}));
    const Result kept = booster(0.95f).boost("we run kubernets daily", samples, vocabulary);
    EXPECT_EQ(kept, (Result{"we run kubernets daily", {"kubernetes"}, {}}));
    // In silence the term is not detected, and the double blank shows that the text is returned
    // untouched.
    const Result silent = booster(0.9f).boost("we run  kubernets", ctctest::silentFrames(40), vocabulary);
    EXPECT_EQ(silent, (Result{"we run  kubernets", {}, {}}));
}

// Terms without token ids get them from the tokenizer, and a term that has ids passes through
// unchanged.
TEST_F(CanaryKeywordBoosterSpotterTest, TermsWithoutCtcIdsAreTokenized) {
    const auto b = booster(0.9f);
    // Each setting gets its own distinct value, so a mix-up between fields while the context is
    // rebuilt would be noticed.
    const CustomVocabularyContext vocabulary(
        {CustomVocabularyTerm("Kubernetes", 2.0f, Strings{"k8s"}, std::nullopt, std::nullopt, 0.4f),
         CustomVocabularyTerm("Helm", std::nullopt, std::nullopt, std::nullopt, std::vector<std::int64_t>{7})},
        1.5f, -3.0f, 0.6f, 0.7f, 4);
    const auto prepared = b.prepareVocabulary(vocabulary);
    ASSERT_EQ(prepared.terms().size(), 2u);
    const auto tokenizer = ombrisonic::CtcTokenizer::load(tvtest::fixturePath("vocabulary/ctc/base"));
    // The expected ids come from the fixture's tokenizer and are not written out, so they follow
    // the fixture vocabulary.
    EXPECT_EQ(prepared.terms()[0].ctcTokenIds(), tokenizer.bpeTokenizer().encode("Kubernetes", false, true));
    EXPECT_EQ(prepared.terms()[0].weight(), 2.0f);
    EXPECT_EQ(prepared.terms()[0].aliases(), Strings{"k8s"});
    // The rebuilt term keeps weight and aliases, but its own limit of 0.4 is expected to be unset.
    // The context-wide 0.6 is kept.
    EXPECT_FALSE(prepared.terms()[0].minSimilarity());
    EXPECT_EQ(prepared.terms()[1], vocabulary.terms()[1]);
    EXPECT_EQ(prepared.alpha(), 1.5f);
    EXPECT_EQ(prepared.minCtcScore(), -3.0f);
    EXPECT_EQ(prepared.minSimilarity(), 0.6f);
    EXPECT_EQ(prepared.minCombinedConfidence(), 0.7f);
    EXPECT_EQ(prepared.minTermLength(), 4);
}

}  // namespace canary_keyword_booster_tests
