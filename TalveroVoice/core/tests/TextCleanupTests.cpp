/*
 * Checks the transcript cleanup functions against fixed pairs of input and output. The steps for
 * vocabulary, fillers, repeats, whitespace, capitals and paragraphs are called alone through
 * tables of rows, and cleanTranscript runs them together under a mode. Rows carry a name that is
 * printed on a mismatch, so a failing row can be found in its table. The later tests build a long
 * text from a fixed seed, compare the pipeline with the same rules run one by one, and pin its
 * size and hash. The last test runs the same cleanup on several threads and expects the
 * single-threaded result.
 */
#include "CleanupTestSupport.h"
#include "talvero/NumberWords.h"
#include "talvero/TextCleanup.h"
#include "talvero/TranscriptInterpretation.h"
#include "talvero/VocabularyEntry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

namespace text_cleanup_tests {

using talvero::CleanupMode;
using talvero::CustomCleanupRules;
using talvero::VocabularyRule;

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Vocabulary is empty and number conversion is off unless the caller passes them, so a call with
// just a text and a mode shows what that mode does by itself.
std::string clean(const std::string& text, CleanupMode mode, CustomCleanupRules rules = {},
                  const std::vector<VocabularyRule>& vocabulary = {}, bool numbers = false) {
    return talvero::cleanTranscript(text, mode, rules, vocabulary, numbers);
}

TEST(CleanupModeTest, CasesTitlesAndSummaries) {
    const std::vector<std::tuple<CleanupMode, std::string, std::string, std::string>> rows{
        {CleanupMode::verbatim, "verbatim", "Verbatim", "Exactly what the model heard."},
        {CleanupMode::light, "light", "Light cleanup", "Removes fillers and repeated words."},
        {CleanupMode::advanced, "advanced", "Advanced cleanup", "Light cleanup plus paragraphing."},
        {CleanupMode::custom, "custom", "Custom", "Your own on-device rules."}};
    // The index ties each row to the same position in allCleanupModes(), so the order of the modes
    // is checked along with their names and texts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [mode, raw, title, summary] = rows[i];
        EXPECT_EQ(talvero::allCleanupModes()[i], mode);
        EXPECT_EQ(talvero::rawValue(mode), raw);
        EXPECT_EQ(talvero::title(mode), title);
        EXPECT_EQ(talvero::summary(mode), summary);
        EXPECT_EQ(talvero::cleanupModeFromRawValue(raw), mode);
    }
    // Stored names are matched with their case: "light" is a mode and "Light" is none.
    EXPECT_FALSE(talvero::cleanupModeFromRawValue("Light"));
    // A stored name that is no mode behaves as verbatim.
    const auto mode = talvero::cleanupModeFromRawValue("fancy").value_or(CleanupMode::verbatim);
    // The input has a filler, a double space and a repeated word, so any cleanup step that ran
    // would change it.
    EXPECT_EQ(clean("um  hello hello", mode), "um  hello hello");
}

TEST(CustomCleanupRulesTest, JsonNeedsAllFiveBooleans) {
    const CustomCleanupRules defaults = CustomCleanupRules::defaults();
    // ordered_json keeps the order in which fields were written, so this pins the field order as
    // well as the values. Plain nlohmann::json would sort the keys by name.
    EXPECT_EQ(nlohmann::ordered_json(defaults).dump(),
              R"({"removeFillers":true,"collapseRepeats":true,"capitalizeSentences":true,"addParagraphs":true,)"
              R"("ensureTerminalPunctuation":false})");
    // Two of the five values are false where the defaults have one, so a decode that fell back on
    // the defaults would not compare equal.
    CustomCleanupRules custom{false, true, false, true, true};
    EXPECT_EQ(nlohmann::json(custom).get<CustomCleanupRules>(), custom);
    auto missing = nlohmann::json(custom);
    missing.erase("addParagraphs");
    EXPECT_THROW(missing.get<CustomCleanupRules>(), talvero::DecodingError);
    auto number = nlohmann::json(custom);
    // The number 1 must be refused and not read as true; a stored rule set decodes from real
    // booleans or throws.
    number["removeFillers"] = 1;
    EXPECT_THROW(number.get<CustomCleanupRules>(), talvero::DecodingError);
}

