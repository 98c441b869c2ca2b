/*
 * Runs whole rescoring passes over short transcripts: tokens become words, text search or keyword
 * spotting proposes candidates, these are compared with the audio, and the winners are written
 * back into the text. Scenes use one token per word and frames that spell chosen characters, so
 * word indices and frame numbers can be worked out by hand. Several tests run
 * ctcTokenEvaluateCandidates and ctcTokenRescore on the same input, the first to show why a
 * candidate won or lost, the second to show the resulting text. Two tests call the application
 * step and the mapping from detection times to words directly.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace ombrisonic {
namespace {

using VR = VocabularyRescorer;

// Character-level tokenizer: "▁" is 1, a..z are 2..27, "'" is 28, the blank is 29.
constexpr std::int64_t passBlank = 29;

std::shared_ptr<const CtcTokenizer> passCharTokenizer() {
    std::unordered_map<std::string, std::int64_t> vocab{{"<unk>", 0}, {"\u2581", 1}, {"'", 28}};
    for (char c = 'a'; c <= 'z'; ++c) vocab[std::string(1, c)] = 2 + (c - 'a');
    return std::make_shared<const CtcTokenizer>(BpeTokenizer(vocab, {}, {}));
}

std::vector<std::int64_t> passIdsOf(const std::string& text) { return passCharTokenizer()->bpeTokenizer().encode(text, false, true); }

// Frames that spell the given ids from firstFrame on (a blank between repeated
// ids, as CTC needs); everything else is blank.
CtcLogProbs passSpelled(std::int64_t frames, std::int64_t firstFrame, const std::vector<std::int64_t>& ids) {
    // Holds one id per frame. CTC would fold the second t of 'nettis' into the first, so a blank
    // goes between them and the word takes one frame more.
    std::vector<std::int64_t> path;
    for (const auto id : ids) {
        if (!path.empty() && path.back() == id) path.push_back(passBlank);
        path.push_back(id);
    }
    CtcLogProbs out(static_cast<std::size_t>(frames), std::vector<float>(passBlank + 1, -10.0f));
    for (std::int64_t f = 0; f < frames; ++f) {
        const auto k = f - firstFrame;
        // Frames before firstFrame have a negative k and fall to the blank, as do those past the
        // end of the path. A path longer than the remaining frames is cut off.
        const auto id = k >= 0 && k < static_cast<std::int64_t>(path.size()) ? path[static_cast<std::size_t>(k)] : passBlank;
        // One class per frame stands out, -0.05 against -10, so a text other than the spelled one
        // scores clearly worse.
        out[static_cast<std::size_t>(f)][static_cast<std::size_t>(id)] = -0.05f;
    }
    return out;
}

// Words follow each other without gaps, one token each, so token and word indices agree and word i
// starts at i * wordSeconds.
std::vector<TokenTiming> passTokensOf(const std::vector<std::string>& words, double wordSeconds = 0.4) {
    std::vector<TokenTiming> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        TokenTiming t;
        t.token = "\u2581" + words[i];
        t.startTime = wordSeconds * static_cast<double>(i);
        t.endTime = t.startTime + wordSeconds;
        t.confidence = 0.9f;
        out.push_back(t);
    }
    return out;
}

// Stores the term's CTC ids up front, so it can be scored and spotted in the audio as well as
// found in the text.
CustomVocabularyTerm passTerm(const std::string& text, std::optional<std::vector<std::string>> aliases = std::nullopt,
                                 std::optional<float> minSimilarity = std::nullopt) {
    return CustomVocabularyTerm(text, std::nullopt, std::move(aliases), std::nullopt, passIdsOf(text), minSimilarity);
}

// With rescue off, candidates come from the text search alone, so the audio cannot add one.
VR::Config passNoRescue() {
    VR::Config config;
    config.spotterRescueEnabled = false;
    return config;
}

// "we run kuber nettis daily", 0.4 s a word; the audio spells "Kubernetes" over words 2 and 3.
struct KubernetesScene {
    std::string transcript = "we run kuber nettis daily";
    std::vector<TokenTiming> tokens = passTokensOf({"we", "run", "kuber", "nettis", "daily"});
    // Five words of 0.4 s last 2.0 s, which is 25 frames of 0.08 s. 'kuber' starts at 0.8 s, frame
    // 10, and the boundary plus ten letters fill frames 10 to 20, up to about the end of 'nettis'
    // at 1.6 s.
    CtcLogProbs logProbs = passSpelled(25, 10, passIdsOf("Kubernetes"));
    // Must be declared after logProbs, as members are initialised in order and this one is built
    // from it. The numbers are frame duration, base boost, margin in seconds and similarity floor.
    VR::Acoustics acoustics{logProbs, 0.08, 3.0f, 0.3, 0.5f};
};

// 'kubernettis' is two edits from 'kubernetes' over eleven letters, about 0.82, so the pair passes
// the floor of 0.5 as text and the audio then confirms it.
TEST(RescorerPass, TermCentricReplacesSplitTerm) {
    const KubernetesScene scene;
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer());
    const auto output = rescorer.ctcTokenRescore(scene.transcript, scene.tokens, scene.acoustics);
    EXPECT_EQ(output.text, "we run Kubernetes daily");
    EXPECT_TRUE(output.wasModified);
    EXPECT_TRUE(output.detectedTerms.empty());
    ASSERT_EQ(output.replacements.size(), 1u);
    const auto& r = output.replacements[0];
    EXPECT_EQ(r.originalWord, "kuber nettis");
    EXPECT_EQ(r.replacementWord, "Kubernetes");
    EXPECT_TRUE(r.shouldReplace);
    // The end is excluded, so this means words 2 and 3. The token range is equal because the scene
    // has one token per word.
    EXPECT_EQ(r.wordRange, (VR::IndexRange{2, 4}));
    EXPECT_EQ(r.tokenRange, (VR::IndexRange{2, 4}));
    EXPECT_TRUE(std::regex_match(r.reason, std::regex(R"(CTC-vs-CTC \(multi-word\): 'Kubernetes'=-?\d+\.\d\d > 'kuber nettis'=-?\d+\.\d\d)")))
        << r.reason;
    EXPECT_GT(*r.replacementScore, r.originalScore);
}

TEST(RescorerPass, WordCentricThroughTheTree) {
    const KubernetesScene scene;
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer(),
                      VR::Options{false, true, 3});
    // Checked first, because the term-centric route gives the same text and would hide that the
    // tree was not in use.
    ASSERT_TRUE(rescorer.bkTree());
    const auto output = rescorer.ctcTokenRescore(scene.transcript, scene.tokens, scene.acoustics);
    EXPECT_EQ(output.text, "we run Kubernetes daily");
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].wordRange, (VR::IndexRange{2, 4}));
}

TEST(RescorerPass, AudioThatDisagreesKeepsTheWords) {
    KubernetesScene scene;
    scene.logProbs = passSpelled(25, 9, passIdsOf("kuber nettis"));
    // Built from the replaced frames, with a base boost of 0, so the term gets no help against
    // words that the audio spells out.
    const VR::Acoustics acoustics{scene.logProbs, 0.08, 0.0f, 0.3, 0.5f};
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer());
    const auto evidence = rescorer.ctcTokenEvaluateCandidates(scene.transcript, scene.tokens, acoustics);
    ASSERT_EQ(evidence.candidates.size(), 2u);
    for (const auto& c : evidence.candidates) {
        EXPECT_FALSE(c.comparisonPassed);
        EXPECT_EQ(c.legacyOutcome, VR::LegacyApplicationOutcome::rejectedByComparison);
        // '<=' marks a comparison that ran and was lost, unlike one that could not run.
        EXPECT_NE(c.reason.find(" <= "), std::string::npos) << c.reason;
    }
    const auto output = rescorer.ctcTokenRescore(scene.transcript, scene.tokens, acoustics);
    EXPECT_EQ(output.text, scene.transcript);
    EXPECT_FALSE(output.wasModified);
}

TEST(RescorerPass, EvidenceRun) {
    const KubernetesScene scene;
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer());
    const auto output = rescorer.ctcTokenEvaluateCandidates(scene.transcript, scene.tokens, scene.acoustics);
    EXPECT_EQ(output.baseText, scene.transcript);
    EXPECT_EQ(output.baseWords, (std::vector<std::string>{"we", "run", "kuber", "nettis", "daily"}));
    // "run kuber nettis" glues three words into a weaker compound; the selection drops it.
    ASSERT_EQ(output.candidates.size(), 2u);
    EXPECT_EQ(output.candidates[0].basePhrase, "run kuber nettis");
    EXPECT_EQ(output.candidates[0].wordRange, (VR::IndexRange{1, 4}));
    // It covers words 1 to 3 and so overlaps the winner on 2 and 3; the two cannot both be written
    // into the text.
    EXPECT_NE(output.candidates[0].legacyOutcome, VR::LegacyApplicationOutcome::applied);
    const auto& c = output.candidates[1];
    EXPECT_EQ(c.candidateID, 1);
    // The origin goes by the term, which is one word, not by the two words of the span.
    EXPECT_EQ(c.origin, VR::CandidateOrigin::termCentricSingleWord);
    EXPECT_EQ(c.basePhrase, "kuber nettis");
    EXPECT_EQ(c.canonicalTerm, "Kubernetes");
    EXPECT_EQ(c.wordRange, (VR::IndexRange{2, 4}));
    // Byte offsets into the transcript: 'we run ' takes 7 and 'kuber nettis' 12 more, hence 7 to
    // 19.
    EXPECT_EQ(c.baseTextUTF8Range, (VR::IndexRange{7, 19}));
    EXPECT_TRUE(c.comparisonPassed);
    EXPECT_EQ(c.legacyOutcome, VR::LegacyApplicationOutcome::applied);
    EXPECT_TRUE(c.rawVocabularyCTCScore && c.rawOriginalCTCScore && c.effectiveBoost);
    // Exact equality works because doubling 0.4 changes just the exponent and gives the double
    // nearest to 0.8.
    EXPECT_EQ(c.startTime, 0.8);
}

TEST(RescorerPass, EarlyExitsAndNoTokenizer) {
    const KubernetesScene scene;
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer());
    const CtcLogProbs none;
    EXPECT_EQ(rescorer.ctcTokenRescore(scene.transcript, {}, scene.acoustics).text, scene.transcript);
    // The text differs from the tokens, so getting 'as said' back shows that the early exit
    // returns its argument and does not rebuild the text from words.
    const auto noAudio = rescorer.ctcTokenRescore("as said", scene.tokens, VR::Acoustics{none, 0.08, 3, 0.3, 0.5f});
    EXPECT_EQ(noAudio.text, "as said");
    EXPECT_TRUE(noAudio.replacements.empty());

    const VR blind(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), nullptr);
    const auto evidence = blind.ctcTokenEvaluateCandidates(scene.transcript, scene.tokens, scene.acoustics);
    // Finding candidates needs no tokenizer, so the same two appear. They end as
    // unavailableEvidence, not as rejected, and the transcript stays as it was.
    ASSERT_EQ(evidence.candidates.size(), 2u);
    for (const auto& c : evidence.candidates) {
        EXPECT_EQ(c.reason, "No tokenizer available");
        EXPECT_EQ(c.legacyOutcome, VR::LegacyApplicationOutcome::unavailableEvidence);
        EXPECT_FALSE(c.rawOriginalCTCScore.has_value());
    }
    EXPECT_EQ(blind.ctcTokenRescore(scene.transcript, scene.tokens, scene.acoustics).text, scene.transcript);
}

// The question is answered from text and tokens, without frames. With rescue on and a small
// vocabulary the answer is yes even for text that resembles no term, since the audio may still
// hold one.
TEST(RescorerPass, CandidateTest) {
    const auto tokens = passTokensOf({"hello", "world"});
    std::vector<CustomVocabularyTerm> five;
    for (const auto* text : {"Kubernetes", "Postgres", "Grafana", "Terraform", "Ansible"}) five.push_back(passTerm(text));
    EXPECT_TRUE(VR(passBlank, CustomVocabularyContext(five), VR::Config{}, passCharTokenizer())
                    .hasCTCRescoringCandidates("hello world", tokens, 0.5f));
    const VR textOnly(passBlank, CustomVocabularyContext(five), passNoRescue(), passCharTokenizer());
    // The same words with rescue off: now the text alone decides.
    EXPECT_FALSE(textOnly.hasCTCRescoringCandidates("hello world", tokens, 0.5f));
    EXPECT_TRUE(textOnly.hasCTCRescoringCandidates("run kuber nettis", passTokensOf({"run", "kuber", "nettis"}), 0.5f));
    EXPECT_FALSE(textOnly.hasCTCRescoringCandidates("x", {}, 0.5f));
    // Rescue is on, but an empty vocabulary leaves nothing to rescue.
    EXPECT_FALSE(VR(passBlank, CustomVocabularyContext({}), VR::Config{}, passCharTokenizer())
                     .hasCTCRescoringCandidates("hello", tokens, 0.5f));
    const VR tree(passBlank, CustomVocabularyContext(five), VR::Config{}, passCharTokenizer(), VR::Options{false, true, 3});
    EXPECT_TRUE(tree.hasCTCRescoringCandidates("run kuber nettis", passTokensOf({"run", "kuber", "nettis"}), 0.5f));
    // This config has rescue on as well, yet with the tree in use that does not turn the answer
    // into a yes.
    EXPECT_FALSE(tree.hasCTCRescoringCandidates("hello world", tokens, 0.5f));
}

TEST(RescorerPass, TermCentricGates) {
    // Each row: transcript words, vocabulary, whether a text candidate survives.
    struct Case {
        std::vector<std::string> words;
        std::vector<CustomVocabularyTerm> terms;
        bool candidate;
    };
    // Similarity alone would let several of the false rows through: 'kubernets' is one edit from
    // 'Kubernetes', but it is itself a term, so it must not be rewritten as its neighbour. In the
    // second row 'nu york' is two edits from 'new york' and has no such bar.
    const std::vector<Case> cases{
        {{"new", "york", "city"}, {passTerm("New York")}, false},  // already reads as the term
        {{"nu", "york", "city"}, {passTerm("New York")}, true},
        {{"state-of-the-art"}, {passTerm("state of the art")}, true},  // a hyphenated word stands for four
        {{"a", "b", "c", "d", "e", "f"}, {passTerm("a b c d e f")}, false},  // six-word form: term skipped
        {{"kuber", "net", "es"}, {passTerm("Kubernetes")}, true},
        {{"of"}, {passTerm("off")}, false},  // stopword
        {{"jon's"}, {passTerm("Jon")}, false},  // possessive of the term itself
        {{"kubernets"}, {passTerm("Kubernetes"), passTerm("kubernets")}, false},  // another term's form
        {{"ab"}, {passTerm("ab")}, false},  // shorter than the minimum term length
    };
    for (const auto& c : cases) {
        // Each row needs its own rescorer, as some gates depend on the other terms in the
        // vocabulary.
        const VR rescorer(passBlank, CustomVocabularyContext(c.terms), passNoRescue(), passCharTokenizer());
        std::string transcript;
        for (const auto& w : c.words) transcript += w + " ";
        EXPECT_EQ(rescorer.hasCTCRescoringCandidates(transcript, passTokensOf(c.words), 0.5f), c.candidate) << transcript;
    }
}

// The three words join to an exact 'kubernetes', 1.0. 'kuber net' stops two letters short, 0.8,
// and does not survive beside it.
TEST(RescorerPass, ThreeWordCompoundWins) {
    dltest::LogCapture logs;
    const std::vector<std::string> words{"kuber", "net", "es"};
    const auto logProbs = passSpelled(20, 1, passIdsOf("Kubernetes"));
    const VR::Acoustics acoustics{logProbs, 0.08, 3.0f, 0.2, 0.5f};
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), passNoRescue(), passCharTokenizer(),
                      VR::Options{true, false, 3});
    const auto evidence = rescorer.ctcTokenEvaluateCandidates("kuber net es", passTokensOf(words, 0.5), acoustics);
    ASSERT_EQ(evidence.candidates.size(), 1u);
    EXPECT_EQ(evidence.candidates[0].basePhrase, "kuber net es");
    EXPECT_FLOAT_EQ(evidence.candidates[0].similarity, 1.0f);
    EXPECT_TRUE(logs.contains("=== VocabularyRescorer (Constrained CTC - Term-Centric) ==="));
    EXPECT_TRUE(logs.contains("CBW: 3.0, Margin: 0.2s, MinSimilarity: 0.5"));
}

// Hands finished decisions to the application step, without search or scoring, so the text, ranges
// and outcomes below depend on that step alone.
TEST(RescorerPass, ApplicationWritesPunctuationAndRanges) {
    const VR rescorer(passBlank, CustomVocabularyContext({}), passNoRescue(), passCharTokenizer());
    std::vector<VR::PassWord> words{{"we", 0, 1}, {"(cube", 1, 2}, {"nettis),", 2, 3}, {"daily", 3, 4}, {"x", 4, 5},
                                    {"y", 5, 6}, {"z", 6, 7}};
    VR::PendingReplacement first;
    first.candidateID = 0;
    first.candidate.originalPhrase = "(cube nettis),";
    first.candidate.vocabTerm = "Kubernetes";
    first.candidate.spanLength = 2;
    first.candidate.spanIndices = {1, 2};
    // Differs from the word range {1, 3}, so finding {1, 5} in the result shows that the token
    // range is taken from the candidate.
    first.candidate.tokenRange = VR::IndexRange{1, 5};
    first.result.shouldReplace = true;
    first.result.replacement = "Kubernetes";
    first.result.originalScore = -3.0f;
    first.result.boostedVocabScore = -1.0f;
    first.result.reason = "because";
    first.similarity = 0.8f;
    auto gapped = first;
    gapped.candidateID = 1;
    gapped.candidate.vocabTerm = "Other";
    // Words 4 and 6, with 5 left out. 'Other' lands on the first, 'z' disappears and 'y' stays. No
    // single range describes such a span, so the result has no wordRange.
    gapped.candidate.spanIndices = {4, 6};
    gapped.result.replacement = "Other";
    std::set<std::int64_t> used;
    std::vector<RescoringResult> replacements;
    rescoring::EvidenceCollector collector;
    // Three pieces of evidence for two pending replacements: id 2 passed its comparison but is not
    // among those to apply, so it ends as supersededByOverlap.
    collector.candidates.resize(3);
    for (std::int64_t i = 0; i < 3; ++i) {
        collector.candidates[static_cast<std::size_t>(i)].candidateID = i;
        collector.candidates[static_cast<std::size_t>(i)].comparisonPassed = true;
    }
    const auto output = rescorer.applyPendingReplacements({first, gapped}, words, used, replacements, &collector);
    // The '(' before 'cube' and the '),' after 'nettis' are kept around the new word.
    EXPECT_EQ(output.text, "we (Kubernetes), daily Other y");
    // Words are changed in place and absorbed ones become empty instead of being erased. The list
    // keeps its length, so the indices of the second replacement still fit.
    EXPECT_EQ(words[2].word, "");
    ASSERT_EQ(output.replacements.size(), 2u);
    EXPECT_EQ(output.replacements[0].replacementWord, "Kubernetes");
    EXPECT_EQ(output.replacements[0].wordRange, (VR::IndexRange{1, 3}));
    EXPECT_EQ(output.replacements[0].tokenRange, (VR::IndexRange{1, 5}));
    // The reported score is the boosted one from the comparison result.
    EXPECT_EQ(output.replacements[0].replacementScore, -1.0f);
    EXPECT_FALSE(output.replacements[1].wordRange.has_value());
    // Collects the words of both spans; 5 is not in it although it lies between 4 and 6.
    EXPECT_EQ(used, (std::set<std::int64_t>{1, 2, 4, 6}));
    EXPECT_EQ(collector.candidates[0].legacyOutcome, VR::LegacyApplicationOutcome::applied);
    EXPECT_EQ(collector.candidates[2].legacyOutcome, VR::LegacyApplicationOutcome::supersededByOverlap);

    std::vector<VR::PassWord> plain{{"a", 0, 1}, {"", 1, 2}, {"b", 2, 3}};
    std::set<std::int64_t> noneUsed;
    std::vector<RescoringResult> none;
    // The collector may be null. The empty word is skipped when joining, so no double space
    // appears, and the result does not count as modified.
    const auto unchanged = rescorer.applyPendingReplacements({}, plain, noneUsed, none, nullptr);
    EXPECT_EQ(unchanged, (VR::RescoreOutput{"a b", {}, false, {}}));
}

// A detection maps to the words it overlaps in time. If there are none, the word with the midpoint
// nearest to the middle of the detection is taken, provided it lies within the last argument, in
// seconds.
TEST(RescorerPass, DetectionWordSpans) {
    const VR rescorer(passBlank, CustomVocabularyContext({}), passNoRescue(), nullptr);
    std::vector<VR::WordTiming> words{{"a", 0.0, 0.5, {}, {}}, {"b", 0.6, 1.0, {}, {}}, {"c", 1.6, 2.0, {}, {}},
                                      {"d", 2.0, 2.4, {}, {}}};
    // 0.4 to 0.7 touches 'a', which ends at 0.5, and 'b', which starts at 0.6.
    EXPECT_EQ(rescorer.wordIndicesForDetection(words, 0.4, 0.7, 0.5), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(rescorer.wordIndicesForDetection(words, 1.2, 1.4, 0.5), (std::vector<std::int64_t>{1}));  // nearest midpoint
    // The middle, 1.3, is 0.5 s from the nearest midpoints, so a limit of 0.4 finds nothing.
    EXPECT_TRUE(rescorer.wordIndicesForDetection(words, 1.2, 1.4, 0.4).empty());
    // An end before the start gives nothing, although the same middle found a word above.
    EXPECT_TRUE(rescorer.wordIndicesForDetection(words, 1.4, 1.2, 0.5).empty());
    EXPECT_TRUE(rescorer.wordIndicesForDetection({}, 0.1, 0.2, 0.5).empty());
    std::vector<VR::WordTiming> unordered{{"a", 0.0, 0.1, {}, {}}, {"b", 1.0, 1.1, {}, {}}, {"c", 1.1, 1.2, {}, {}},
                                          {"d", 0.0, 0.05, {}, {}}, {"e", 1.15, 1.3, {}, {}}};
    // 'e' overlaps the detection too, from 1.15 to 1.2, but 'd' before it does not. The run ends
    // at the first miss, so the indices stay contiguous.
    EXPECT_EQ(rescorer.wordIndicesForDetection(unordered, 1.0, 1.2, 0.5), (std::vector<std::int64_t>{1, 2}));
    // Midpoints 0.8 and 1.8: exactly 0.5 s from 1.3 is still accepted, the first wins a tie.
    std::vector<VR::WordTiming> tie{{"a", 0.6, 1.0, {}, {}}, {"b", 1.6, 2.0, {}, {}}};
    EXPECT_EQ(VR::nearestWordIndex(tie, 1.3)->first, 0);
    EXPECT_FALSE(VR::nearestWordIndex({}, 1.0).has_value());
}

TEST(RescorerPass, SpotterRescueFindsWhatTextMissed) {
    // "the cloud" reads nothing like "Kubernetes", but the audio spells it over "cloud".
    const auto tokens = passTokensOf({"the", "cloud", "daily"}, 1.0);
    // Frame 13 is 1.04 s and eleven ids last until frame 24, 1.92 s, so the spelling lies within
    // 'cloud', which runs from 1.0 to 2.0 s.
    const auto logProbs = passSpelled(38, 13, passIdsOf("Kubernetes"));
    const VR::Acoustics acoustics{logProbs, 0.08, 3.0f, 0.1, 0.5f};
    VR::Config rescue;
    // A floor of 0 lets a spotted term through however little it resembles the words it covers.
    rescue.spotterRescueMinSimilarity = 0.0f;
    const VR rescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), rescue, passCharTokenizer());
    const auto evidence = rescorer.ctcTokenEvaluateCandidates("the cloud daily", tokens, acoustics);
    ASSERT_EQ(evidence.candidates.size(), 1u);
    EXPECT_EQ(evidence.candidates[0].origin, VR::CandidateOrigin::spotterRescue);
    EXPECT_EQ(evidence.candidates[0].basePhrase, "cloud");
    EXPECT_EQ(rescorer.ctcTokenRescore("the cloud daily", tokens, acoustics).text, "the Kubernetes daily");
    // Rescue is for small vocabularies only: ten terms still rescue, eleven never do.
    std::vector<CustomVocabularyTerm> terms{passTerm("Kubernetes")};
    // Nine fillers, 'zzzzqa' to 'zzzzqi', bring the vocabulary to ten; the one pushed later makes
    // eleven.
    for (int i = 0; i < 9; ++i) terms.push_back(passTerm("zzzzq" + std::string(1, static_cast<char>('a' + i))));
    const auto ten = VR(passBlank, CustomVocabularyContext(terms), rescue, passCharTokenizer())
                         .ctcTokenEvaluateCandidates("the cloud daily", tokens, acoustics)
                         .candidates;
    // Looks for the expected candidate instead of a count, which leaves room for other candidates.
    EXPECT_TRUE(std::any_of(ten.begin(), ten.end(), [](const VR::CandidateEvidence& c) {
        return c.origin == VR::CandidateOrigin::spotterRescue && c.canonicalTerm == "Kubernetes";
    }));
    terms.push_back(passTerm("zzzzqz"));
    // Empty also means that the text search found nothing here.
    EXPECT_TRUE(VR(passBlank, CustomVocabularyContext(terms), rescue, passCharTokenizer())
                    .ctcTokenEvaluateCandidates("the cloud daily", tokens, acoustics)
                    .candidates.empty());
    VR::Config strict = rescue;
    // 'cloud' is far from 'kubernetes' in spelling, so a floor of 0.9 discards the hit even though
    // the audio fits.
    strict.spotterRescueMinSimilarity = 0.9f;
    const VR floorRescorer(passBlank, CustomVocabularyContext({passTerm("Kubernetes")}), strict, passCharTokenizer());
    EXPECT_TRUE(floorRescorer.ctcTokenEvaluateCandidates("the cloud daily", tokens, acoustics).candidates.empty());
}

// The log line shortens its list to five; the comparison does not stop there.
TEST(RescorerPass, WordCentricDebugListsFiveCandidates) {
    dltest::LogCapture logs;
    std::vector<CustomVocabularyTerm> terms;
    // 'kubernetisa' to 'kubernetisl' each add one letter to the spoken word, so all twelve are
    // equally close: 10 / 11, about 0.91.
    for (int i = 0; i < 12; ++i) terms.push_back(passTerm("kubernetis" + std::string(1, static_cast<char>('a' + i))));
    terms.push_back(passTerm("ab"));
    const VR rescorer(passBlank, CustomVocabularyContext(terms), passNoRescue(), passCharTokenizer(),
                      VR::Options{true, true, 3});
    // No ids means blanks throughout. The scores do not matter here, just how many candidates are
    // compared.
    const auto logProbs = passSpelled(20, 0, {});
    const auto evidence = rescorer.ctcTokenEvaluateCandidates("kubernetis", passTokensOf({"kubernetis"}),
                                                              VR::Acoustics{logProbs, 0.08, 3.0f, 0.1, 0.5f});
    // Thirteen terms give twelve candidates, as 'ab' is not among them.
    EXPECT_EQ(evidence.candidates.size(), 12u);  // every candidate is compared
    bool found = false;
    for (const auto& message : logs.messages()) {
        if (!message.starts_with("  'kubernetis' -> 12 candidates: ")) continue;
        found = true;
        std::size_t shown = 0;
        // Searching again from one past the last hit keeps the loop from finding the same mark
        // forever.
        for (auto at = message.find("(sim="); at != std::string::npos; at = message.find("(sim=", at + 1)) ++shown;
        EXPECT_EQ(shown, 5u) << message;
    }
    // Without this check the test would pass if no message had the expected start.
    EXPECT_TRUE(found);
    EXPECT_TRUE(logs.contains("Mode: BK-tree O(W \u00D7 log V)"));

    // Must exist before the run whose messages it is to catch. The term-centric route walks
    // through the terms, so it can name the one it skips.
    dltest::LogCapture termLogs;
    const VR termCentric(passBlank, CustomVocabularyContext(terms), passNoRescue(), passCharTokenizer(),
                         VR::Options{true, false, 3});
    termCentric.ctcTokenRescore("kubernetis", passTokensOf({"kubernetis"}), VR::Acoustics{logProbs, 0.08, 3.0f, 0.1, 0.5f});
    EXPECT_TRUE(termLogs.contains("  Skipping 'ab': too short (2 < 3 chars)"));
}

}  // namespace
}  // namespace ombrisonic
