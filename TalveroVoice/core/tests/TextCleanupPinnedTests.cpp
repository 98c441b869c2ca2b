// Every cleanup rule, and the whole pipeline in each mode, over many short
// texts glued from tricky pieces (repeats across punctuation, numbers beside
// vocabulary terms, fillers at sentence starts, non-ASCII letters whose case
// mapping is not one unit, emoji and other surrogate pairs, CR LF, odd white
// space): the outputs are pinned, byte for byte, to what the rules gave when
// each ran as its own pass, so a faster rule or a fused pass cannot drift.

#include "CleanupTestSupport.h"
#include "talvero/NumberWords.h"
#include "talvero/TextCleanup.h"

#include "UnicodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using talvero::CleanupMode;
using talvero::VocabularyRule;

const char* const kPieces[] = {
    "um",     "Um,",     "UH",       "uh-huh",  "erm.",    "ähm",      "Äh,",    "mhm",     "hmm",     "you know",
    "You know,", "i mean", "I MEAN,", "sort of", "kind of", "kind-of", "the",     "The",     "the,",    "the.",
    "THE",    "is",      "is,",      "don't",   "Don't",   "o'clock",  "jon",    "Jon's",   "JON",     "jonathan",
    "budget", "budget-five", "Spreadsheet", "straße", "STRASSE", "café",  "Café",   "e.g.",    "twenty",  "Twenty",
    "one",    "one,",    "hundred",  "thousand", "million", "and",     "And",    "und",     "zwanzig", "einundzwanzig",
    "zweihundert", "dreißig", "fünf", "ein",    "eins",    "twenty-one", "forty five", "nine hundred and six", "x-ray",
    "found",  "Sound",   "bound",    "Kelvin\u212A", "\u212Aey", "ſ",   "İstanbul", "ǆ",      "ﬁne",     "ß",
    "e\u0301", "naïve",  "日本語",   "🙂",      "👍🏽",      "𝐀𝐁",      "👨‍👩‍👧",    "\u00a0",  "\u2028",  "\u3000",
    "\r\n",   "\n",      "\n\n\n",   "\t",      "  ",      ".",        "!",      "?",       "…",       "...",
    ",",      ";",       "-",        "—",       "'",       "’",        "\"",     "(",       ")",       "3",
    "10",     "2024",    "3.5",      "$1",      "\\",      "term7",    "Term12", "term49",  "\xff",    "\xc3",
};
const char* const kGaps[] = {" ", " ", " ", " ", "", "  ", "\t", "\n", "\r\n", ". ", "? ", "! ", "… ", ", ", "-",
                             "\u00a0", " \n "};

// Texts of 1 to 40 pieces, from a fixed seed; short ones put rule material at
// the very start and end of a text.
std::vector<std::string> trickyTexts() {
    std::vector<std::string> texts;
    cleanuptest::SeededPicks next(0x2545F4914F6CDD1DULL);
    for (int i = 0; i < 3000; ++i) {
        const std::size_t pieces = 1 + next(i % 3 == 0 ? 40 : 8);
        std::string text;
        for (std::size_t k = 0; k < pieces; ++k) {
            // Runs of one piece make repeats and number runs likely.
            const char* piece = kPieces[next(std::size(kPieces))];
            for (std::size_t copies = next(4) == 0 ? 2 : 1; copies > 0; --copies) {
                text += piece;
                text += kGaps[next(std::size(kGaps))];
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<VocabularyRule> trickyVocabulary() {
    std::vector<VocabularyRule> rules{
        {"jon", "John", true},         {"budget", "", true},      {"straße", "Street", true},
        {"café", "Cafe", true},        {"e.g.", "for example", true}, {"twenty", "XX", false},
        {"john", "Jonny", true},       {"one", "1", true},         {"日本語", "Japanese", true},
        {"o'clock", "o’clock", true},  {" spreadsheet ", "Sheet", true},
    };
    for (int i = 0; i < 50; ++i) rules.push_back({"term" + std::to_string(i), "Term " + std::to_string(i), i != 7});
    return rules;
}

std::uint64_t fnv1a(std::uint64_t hash, std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
    return (hash ^ 0xFFU) * 1099511628211ULL;  // a separator, so outputs cannot run together
}

struct PinnedRule {
    const char* name;
    std::function<std::string(const std::string&)> rule;
    std::uint64_t hash;
};

TEST(TextCleanupPinnedTest, TrickyTextsKeepTheirOutputs) {
    const auto texts = trickyTexts();
    const auto vocabulary = trickyVocabulary();
    talvero::CustomCleanupRules everything;
    everything.removeFillers = everything.collapseRepeats = everything.capitalizeSentences = true;
    everything.ensureTerminalPunctuation = everything.addParagraphs = true;
    const PinnedRule rules[] = {
        {"removeFillers", [](const std::string& t) { return talvero::removeFillers(t); }, 8076969998702212192ULL},
        {"collapseRepeatedWords", [](const std::string& t) { return talvero::collapseRepeatedWords(t); }, 10901802134481978289ULL},
        {"collapseWhitespace", [](const std::string& t) { return talvero::collapseWhitespace(t); }, 17811909257792907802ULL},
        {"capitalizeSentences", [](const std::string& t) { return talvero::capitalizeSentences(t); }, 2788951645669948073ULL},
        {"ensureTerminalPunctuation", [](const std::string& t) { return talvero::ensureTerminalPunctuation(t); }, 8521553503043905801ULL},
        {"addParagraphs", [](const std::string& t) { return talvero::addParagraphs(t); }, 8051693424180155182ULL},
        {"applyVocabulary", [&](const std::string& t) { return talvero::applyVocabulary(t, vocabulary); }, 13883479917223234621ULL},
        {"convertNumberWords", [](const std::string& t) { return talvero::convertNumberWords(t); }, 7233331687030012477ULL},
        {"light", [&](const std::string& t) { return talvero::cleanTranscript(t, CleanupMode::light, {}, vocabulary, true); }, 13919701280050360424ULL},
        {"advanced", [&](const std::string& t) { return talvero::cleanTranscript(t, CleanupMode::advanced, {}, vocabulary, true); }, 14015369155630737416ULL},
        {"custom", [&](const std::string& t) { return talvero::cleanTranscript(t, CleanupMode::custom, everything, vocabulary, false); }, 5848721813374994222ULL},
        {"verbatim", [&](const std::string& t) { return talvero::cleanTranscript(t, CleanupMode::verbatim, {}, vocabulary, true); }, 12811906829847835009ULL},
    };
    for (const auto& pinned : rules) {
        std::uint64_t hash = 14695981039346656037ULL;
        for (const auto& text : texts) hash = fnv1a(hash, pinned.rule(text));
        EXPECT_EQ(hash, pinned.hash) << pinned.name;
    }
}

// The pipeline gives what its rules give one after the other.
TEST(TextCleanupPinnedTest, PipelineIsItsRulesInOrder) {
    const auto vocabulary = trickyVocabulary();
    for (const auto& text : trickyTexts()) {
        const std::string whole = talvero::cleanTranscript(text, CleanupMode::advanced, {}, vocabulary, true);
        const std::string piecewise = cleanuptest::rulesOneByOne(talvero::detail::trimmedUtf8(text), vocabulary);
        ASSERT_EQ(whole, piecewise) << text;
    }
}

}  // namespace