TEST(TextCleanupTest, EmptyTextStaysEmptyInEveryMode) {
    const std::vector<VocabularyRule> vocabulary{{"x", "y", true}};
    for (auto mode : talvero::allCleanupModes()) {
        // One custom rule, a vocabulary entry and number conversion are all switched on, so a step
        // that adds something to blank text, such as a final period, would show up here.
        for (const char* text : {"", "   ", "\n\t \n"}) {
            EXPECT_EQ(talvero::cleanTranscript(text, mode, CustomCleanupRules{false, false, false, false, true},
                                               vocabulary, true),
                      "");
        }
    }
}

TEST(TextCleanupTest, ModesGolden) {
    CustomCleanupRules finalPeriod;
    finalPeriod.ensureTerminalPunctuation = true;
    struct ModeCase {
        const char* name;
        CleanupMode mode;
        CustomCleanupRules rules;
        std::string input;
        std::string expected;
    };
    // In the light row, "um," and "uh" go, "so so" becomes "so", the double space becomes one, and
    // both sentences get a capital: "So the thing. It works". A comma does not count as a sentence
    // end, so the final period turns "Hello," into "Hello,.", while "!" and "…" do count and stay
    // alone. Verbatim mode trims the ends and leaves the inner spacing.
    const std::vector<ModeCase> rows{
        {"verbatim keeps fillers, repeats and spacing",
         CleanupMode::verbatim,
         {},
         "  um so  so  the  thing  ",
         "um so  so  the  thing"},
        {"light", CleanupMode::light, {}, "um, so so the thing.  uh it works", "So the thing. It works"},
        {"advanced adds no final period", CleanupMode::advanced, {}, "Hello,", "Hello,"},
        {"custom with final period", CleanupMode::custom, finalPeriod, "Hello,", "Hello,."},
        {"custom keeps an exclamation", CleanupMode::custom, finalPeriod, "Done!", "Done!"},
        {"custom keeps an ellipsis", CleanupMode::custom, finalPeriod, "Wait…", "Wait…"},
        {"custom switches off", CleanupMode::custom, CustomCleanupRules{false, false, false, false, false},
         "um  the the   thing", "um the the thing"},
        {"advanced: three sentences unchanged", CleanupMode::advanced, {}, "one. two. three.", "One. Two. Three."},
        {"advanced: four regrouped", CleanupMode::advanced, {}, "one. two. three. four.", "One. Two. Three. \nFour."},
        {"light: repeats across a comma kept", CleanupMode::light, {}, "yes, yes", "Yes, yes"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(talvero::cleanTranscript(row.input, row.mode, row.rules, {}, false), row.expected) << row.name;
    }
}

TEST(TextCleanupTest, VocabularyGolden) {
    struct VocabularyCase {
        const char* name;
        std::vector<VocabularyRule> vocabulary;
        std::string input;
        std::string expected;
    };
    // Entries run in list order, each over the output of the one before. With x to "y z" and then
    // "w y" to "done", the input "w x" becomes "w y z" and then "done z". The reverse also holds:
    // once a has become b, the later term "a c" finds nothing in "b c". Terms are trimmed, so "
    // iPhone " with a blank replacement writes "iPhone". A space inside a term matches exactly one
    // space, which is why "Talvero  voice" is left alone.
    const std::vector<VocabularyCase> rows{
        {"whole words, any case", {{"gpt", "GPT", true}}, "gpt and Gpt but not gptx", "GPT and GPT but not gptx"},
        {"$1 and backslashes are literal", {{"price", "$1 \\0", true}}, "the price", "the $1 \\0"},
        {"blank term does nothing", {{" \t ", "x", true}}, "a b", "a b"},
        {"empty replacement restores the term's casing",
         {{" iPhone ", "  ", true}},
         "my IPHONE and iphone",
         "my iPhone and iPhone"},
        {"disabled entry does nothing", {{"cat", "dog", false}}, "cat", "cat"},
        {"later entries see earlier output", {{"a", "b", true}, {"b", "c", true}}, "a", "c"},
        {"a replacement can make a later term", {{"x", "new term", true}, {"new term", "done", true}}, "x x", "done done"},
        {"a later term across a replacement's edge", {{"x", "y z", true}, {"w y", "done", true}}, "w x", "done z"},
        {"a later term a replacement took away", {{"a", "b", true}, {"a c", "d", true}}, "a c", "b c"},
        {"terms match in any case", {{"strasse", "Straße", true}}, "STRASSE strasse", "Straße Straße"},
        {"terms with pattern characters are literal",
         {{"c.t", "x", true}, {"(a", "y", true}},
         "cat c.t (a",
         "cat x (a"},
        {"phrase with a space",
         {{"talvero voice", "TalveroVoice", true}},
         "use Talvero  voice and talvero voice",
         "use Talvero  voice and TalveroVoice"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(talvero::applyVocabulary(row.input, row.vocabulary), row.expected) << row.name;
    // The pipeline trims and applies it in verbatim mode too.
    const std::vector<VocabularyRule> gpt{{"gpt", "GPT", true}};
    // The "um" stays, so trimming and vocabulary do not bring filler removal with them.
    EXPECT_EQ(clean("  um gpt ", CleanupMode::verbatim, {}, gpt), "um GPT");
}

TEST(TextCleanupTest, VocabularyEntryGivesItsRule) {
    talvero::VocabularyEntry entry("Jon", "John");
    entry.isEnabled = false;
    // The rule is taken after the flag was changed, so it has to carry the entry's current state
    // and not the one it was constructed with.
    const auto rule = entry.rule();
    EXPECT_EQ(rule.term, "Jon");
    EXPECT_EQ(rule.replacement, "John");
    EXPECT_FALSE(rule.isEnabled);
}

TEST(TextCleanupTest, FillersGolden) {
    // A filler takes its own comma and one neighbouring space with it: "a  um  b" has four spaces
    // around the filler and keeps three. Collapsing the rest is the whitespace step's work, and
    // capitals are not repaired here either, so "Um, so" gives a lower-case "so". A filler
    // directly followed by a line break is kept.
    const std::vector<Case> rows{
        {"words and commas", "Um, I think, uh, yes.", "I think, yes."},
        {"filler with its comma at the start", "Um, so", "so"},
        {"uh-huh is one word", "uh-huh that works", "that works"},
        {"glued to a line break stays", "um\nnext line", "um\nnext line"},
        {"phrase with comma", "I mean, it works", "it works"},
        {"phrases ignore case", "You know it is Sort Of fine", "it is fine"},
        {"German fillers", "Ähm das ist, äh, gut", "das ist, gut"},
        {"runs of spaces survive", "a  um  b", "a   b"},
        {"not inside words", "umbrella and summer", "umbrella and summer"},
    };
    for (const auto& row : rows) EXPECT_EQ(talvero::removeFillers(row.input), row.expected) << row.name;
}

TEST(TextCleanupTest, RepeatsWhitespaceCapitalsAndParagraphsGolden) {
    // Copies are compared without regard to case and the first one survives, so "the The the cat"
    // gives "the cat". Whitespace between copies may be a line break, which goes with the dropped
    // copy, but a comma keeps them apart.
    const std::vector<Case> repeats{
        {"three copies keep the first casing", "the The the cat", "the cat"},
        {"across a comma kept", "yes, yes", "yes, yes"},
        {"across a line break", "go\ngo now", "go now"},
        {"not a prefix", "the theory", "the theory"},
    };
    for (const auto& row : repeats) EXPECT_EQ(talvero::collapseRepeatedWords(row.input), row.expected) << row.name;

    // Spaces and tabs shrink to one space, while line breaks survive up to two in a row: four
    // breaks become two, which is one blank line.
    const std::vector<Case> whitespace{
        {"spaces and tabs", "a \t b", "a b"},
        {"around line breaks", "a  \n  b", "a\nb"},
        {"at most one blank line", "a\n\n\n\nb", "a\n\nb"},
        {"trimmed", "  a  ", "a"},
    };
    for (const auto& row : whitespace) EXPECT_EQ(talvero::collapseWhitespace(row.input), row.expected) << row.name;

    // A sentence end leaves a capital pending until the next letter, and digits or quotes do not
    // use it up, so "3 apples" becomes "3 Apples". The period in an abbreviation counts as an end
    // too: "see e.g. this" turns into "See e.G. This". The upper case of ß is the two letters SS,
    // so the result can have more letters than the input.
    const std::vector<Case> capitals{
        {"first letter and after ends", "hello. world! yes? no", "Hello. World! Yes? No"},
        {"digits do not use it up", "done. 3 apples", "Done. 3 Apples"},
        {"abbreviation at a sentence start", "e.g. this", "E.G. This"},
        {"abbreviation inside a sentence", "see e.g. this", "See e.G. This"},
        {"quotes skipped", "\"quoted\" text", "\"Quoted\" text"},
        {"after a line break", "one\ntwo", "One\nTwo"},
        {"longer upper case", "ßtraße", "SStraße"},
        {"empty", "", ""},
    };
    for (const auto& row : capitals) EXPECT_EQ(talvero::capitalizeSentences(row.input), row.expected) << row.name;

    // Sentences are grouped by three, and a line break goes in after the space that ends a group,
    // so seven sentences split as 3, 3 and 1. Up to three sentences return untouched, double
    // spaces and breaks included; from four on, the old breaks become single spaces first. An
    // ellipsis ends a sentence as well.
    const std::vector<Case> paragraphs{
        {"three unchanged, spacing too", "One.  Two.\nThree.", "One.  Two.\nThree."},
        {"four", "One. Two. Three. Four.", "One. Two. Three. \nFour."},
        {"seven", "A. B. C. D. E. F. G.", "A. B. C. \nD. E. F. \nG."},
        {"existing breaks flattened", "One.\n\nTwo!\nThree? Four… Five", "One. Two! Three? \nFour… Five"},
    };
    for (const auto& row : paragraphs) EXPECT_EQ(talvero::addParagraphs(row.input), row.expected) << row.name;

    // Empty text gets no period, or silence would be inserted as ".".
    EXPECT_EQ(talvero::ensureTerminalPunctuation(""), "");
    EXPECT_EQ(talvero::ensureTerminalPunctuation("ok"), "ok.");
}

TEST(TextCleanupTest, NumbersRunLast) {
    EXPECT_EQ(clean("i have twenty one cats", CleanupMode::light, {}, {}, true), "I have 21 cats");
    const std::vector<VocabularyRule> vocabulary{{"one", "won", true}};
    // The vocabulary sees "one" before the number step does. Were the order reversed, "one" would
    // already be 1 and the entry would find nothing to replace.
    EXPECT_EQ(clean("one two", CleanupMode::verbatim, {}, vocabulary, true), "won 2");
    EXPECT_EQ(clean("twenty one", CleanupMode::verbatim, {}, {}, false), "twenty one");
}

TEST(TextCleanupTest, LargeDocumentIsCleanedWhole) {
    std::string document;
    // Each copy holds material for the filler, repeat, vocabulary, number and capital rules, and
    // should come out as "This is line number 21." plus a space.
    for (int i = 0; i < 5000; ++i) document += "um this is is sentence number twenty one. ";
    const std::string cleaned = clean(document, CleanupMode::advanced, {}, {{"sentence", "line", true}}, true);
    EXPECT_EQ(cleaned.find("um "), std::string::npos);
    EXPECT_EQ(cleaned.find(" is is "), std::string::npos);
    // This match spans two cleaned sentences with a paragraph break between them, so it fails if
    // the grouping or any of the other rules was skipped.
    EXPECT_NE(cleaned.rfind("This is line number 21. \nThis is line number 21."), std::string::npos);
}

// A long selection mixing every rule's material (fillers, repeats, spacing,
// sentence ends, number words in English and German, vocabulary terms in
// several cases, non-ASCII letters), from a fixed seed.
std::string variedSelection(std::size_t bytes) {
    // Pieces are picked by index, so adding, removing or reordering one changes the text and with
    // it the pinned size and hashes below. Some pieces aim at fiftyRules(): "term7" meets the
    // disabled rule, and "term4" has no rule at all.
    const char* pieces[] = {
        "um", "uh", "Uh,", "ähm", "you know,", "I mean", "sort of", "kind of", "erm", "mhm", "uh-huh",
        "the the", "The the", "is is is", "we we", "don't don't", "Jon", "JON", "jon's", "spreadsheet",
        "Spreadsheets", "budget", "quarterly", "marketing", "term7", "Term12", "term49", "term4",
        "twenty one", "twenty-one", "two thousand twenty four", "forty five", "one", "three hundred and six",
        "a million", "nine hundred ninety nine thousand", "dreiundzwanzig", "zweihundert", "fünf", "eins",
        "und", "and", "found", "around", "Sound", "Straße", "café", "naïve", "日本語", "emoji 🙂", "x-ray",
        "well-known", "e.g.", "Dr.", "3.5", "10", "2024", "it's", "I'm", "O'Brien", "...", "…", "!", "?", ".",
        ",", ";", ":", "-", "—", "(see", "notes)", "\"quoted\"", "'single'", "#tag", "@name", "a/b",
    };
    // The single space is listed four times among eighteen gaps to make it the most frequent pick.
    const char* gaps[] = {" ", " ", " ", " ", "  ", "\t", " \n", "\n", "\n\n", "\n\n\n\n", ". ", "? ", "! ", "… ",
                          ", ", " . ", ".\n", "   \t "};
    std::string text;
    cleanuptest::SeededPicks next(0x9E3779B97F4A7C15ULL);
    while (text.size() < bytes) {
        // The two picks stand in separate statements so that their order is fixed. Within one
        // expression the order of the calls would be up to the compiler, and the text would differ
        // between builds.
        text += pieces[next(std::size(pieces))];
        text += gaps[next(std::size(gaps))];
    }
    text.erase(text.find_last_not_of(" \t\n") + 1);  // the pipeline trims first; the steps alone do not
    return text;
}

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    // The bytes must be read as unsigned char. Where plain char is signed, the bytes of non-ASCII
    // letters would be extended to negative values and give another hash. The multiplication wraps
    // modulo 2^64, which unsigned arithmetic defines.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

std::vector<VocabularyRule> fiftyRules() {
    std::vector<VocabularyRule> rules;
    const char* terms[] = {"jon", "spreadsheet", "budget", "quarterly", "marketing"};
    for (int i = 0; i < 50; ++i) {
        const std::string term = i < 5 ? terms[i] : "term" + std::to_string(i);
        // The first five rules have an empty replacement and so restore the term's own casing; the
        // others turn "term12" into "Term 12". Rule 7 is disabled, so its term must pass through
        // unchanged.
        rules.push_back({term, i < 5 ? std::string() : "Term " + std::to_string(i), i != 7});
    }
    // Done after the loop, which gave this rule an empty replacement like its four neighbours.
    rules[0].replacement = "John";
    return rules;
}

// The whole pipeline over a long varied selection gives, byte for byte, what
// the rules give one after the other, and what it gave before it was made fast.
TEST(TextCleanupTest, LongVariedSelectionKeepsItsOutput) {
    const std::string selection = variedSelection(200000);
    const auto vocabulary = fiftyRules();
    const std::string whole = clean(selection, CleanupMode::advanced, {}, vocabulary, true);

    // rulesOneByOne gets the same selection, which variedSelection has already trimmed at its end.
    const std::string piecewise = cleanuptest::rulesOneByOne(selection, vocabulary);
    EXPECT_EQ(whole, piecewise);

    // Pinned from the rules as they were before any of them was made fast.
    EXPECT_EQ(whole.size(), 138567u);
    EXPECT_EQ(fnv1a(whole), 14174328059887762352ULL);
    // Light mode without vocabulary or numbers is pinned by itself, so a change in the basic steps
    // can be told from one in paragraphs, vocabulary or numbers.
    EXPECT_EQ(fnv1a(clean(selection, CleanupMode::light, {}, {}, false)), 5581534293766826536ULL);
}

TEST(TextCleanupTest, SharedPatternsServeSeveralThreads) {
    const std::string text = "um hey hey there comma twenty one apples period new paragraph next. one. two. three.";
    const std::vector<VocabularyRule> vocabulary{{"apples", "pears", true}, {"next", "Next", true}};
    // The expected results are computed before any worker starts, so they cannot be affected by
    // the sharing under test.
    const std::string cleanedAlone = clean(text, CleanupMode::advanced, {}, vocabulary, true);
    const auto interpretedAlone = talvero::interpretTranscript(text, true, false);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it while the workers run. The rest is
        // captured by reference and outlives them, since they are joined below. Each worker writes
        // its own element of mismatches, which needs no lock.
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (clean(text, CleanupMode::advanced, {}, vocabulary, true) != cleanedAlone) ++mismatches[t];
                if (!(talvero::interpretTranscript(text, true, false) == interpretedAlone)) ++mismatches[t];
            }
        });
    }
    // Joining comes before the counts are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace text_cleanup_tests
