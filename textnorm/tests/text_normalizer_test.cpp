/*
 * Checks how symbol words such as "dot" are hidden behind private-use characters before a sentence
 * is rewritten and put back afterwards, and how the expression and sentence calls treat rules,
 * span limits and malformed bytes. Most protection cases inject a tagger with fixed answers, so
 * the outcome depends on the hiding logic and not on the built-in lexicon. Rules sit in one table
 * shared with the ruvo calls: a rule added through ruvo_add_rule is seen by every normalizer, so
 * cases must start and end with that table empty. The last cases run the lexicon tagger alone and
 * then behind a default-constructed normalizer.
 */
#include "textnorm/TextNormalizer.h"

#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace textnorm {
namespace {

// Tags by the word at the offset; records every question.
class FakeTagger final : public LexicalTagger {
public:
    explicit FakeTagger(std::map<std::string, LexicalClass> tags) : tags_(std::move(tags)) {}
    std::optional<LexicalClass> tag(std::string_view text, std::size_t offset) const override {
        // The word runs from the offset to the next space, wherever the offset points: offset 0 of
        // "dotted dot" gives "dotted", not "dot".
        std::size_t end = offset;
        while (end < text.size() && text[end] != ' ') ++end;
        const std::string word(text.substr(offset, end - offset));
        // Recorded before the lookup, so questions that get no answer are listed too.
        asked.push_back(word + "@" + std::to_string(offset));
        // The lookup is case-sensitive: a map holding "Pipe" has no answer for "pipe".
        const auto it = tags_.find(word);
        if (it == tags_.end()) return std::nullopt;
        return it->second;
    }
    // Mutable because tag() is const, yet has to log its calls.
    mutable std::vector<std::string> asked;

private:
    std::map<std::string, LexicalClass> tags_;
};

// Clears the shared rule table on both sides of a case: before, in case something outside this
// fixture left rules behind, and after, so that a rule such as "pipe" can't change the result of a
// later test.
class TextNormalizerTest : public ::testing::Test {
protected:
    void SetUp() override { ruvo_clear_rules(); }
    void TearDown() override { ruvo_clear_rules(); }
};

TEST_F(TextNormalizerTest, TextWithoutSymbolWordsIsPassedAsIs) {
    // The test keeps its own pointer to the tagger so it can read the log after the normalizer has
    // used it.
    auto tagger = std::make_shared<FakeTagger>(std::map<std::string, LexicalClass>{});
    TextNormalizer normalizer(tagger);
    const auto p = normalizer.protectSpans("two  spaces   here");
    // The runs of spaces survive because text without a symbol word is not split and re-joined.
    EXPECT_EQ(p.text, "two  spaces   here");
    EXPECT_TRUE(p.placeholders.empty());
    EXPECT_TRUE(tagger->asked.empty());  // the tagger is skipped entirely
}

TEST_F(TextNormalizerTest, ProtectsSymbolWordsTaggedAsContentWords) {
    for (const auto cls : {LexicalClass::noun, LexicalClass::verb, LexicalClass::adjective, LexicalClass::adverb}) {
        TextNormalizer normalizer(std::make_shared<FakeTagger>(std::map<std::string, LexicalClass>{{"Dot", cls}}));
        // Two spaces before the word and three after it shrink to one each, since the words are
        // joined again with single spaces.
        const auto p = normalizer.protectSpans("a  Dot on   the map");
        EXPECT_EQ(p.text, "a \uE000 on the map");
        ASSERT_EQ(p.placeholders.size(), 1u);
        EXPECT_EQ(p.placeholders[0].first, "\uE000");
        // The pair holds the placeholder first and then the word as written, capital included,
        // which is what lets a later step restore it exactly.
        EXPECT_EQ(p.placeholders[0].second, "Dot");
    }
    // The tagger does answer here, but with a class outside the four above, so the word stays
    // visible to the rules.
    TextNormalizer other(std::make_shared<FakeTagger>(
        std::map<std::string, LexicalClass>{{"dot", LexicalClass::preposition}}));
    const auto p = other.protectSpans("example  dot com");
    EXPECT_EQ(p.text, "example dot com");  // re-joined, nothing hidden
    EXPECT_TRUE(p.placeholders.empty());
}

TEST_F(TextNormalizerTest, OneWordIsNeverProtected) {
    // The tagger would call this word a noun, so the empty placeholder list can come only from the
    // one-word case.
    TextNormalizer normalizer(std::make_shared<FakeTagger>(
        std::map<std::string, LexicalClass>{{"dot", LexicalClass::noun}}));
    const auto p = normalizer.protectSpans("dot");
    EXPECT_EQ(p.text, "dot");
    EXPECT_TRUE(p.placeholders.empty());
}

TEST_F(TextNormalizerTest, TagIsReadAtTheFirstOccurrence) {
    auto tagger = std::make_shared<FakeTagger>(std::map<std::string, LexicalClass>{{"dot", LexicalClass::noun}});
    TextNormalizer normalizer(tagger);
    const auto p = normalizer.protectSpans("dotted dot dot");
    // "dot" first occurs inside "dotted", whose tag decides every repetition.
    EXPECT_EQ(p.text, "dotted dot dot");
    // Two symbol words lead to two questions, so answers are not reused between repetitions. Both
    // ask at byte 0 and not at the words' own positions, 7 and 11.
    EXPECT_EQ(tagger->asked, (std::vector<std::string>{"dotted@0", "dotted@0"}));
}

TEST_F(TextNormalizerTest, PlaceholdersSkipPrivateUseCharactersInTheInput) {
    TextNormalizer normalizer(std::make_shared<FakeTagger>(std::map<std::string, LexicalClass>{
        {"dot", LexicalClass::noun}, {"dash", LexicalClass::verb}}));
    // U+E000 stands alone and U+E001 is glued to a letter, and both count as taken. "dot"
    // therefore gets U+E002 and "dash" U+E003. Reusing a taken character would make restoring
    // replace the input's own character with a word.
    const std::string input = "\uE000 \uE001x a dot and dash";
    const auto p = normalizer.protectSpans(input);
    EXPECT_EQ(p.text, "\uE000 \uE001x a \uE002 and \uE003");
    // Round trip: the original private-use characters survive.
    EXPECT_EQ(normalizer.normalizeSentence(input), input);
}

TEST_F(TextNormalizerTest, SentenceCallsRestoreProtectedWordsAsWritten) {
    // A symbol word the electronic-address reader leaves alone.
    ruvo_add_rule("pipe", "|");
    TextNormalizer normalizer(std::make_shared<FakeTagger>(
        std::map<std::string, LexicalClass>{{"Pipe", LexicalClass::noun}}));
    EXPECT_EQ(normalizer.normalizeSentence("a  Pipe there"), "a Pipe there");
    // The fake tagger knows only the capitalised "Pipe", so this lower-case one gets no tag, is
    // not hidden and falls to the rule.
    EXPECT_EQ(normalizer.normalizeSentence("example pipe com"), "example | com");
    // The overloads with a span limit and a flag must hide and restore in the same way as the
    // plain call.
    EXPECT_EQ(normalizer.normalizeSentence("a  Pipe there", 0), "a Pipe there");
    EXPECT_EQ(normalizer.normalizeSentence("a  Pipe there", 3, true), "a Pipe there");
}

TEST_F(TextNormalizerTest, SpanLimitZeroMeansSixteen) {
    // Words no built-in converter reads, so only the three-word rule can match.
    ruvo_add_rule("red green blue", "RGB");
    TextNormalizer normalizer;
    EXPECT_EQ(normalizer.normalizeSentence("x red green blue", 0), "x RGB");
    // The limit counts words: a span of two can't cover the three-word rule, so nothing is
    // rewritten, while 0 leaves room for it.
    EXPECT_EQ(normalizer.normalizeSentence("x red green blue", 2), "x red green blue");
    EXPECT_EQ(normalizer.normalizeSentence("x red green blue", 0, false), "x RGB");
}

TEST_F(TextNormalizerTest, InvalidInputComesBackUnchanged) {
    // 0xC3 opens a two-byte sequence that never gets its second byte, so the string is not valid
    // UTF-8.
    const std::string bad = "caf\xC3";
    TextNormalizer normalizer;
    EXPECT_EQ(normalizer.normalize(bad), bad);
    EXPECT_EQ(normalizer.normalizeSentence(bad), bad);
    // Adds symbol words, so that text which protection could act on is covered as well.
    EXPECT_EQ(normalizer.normalizeSentence(bad + " dot the dot"), bad + " dot the dot");
    EXPECT_EQ(normalizer.tnNormalize(bad), bad);
    EXPECT_EQ(normalizer.tnNormalizeSentence(bad), bad);
}

TEST_F(TextNormalizerTest, PlainCallsAndRules) {
    TextNormalizer& normalizer = TextNormalizer::shared();
    EXPECT_EQ(&normalizer, &TextNormalizer::shared());
    EXPECT_TRUE(normalizer.isNativeAvailable);
    EXPECT_TRUE(normalizer.isTnAvailable());
    EXPECT_EQ(normalizer.version(), "0.3.4");
    normalizer.addRule("Twenty Five", "25");
    // Exactly one rule is expected, which holds only because SetUp emptied the shared table.
    EXPECT_EQ(normalizer.ruleCount(), 1u);
    // Matching ignores the case in which the rule was added, and the spaces around the expression
    // are dropped.
    EXPECT_EQ(normalizer.normalize("  twenty five "), "25");
    EXPECT_EQ(normalizer.tnNormalize(" Dr. "), "doctor");
    EXPECT_EQ(normalizer.tnNormalizeSentence("Ask Dr. X"), "Ask doctor X");
    EXPECT_TRUE(normalizer.removeRule("TWENTY FIVE"));
    // The first removal, in yet another case, already took the rule out, so the second finds
    // nothing.
    EXPECT_FALSE(normalizer.removeRule("twenty five"));
    normalizer.addRule("a", "b");
    normalizer.clearRules();
    EXPECT_EQ(normalizer.ruleCount(), 0u);
    // A NUL ends what the library sees.
    EXPECT_EQ(normalizer.tnNormalize(std::string("Dr.\0tail", 8)), "doctor");
}

// Stands in for the recognition result type: the fields the normalizer touches.
struct FakeResult {
    std::string text;
    // This field and those below start with distinctive values, so a result rebuilt without
    // copying them would be noticed.
    float confidence = 0.5F;
    double duration = 2.0;
    std::vector<int> tokenTimings{1, 2};
    std::optional<int> performanceMetrics = 7;
};

TEST_F(TextNormalizerTest, ResultVariantKeepsOrReplaces) {
    ruvo_add_rule("twenty five", "25");
    TextNormalizer normalizer;
    const FakeResult same{"nothing here"};
    // No rule matches, so the metrics stay too.
    const FakeResult unchanged = normalizer.normalize(same);
    EXPECT_EQ(unchanged.text, "nothing here");
    EXPECT_EQ(unchanged.performanceMetrics, 7);

    const FakeResult changed = normalizer.normalize(FakeResult{"I owe twenty five"});
    EXPECT_EQ(changed.text, "I owe 25");
    EXPECT_FLOAT_EQ(changed.confidence, 0.5F);
    EXPECT_EQ(changed.tokenTimings, (std::vector<int>{1, 2}));
    // Once the text has changed, the metrics are dropped, while confidence and token timings are
    // carried over.
    EXPECT_FALSE(changed.performanceMetrics);

    // Malformed text can't be rewritten, so it counts as unchanged and keeps its metrics.
    const FakeResult bad = normalizer.normalize(FakeResult{"bad \xFF"});
    EXPECT_EQ(bad.text, "bad \xFF");
    EXPECT_EQ(bad.performanceMetrics, 7);
}

// One question to the tagger: the offset is a byte position in the text, and an empty expectation
// means no tag.
struct TagCase {
    const char* text;
    std::size_t offset;
    std::optional<LexicalClass> expected;
};

class LexiconTaggerTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(LexiconTaggerTest, Tags) {
    const LexiconTagger tagger;
    EXPECT_EQ(tagger.tag(GetParam().text, GetParam().offset), GetParam().expected)
        << GetParam().text << " @" << GetParam().offset;
}

// The same word can be tagged or not depending on its neighbours: "dot" is a noun after "a" but
// has no tag between "example" and "com". Offset 1 of "a b" is the space and 99 lies past the end;
// both must give no tag instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexiconTaggerTest,
    ::testing::Values(TagCase{"a dot on the map", 2, LexicalClass::noun},
                      TagCase{"the small red dot", 14, LexicalClass::noun},
                      TagCase{"I need to dash home", 10, LexicalClass::verb},
                      TagCase{"example dot com", 8, std::nullopt},
                      TagCase{"five percent", 5, std::nullopt},
                      TagCase{"the", 0, LexicalClass::determiner},
                      TagCase{"quickly", 0, LexicalClass::adverb},
                      TagCase{"happiness", 0, LexicalClass::noun},
                      TagCase{"a b", 1, std::nullopt},
                      TagCase{"a b", 99, std::nullopt}));

TEST(LexiconTaggerInjection, OwnLexiconReplacesTheBuiltIn) {
    const LexiconTagger tagger({{"dot", LexicalClass::adjective}});
    EXPECT_EQ(tagger.tag("example dot com", 8), LexicalClass::adjective);
    // "the" is a determiner in the built-in lexicon, so an empty answer shows that the injected
    // one is not merged with it.
    EXPECT_FALSE(tagger.tag("the", 0));
}

// Runs outside the fixture, so it has to clear the shared rules itself before and after.
TEST(SharedNormalizer, DefaultTaggerProtectsNounsOnly) {
    ruvo_clear_rules();
    ruvo_add_rule("pipe", "|");
    const TextNormalizer normalizer;
    EXPECT_EQ(normalizer.normalizeSentence("put a pipe here"), "put a pipe here");
    // Here "pipe" stands between two names as in an address, gets no content-word tag and is
    // rewritten; after "a" it was kept.
    EXPECT_EQ(normalizer.normalizeSentence("site pipe com"), "site | com");
    ruvo_clear_rules();
}

}  // namespace
}  // namespace textnorm
