/*
 * Covers custom vocabularies from a single term to whole files: limiting and cleaning a term's
 * values, reading JSON and the simple line format, choosing between the two, and writing a config
 * back to JSON. Most tests write a small file into a scratch folder, load it and compare the
 * resulting terms with ones built in the test. Warnings raised while cleaning are checked through
 * the captured log.
 */
#include "ombrisonic/vocabulary/CustomVocabularyConfig.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace ombrisonic {
namespace {

using Strings = std::vector<std::string>;

// Binary mode keeps line endings and invalid bytes exactly as given. The stream is a temporary, so
// the file is closed before the path is returned.
std::filesystem::path writeFile(const tvtest::ScratchDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(CustomVocabularyTerm, ClampsSimilarityAndLowercases) {
    EXPECT_EQ(CustomVocabularyTerm("A", {}, {}, {}, {}, 1.7f).minSimilarity(), 1.0f);
    EXPECT_EQ(CustomVocabularyTerm("A", {}, {}, {}, {}, -0.2f).minSimilarity(), 0.0f);
    // NaN compares false with every bound, so it needs a defined outcome, and that is 0.
    EXPECT_EQ(CustomVocabularyTerm("A", {}, {}, {}, {}, std::nanf("")).minSimilarity(), 0.0f);
    // An unset similarity stays unset and is not replaced by a default in the term.
    EXPECT_EQ(CustomVocabularyTerm("A").minSimilarity(), std::nullopt);
    // Lowercasing covers letters outside ASCII, so É becomes é.
    EXPECT_EQ(CustomVocabularyTerm("ÉCOLE Straße").textLowercased(), "école straße");
}

TEST(SanitizeTermText, Table) {
    // Warnings are compared as a list, so their order counts: numbers or control characters come
    // before unusual ones. A warning alone does not alter the text: "R2-D2" and "AT&T" come back
    // unchanged, whereas the tab in "New\tYork" is removed without leaving a space.
    struct Case {
        std::string text, cleaned;
        Strings warnings;
    } const cases[] = {
        {"Kubernetes", "Kubernetes", {}},
        {"New York", "New York", {}},
        {"O'Brien", "O'Brien", {}},
        {"Café", "Café", {"contains diacritics - consider adding ASCII alias"}},
        {"R2-D2", "R2-D2", {"contains numbers", "contains unusual characters"}},
        {"O\u2019Brien", "O\u2019Brien", {"contains unusual characters"}},
        {"AT&T", "AT&T", {"contains unusual characters"}},
        {"New\tYork", "NewYork", {"contains control characters"}},
        {"a\u200Bb\u00A0c\u0007", "a\u200Bbc\u0007", {"contains control characters", "contains unusual characters"}},
        {"\t", "", {"contains control characters"}},
    };
    for (const auto& c : cases) {
        const auto [cleaned, warnings] = CustomVocabularyContext::sanitizeTermText(c.text);
        EXPECT_EQ(cleaned, c.cleaned) << c.text;
        EXPECT_EQ(warnings, c.warnings) << c.text;
    }
}

TEST(CustomVocabularyContext, JsonLoaderSanitisesAndLogs) {
    tvtest::ScratchDir dir;
    dltest::LogCapture logs;
    // Covers several rules at once. Blank aliases are dropped, and a list with none left counts as
    // absent; null also means absent, and unknown keys are ignored. Similarities are clamped, so
    // 1.7 becomes 1 and -0.2 becomes 0. The escaped tab is decoded by the JSON parser and then
    // removed, which leaves the second term empty and skipped.
    const auto path = writeFile(dir, "v.json", R"({"alpha": 0.7, "minTermLength": 5, "terms": [
        {"text": "Café", "aliases": [" ", ""], "minSimilarity": 1.7},
        {"text": "\t"},
        {"text": "R2-D2", "aliases": [], "weight": 2, "tokenIds": [1, 2], "ctcTokenIds": null},
        {"text": "Kubernetes", "aliases": ["kube\tctl", "k8s"], "minSimilarity": -0.2, "other": true}]})");
    const auto context = CustomVocabularyContext::load(path);
    ASSERT_EQ(context.terms().size(), 3u);
    EXPECT_EQ(context.terms()[0], CustomVocabularyTerm("Café", {}, {}, {}, {}, 1.0f));
    EXPECT_EQ(context.terms()[1], CustomVocabularyTerm("R2-D2", 2.0f, {}, std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(context.terms()[2], CustomVocabularyTerm("Kubernetes", {}, Strings{"kubectl", "k8s"}, {}, {}, 0.0f));
    EXPECT_FLOAT_EQ(context.alpha(), 0.7f);
    // Settings the document leaves out take the context's defaults.
    EXPECT_FLOAT_EQ(context.minCtcScore(), -12.0f);
    EXPECT_FLOAT_EQ(context.minSimilarity(), 0.52f);
    EXPECT_FLOAT_EQ(context.minCombinedConfidence(), 0.54f);
    EXPECT_EQ(context.minTermLength(), 5);
    // Messages quote the text as it was before cleaning. The tab removed from the alias
    // "kube\tctl" leaves no message, so only term texts are reported.
    EXPECT_EQ(logs.messages(), (Strings{"Term 'Café': contains diacritics - consider adding ASCII alias",
                                        "Term '\t': contains control characters",
                                        "Term '\t' is empty after sanitization, skipping",
                                        "Term 'R2-D2': contains numbers, contains unusual characters"}));
}

TEST(CustomVocabularyContext, JsonErrorsAreThrown) {
    tvtest::ScratchDir dir;
    // In turn: no terms, a term without text, terms that are not a list, text that is not a
    // string, and malformed JSON. Each rejects the whole document.
    const char* documents[] = {R"({"alpha": 0.5})", R"({"terms": [{"weight": 1}]})", R"({"terms": 3})",
                               R"({"terms": [{"text": 5}]})", "{not json"};
    for (const auto* document : documents)
        EXPECT_ANY_THROW(CustomVocabularyContext::load(writeFile(dir, "bad.json", document))) << document;
    EXPECT_ANY_THROW(CustomVocabularyContext::load(dir / "absent.json"));
}

TEST(CustomVocabularyContext, SimpleFormat) {
    tvtest::ScratchDir dir;
    // A line splits at its first colon only, so "Ratio: a:b, c" keeps "a:b" as an alias. Comments,
    // blank lines and lines with nothing before the colon are skipped, and so are empty aliases.
    // U+2028 and U+2029 end a line just as a newline does.
    const auto path = writeFile(dir, "v.txt",
                                "# comment\n\n   \nKubernetes: kube, , k8s\r\n:orphan\nPostgres:\n"
                                "Ratio: a:b, c\u2028  Plain Term  \u2029\tTabbed\t\n");
    const auto context = CustomVocabularyContext::loadFromSimpleFormat(path);
    // Terms in this format carry a weight of 10, since a line has no place to state one.
    const std::vector<CustomVocabularyTerm> expected{
        CustomVocabularyTerm("Kubernetes", 10.0f, Strings{"kube", "k8s"}),
        CustomVocabularyTerm("Postgres", 10.0f),
        CustomVocabularyTerm("Ratio", 10.0f, Strings{"a:b", "c"}),
        CustomVocabularyTerm("Plain Term", 10.0f),
        CustomVocabularyTerm("Tabbed", 10.0f),
    };
    EXPECT_EQ(context, CustomVocabularyContext(expected));
    // The byte 0xff never occurs in valid UTF-8, and it fails the whole file even though the first
    // line is good.
    EXPECT_ANY_THROW(CustomVocabularyContext::loadFromSimpleFormat(writeFile(dir, "bad.txt", "ok\n\xff\n")));
}

TEST(CustomVocabularyContext, FormatDetection) {
    tvtest::ScratchDir dir;
    // The first character after leading whitespace decides: an opening brace means JSON, and
    // anything else, a square bracket included, is read as lines. A byte order mark is not skipped
    // and stays part of the term.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"\n \t\r\n{\"terms\": [{\"text\": \"Json\"}]}", {"Json"}},
        {"[Bracket]\n", {"[Bracket]"}},
        {"Letter\n", {"Letter"}},
        {"", {}},
        {"\xEF\xBB\xBF" "Bom", {"\xEF\xBB\xBF" "Bom"}},
    };
    for (const auto& [text, terms] : cases) {
        const auto context = CustomVocabularyContext::loadVocabularyFile(writeFile(dir, "v", text));
        std::vector<std::string> texts;
        for (const auto& term : context.terms()) texts.push_back(term.text());
        EXPECT_EQ(texts, terms) << text;
        // Both formats end up with the same default alpha.
        EXPECT_FLOAT_EQ(context.alpha(), 0.5f);
    }
}

TEST(CustomVocabularyConfig, EncodeLeavesOutAbsentValuesAndRoundTrips) {
    CustomVocabularyConfig config;
    config.terms = {CustomVocabularyTerm("Kubernetes", 2.0f, Strings{"kube"}, {}, std::vector<std::int64_t>{4, 5}),
                    CustomVocabularyTerm("Plain")};
    config.minTermLength = 4;
    const auto json = config.encode();
    // Keys are written in sorted order and absent fields are left out rather than written as null.
    // The weight keeps its decimal point, so the text can be compared exactly.
    EXPECT_EQ(json, R"({"minTermLength":4,"terms":[{"aliases":["kube"],"ctcTokenIds":[4,5],"text":"Kubernetes",)"
                    R"("weight":2.0},{"text":"Plain"}]})");
    const auto decoded = CustomVocabularyConfig::decode(json);
    EXPECT_EQ(decoded.terms, config.terms);
    EXPECT_EQ(decoded.minTermLength, 4);
    // The config keeps a missing alpha as missing; the default of 0.5 appears only in a context.
    EXPECT_EQ(decoded.alpha, std::nullopt);
}

}  // namespace
}  // namespace ombrisonic
