/*
 * Checks the text rules that VocabularyRescorer uses around a replacement: comparing words
 * loosely, carrying punctuation, possessives and capitals over to the new text, protecting terms
 * that are already right, and mapping words back to byte offsets. The helpers are tested one by
 * one on short strings, with no audio or tokenizer. Offsets into text count UTF-8 bytes, not
 * characters, which matters for curly quotes and accents.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using VR = VocabularyRescorer;

// Gives word i a start of 0.5 * i and a length of 0.4 s, so word 2 runs from 1.0 to 1.4. Token
// range and confidence stay empty because the tests here depend on the words alone.
std::vector<VR::WordTiming> textTestWords(const std::vector<std::string>& words) {
    std::vector<VR::WordTiming> out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out.push_back({words[i], 0.5 * static_cast<double>(i), 0.5 * static_cast<double>(i) + 0.4, std::nullopt, std::nullopt});
    return out;
}

TEST(RescorerText, MatchingForm) {
    // Punctuation is deleted, not turned into a space, so "3.5" becomes "35". Hyphens and straight
    // apostrophes stay, but a curly apostrophe is removed: the two spellings of "don't" do not
    // normalize to the same form. Any run of whitespace becomes one space.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  Hello,   World! ", "hello world"},
        {"e-mail #2", "e-mail 2"},
        {"3.5", "35"},
        {"Caf\u00E9", "caf\u00E9"},
        {"a\r\nb", "a b"},
        {"don\u2019t", "dont"},
        {"don't", "don't"},
        {"...", ""},
        {"tab\tand\nline", "tab and line"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(VR::normalizeForMatching(input), expected) << input;
}

TEST(RescorerText, StrippingWordPunctuation) {
    EXPECT_EQ(VR::stripWordPunctuation("(hello), world!"), "hello world");
    // Trimming works on the edges of each word, and a word with nothing left disappears along with
    // its space. The single-word helper below reports that case as an empty optional.
    EXPECT_EQ(VR::stripWordPunctuation("... !!"), "");
    EXPECT_EQ(VR::stripWordPunctuation("rock'n'roll e-mail"), "rock'n'roll e-mail");
    EXPECT_FALSE(VR::trimWordPunctuation("?!").has_value());
}

TEST(RescorerText, PossessiveTransfer) {
    // The ending is copied from the original as written, including a curly apostrophe or capital
    // S, and trailing punctuation does not hide it. "jame's" adds nothing to "James" because its
    // letters already spell the whole name. Nothing is added either when the replacement is
    // already possessive, when the original is only "'s", or when a one-word term replaces "alex
    // smith's".
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"Alex Smith", "alex smith's,", "Alex Smith's"},
        {"James", "jame's", "James"},
        {"Chris", "chris's", "Chris's"},
        {"Jones", "jones'", "Jones'"},
        {"Alex", "alex smith's", "Alex"},
        {"O'Neil", "oneals", "O'Neil"},
        {"Anything", "'s", "Anything"},
        {"Bob's", "bob's", "Bob's"},
        {"Anna", "ANNA\u2019S", "Anna\u2019S"},
        {"Smyth", "smith's", "Smyth's"},
    };
    for (const auto& [replacement, original, expected] : cases)
        EXPECT_EQ(VR::transferPossessive(replacement, original), expected) << replacement << " / " << original;
}

TEST(RescorerText, PossessiveVariant) {
    EXPECT_TRUE(VR::isPossessiveVariant("john's", "john"));
    EXPECT_TRUE(VR::isPossessiveVariant("james'", "james"));
    EXPECT_TRUE(VR::isPossessiveVariant("john", "john"));
    // Stricter than the transfer above: the part before the apostrophe must equal the base, and
    // "jame" is not "james". Without an apostrophe, a final s is treated as a different word.
    EXPECT_FALSE(VR::isPossessiveVariant("jame's", "james"));
    EXPECT_FALSE(VR::isPossessiveVariant("johns", "john"));
}

TEST(RescorerText, PunctuationCarryOver) {
    // Opening marks come from the front of the first word and closing marks from the end of the
    // last. An empty word is passed over, a word of pure punctuation gives nothing, and a mark the
    // term already ends with is not doubled, as with "Inc.".
    EXPECT_EQ(VR::preservePunctuation("Kubernetes", {"(cube", "nettis),"}), "(Kubernetes),");
    EXPECT_EQ(VR::preservePunctuation("Inc.", {"ink."}), "Inc.");
    EXPECT_EQ(VR::preservePunctuation("Foo", {"!!!"}), "Foo");
    EXPECT_EQ(VR::preservePunctuation("Foo", {"", "\"bar,"}), "\"Foo,");
    EXPECT_EQ(VR::preservePunctuation("Foo", {"a,", "b"}), "Foo");  // inner punctuation stays behind
    EXPECT_EQ(VR::preservePunctuation("", {"a."}), "");
}

TEST(RescorerText, LeadingCapital) {
    // Only the first letter is raised, so "york" stays lower case. Text that starts with a digit
    // or a capital is left as it is.
    EXPECT_EQ(VR::matchLeadingCapital("New", "new york"), "New york");
    EXPECT_EQ(VR::matchLeadingCapital("New", "5G"), "5G");
    EXPECT_EQ(VR::matchLeadingCapital("New", "NYC"), "NYC");
    EXPECT_EQ(VR::matchLeadingCapital("new", "new york"), "new york");
    EXPECT_EQ(VR::matchLeadingCapital("", "abc"), "abc");
}

TEST(RescorerText, ExactOccurrences) {
    const auto words = textTestWords({"I", "love", "New", "York's", "pizza"});
    // "York's" still counts as an exact "New York", and the result is keyed by the normalized
    // term. The term "..." normalizes to nothing and must be skipped, as it has no words to find.
    const auto found = VR::findExactTermOccurrences(words, {CustomVocabularyTerm("New York"), CustomVocabularyTerm("...")});
    ASSERT_EQ(found.ranges.size(), 1u);
    EXPECT_EQ(found.ranges[0], (VR::IndexRange{2, 4}));
    ASSERT_EQ(found.byText.count("new york"), 1u);
    EXPECT_EQ(found.byText.at("new york"), (std::vector<VR::IndexRange>{{2, 4}}));
    EXPECT_TRUE(VR::findExactTermOccurrences(textTestWords({"new"}), {CustomVocabularyTerm("New York")}).ranges.empty());
}

TEST(RescorerText, OccurrenceGuard) {
    const auto words = textTestWords({"in", "new", "york", "city"});
    // Words 1 and 2 already read "new york" correctly. A candidate may cover them only if it takes
    // in the whole occurrence and its term still contains that text: "New York City" passes, the
    // span {2, 3} cuts the occurrence in half, and "Newark City" would erase it. An empty span is
    // refused.
    const std::vector<VR::IndexRange> ranges{{1, 3}};
    VR::CTCMatchCandidate candidate;
    candidate.vocabTerm = "New York City";
    candidate.originalPhrase = "new york city";
    candidate.spanIndices = {1, 2, 3};
    EXPECT_TRUE(VR::respectsExactTermOccurrences(candidate, ranges, words));
    candidate.spanIndices = {2, 3};
    candidate.originalPhrase = "york city";
    EXPECT_FALSE(VR::respectsExactTermOccurrences(candidate, ranges, words));
    candidate.spanIndices = {1, 2, 3};
    candidate.vocabTerm = "Newark City";
    EXPECT_FALSE(VR::respectsExactTermOccurrences(candidate, ranges, words));
    candidate.spanIndices = {};
    EXPECT_FALSE(VR::respectsExactTermOccurrences(candidate, ranges, words));
}

TEST(RescorerText, LengthFilter) {
    dltest::LogCapture logs;
    const VR debugRescorer(1, CustomVocabularyContext({}), VR::Config{}, nullptr, VR::Options{true, false, 3});
    // "ai" has 2 of the 4 letters of "ainu", a ratio of 0.50, so the threshold rises from 0.6 to
    // 0.8. The log line appears only if the similarity reached the unraised threshold, when the
    // raise can change the outcome.
    EXPECT_FLOAT_EQ(debugRescorer.lengthAdjustedThreshold("ai", "ainu", 0.5f, 0.6f), 0.8f);
    EXPECT_TRUE(logs.messages().empty());  // 0.5 is below the unraised threshold
    EXPECT_FLOAT_EQ(debugRescorer.lengthAdjustedThreshold("ai", "ainu", 0.7f, 0.6f), 0.8f);
    EXPECT_TRUE(logs.contains("    [LENGTH] 'ai' too short (ratio=0.50), raising threshold to 0.80"));
    // The raise never lowers a stricter threshold: 0.9 stays 0.9. In the next check 5 / 12 is an
    // even smaller ratio, but a five-letter word is too long for the rule.
    EXPECT_FLOAT_EQ(debugRescorer.lengthAdjustedThreshold("ai", "ainu", 0.95f, 0.9f), 0.9f);
    EXPECT_FLOAT_EQ(debugRescorer.lengthAdjustedThreshold("abcde", "abcdefghijkl", 0.9f, 0.6f), 0.6f);
    EXPECT_FLOAT_EQ(debugRescorer.lengthAdjustedThreshold("ab", "", 0.9f, 0.6f), 0.6f);  // infinite ratio
}

TEST(RescorerText, StopwordsAndSpans) {
    // The exact sizes pin both lists, so adding or removing a stopword means updating these
    // numbers.
    EXPECT_EQ(VR::singleWordStopwords().size(), 122u);
    EXPECT_EQ(VR::spanStopwords().size(), 83u);
    EXPECT_TRUE(VR::spanStopwords().count("could"));
    EXPECT_FALSE(VR::spanStopwords().count("go"));
    EXPECT_FALSE(VR::spanStopwords().count("just"));
    EXPECT_EQ(VR::stopwordSpanMessage({"of", "the"}, 0.85f),
              "    [STOPWORD] span 'of the' contains stopword, raising threshold to 0.85");
    EXPECT_TRUE(VR::isContiguous(3, 6, {3, 4, 5}));
    // Two indices match the length of 3 to 5, but the end is exclusive and 4 is missing, so
    // counting alone would not be enough.
    EXPECT_FALSE(VR::isContiguous(3, 5, {3, 5}));
    EXPECT_TRUE(VR::isContiguous(2, 2, {}));
    EXPECT_EQ(VR::joinedPhrase({"a", "", "c"}, {0, 1, 2}), "a c");
    EXPECT_EQ(VR::splitOnSpaceOrHyphen("state-of--the art"), (std::vector<std::string>{"state", "of", "the", "art"}));
    // The limit of 1 allows a single cut and leaves the rest, hyphen included, in the last part.
    EXPECT_EQ(VR::splitOnSpaceOrHyphen("a-b-c", 1, true), (std::vector<std::string>{"a", "b-c"}));
    EXPECT_TRUE(containsAlphanumeric("..a"));
    EXPECT_FALSE(containsAlphanumeric("?!"));
}

TEST(RescorerText, StringSimilarity) {
    // Similarity is 1 minus the edit distance divided by the longer length. Two empty strings are
    // defined as equal, which avoids 0 / 0. "kitten" to "kitchen" takes 2 edits over 7 letters,
    // about 0.714.
    EXPECT_FLOAT_EQ(stringSimilarity("", ""), 1.0f);
    EXPECT_FLOAT_EQ(stringSimilarity("abc", ""), 0.0f);
    EXPECT_FLOAT_EQ(stringSimilarity("NEW", "new"), 1.0f);
    EXPECT_FLOAT_EQ(stringSimilarity("kitten", "kitchen"), 1.0f - 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(stringSimilarity("caf\u00E9", "cafe\u0301"), 1.0f);  // canonically equal
    EXPECT_TRUE(isWordBoundary("\u2581New"));
    EXPECT_TRUE(isWordBoundary(" New"));
    EXPECT_FALSE(isWordBoundary("New"));
    EXPECT_EQ(stripWordBoundaryPrefix("\u2581New"), "New");
    EXPECT_EQ(stripWordBoundaryPrefix("rk"), "rk");
}

TEST(RescorerText, WordAlignment) {
    using AlignedRanges = std::vector<std::optional<VR::IndexRange>>;
    // The result has one entry per word, in order, and a word that cannot be placed gets an empty
    // entry. Matching keeps case, so "new" does not find "New", and a word list that does not
    // account for both copies of "ab" gets no range.
    EXPECT_EQ(VR::alignWordsToText("Hello, world!", {"Hello,", "world!"}), (AlignedRanges{VR::IndexRange{0, 5}, std::nullopt}));
    EXPECT_EQ(VR::alignWordsToText("New York", {"new", "york"}), (AlignedRanges{std::nullopt, std::nullopt}));
    EXPECT_EQ(VR::alignWordsToText("--x", {"-", "x"}), (AlignedRanges{std::nullopt, std::nullopt}));
    EXPECT_EQ(VR::alignWordsToText("ab ab", {"ab"}), (AlignedRanges{std::nullopt}));
    // Two words without a range do not stop the ones after them: "daily" is still found at bytes
    // 22 to 27.
    EXPECT_EQ(VR::alignWordsToText("we run (kuber nettis) daily", {"we", "run", "(kuber", "nettis)", "daily"}),
              (AlignedRanges{VR::IndexRange{0, 2}, VR::IndexRange{3, 6}, std::nullopt, std::nullopt, VR::IndexRange{22, 27}}));
    EXPECT_EQ(VR::alignWordsToText("a b", {"a", ""}), (AlignedRanges{std::nullopt, std::nullopt}));
    EXPECT_TRUE(VR::alignWordsToText("abc", {}).empty());
}

TEST(RescorerText, TrimmedRangeTokenCharactersAndBytes) {
    // Each curly quote takes 3 bytes, so "Hello" occupies bytes 3 to 8 and not 1 to 6.
    const std::string quoted = "\u201CHello\u201D,";
    EXPECT_EQ(VR::trimmedUTF8Range(quoted, 0, quoted.size()), (VR::IndexRange{3, 8}));
    EXPECT_FALSE(VR::trimmedUTF8Range(quoted, 4, 4).has_value());
    for (const std::string c : {"$", "+", "#", "@", "a", "7", "\u2019"}) EXPECT_TRUE(VR::isTokenCharacter(c)) << c;
    for (const std::string c : {"!", " ", "\u0301"}) EXPECT_FALSE(VR::isTokenCharacter(c)) << c;
    const std::string hi = "\u201CHi\u201D";
    // Byte 1 lies inside the three-byte opening quote, and cutting there would give invalid UTF-8.
    // Reversed and negative ranges are refused in the same way.
    EXPECT_FALSE(VR::substringForUTF8Range(hi, 0, 1).has_value());
    EXPECT_EQ(VR::substringForUTF8Range(hi, 3, 5), "Hi");
    EXPECT_FALSE(VR::substringForUTF8Range(hi, 5, 3).has_value());
    EXPECT_FALSE(VR::substringForUTF8Range(hi, -1, 3).has_value());
}

}  // namespace
}  // namespace ombrisonic
