/*
 * Checks the pattern helpers of talvero::detail, and the hand-written scans and character tests
 * that stand in for patterns, against ICU. A shortcut runs beside a slower reference, which is a
 * compiled pattern, an ICU property or a plain loop, and the two answers must agree. Inputs are
 * sweeps over code points or texts put together from picks with a fixed seed.
 */
#include "CleanupTestSupport.h"
#include "TextPatterns.h"
#include "UnicodeText.h"
#include "talvero/TextCleanup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/uchar.h>

namespace {

using talvero::detail::compilePattern;

// A match that gives up is reported as an empty result, not as unchanged text. With no b to end
// on, (a+)+ can split 40 letters in 2^39 ways from the first offset alone.
TEST(TextPatternsTest, RunawayMatchReportsFailure) {
    const auto pattern = compilePattern(u"(a+)+b", false);
    ASSERT_TRUE(pattern);
    const icu::UnicodeString input(std::u16string(40, u'a').c_str());
    EXPECT_FALSE(talvero::detail::replaceAll(pattern.get(), input, u"x", 50));
    EXPECT_FALSE(talvero::detail::findAll(pattern.get(), input, 50));
    // replacedOrSame turns the same failure into the unchanged input. The next line shows that the
    // pattern stays usable: aab matches as a whole and becomes x.
    EXPECT_EQ(talvero::detail::replacedOrSame(pattern.get(), input, u"x"), input);
    EXPECT_EQ(*talvero::detail::replaceAll(pattern.get(), u"aab", u"x"), u"x");
}

TEST(TextPatternsTest, LiteralsStayLiteral) {
    // \E would end a \Q quote early, and the dot, star, brackets and dollar sign all mean
    // something in a pattern. The ä checks that case folding goes beyond ASCII.
    const icu::UnicodeString tricky(u"a.b*\\E(c)$1 ä");
    const auto pattern = compilePattern(talvero::detail::literalPattern(tricky), true);
    ASSERT_TRUE(pattern);
    // $0 is the whole match, so the square brackets show where it began and ended. The final axb
    // stays because the dot matches only a dot.
    const auto result = talvero::detail::replaceAll(pattern.get(), u"xA.B*\\E(C)$1 Äy axb", u"[$0]");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, u"x[A.B*\\E(C)$1 Ä]y axb");
    // Without literalTemplate, $1 would ask for a group that this pattern does not have.
    EXPECT_EQ(*talvero::detail::replaceAll(pattern.get(), tricky, talvero::detail::literalTemplate(u"$1\\")), u"$1\\");
    EXPECT_FALSE(compilePattern(u"(unclosed", false));
    EXPECT_FALSE(talvero::detail::replaceAll(nullptr, u"text", u"x"));
}

}  // namespace

namespace {

// The hand-written scans stand for pattern classes: "\s" is White_Space, and
// the cheap tests never say no where the pattern would say yes.
TEST(TextPatternsTest, HandWrittenClassesAgreeWithThePatterns) {
    const auto space = compilePattern(u"\\s", false);
    const auto word = compilePattern(u"\\w", false);
    ASSERT_TRUE(space && word);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> spaceMatcher(space->matcher(status));
    std::unique_ptr<icu::RegexMatcher> wordMatcher(word->matcher(status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (UChar32 c = 0; c <= 0x2FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // reset keeps a reference to the string and does not copy it, so it needs a named string
        // that lives until both matches calls are done.
        const icu::UnicodeString one(c);
        spaceMatcher->reset(one);
        wordMatcher->reset(one);
        const bool isSpace = spaceMatcher->matches(status);
        const bool isWord = wordMatcher->matches(status);
        ASSERT_EQ(isSpace, u_isUWhiteSpace(c) != 0) << std::hex << c;
        // This check and the next run one way only. mayBePatternSpace may say yes to a character
        // that \s refuses, and isCertainlyWordCharacter may say no to one that \w takes, but not
        // the other way round.
        if (isSpace) ASSERT_TRUE(talvero::detail::mayBePatternSpace(c)) << std::hex << c;
        if (talvero::detail::isCertainlyWordCharacter(c)) ASSERT_TRUE(isWord) << std::hex << c;
    }
}

// The literal scan skips blocks of text at once; it still names exactly the
// first offset where the literal may match, wherever that falls in a block.
TEST(TextPatternsTest, LiteralStartsAreTheFirstPossibleOnes) {
    const std::u16string_view plain = u"xX. -zZ";
    const std::u16string_view near = u"iImMyYoOuUkKnN ";
    // U+212A, the Kelvin sign, folds to k, so a literal can begin at a non-ASCII unit.
    const std::u16string_view wide = u"\u00e4\u212a";
    cleanuptest::SeededPicks next(7);
    for (int round = 0; round < 1000; ++round) {
        // Mostly units no literal begins with, so whole blocks are skipped;
        // now and then a literal's letters, and in some texts a non-ASCII unit.
        std::u16string text;
        // Lengths run from 0 to 99. Non-ASCII units come in even rounds only, which leaves the
        // texts of odd length pure ASCII.
        const std::size_t length = static_cast<std::size_t>(round % 100);
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t pick = next(24);
            if (pick < 4) {
                text.push_back(near[next(near.size())]);
            } else if (pick == 4 && round % 2 == 0) {
                text.push_back(wide[next(wide.size())]);
            } else {
                text.push_back(plain[next(plain.size())]);
            }
        }
        const icu::UnicodeString input(text.data(), static_cast<int32_t>(text.size()));
        for (const std::u16string_view literal : {u"i mean", u"you know", u"k", u"mm"}) {
            for (int32_t from = 0; from <= input.length(); ++from) {
                int32_t expected = -1;
                // The reference asks mayMatchAsciiLiteral at one offset after another and takes
                // the first yes, so the scan is held to the same possible starts, not to real
                // matches.
                for (int32_t at = from; at < input.length() && expected < 0; ++at) {
                    if (talvero::detail::mayMatchAsciiLiteral(input, at, literal)) expected = at;
                }
                ASSERT_EQ(talvero::detail::nextAsciiLiteralStart(input, from, literal), expected)
                    << round << " " << from;
            }
        }
    }
}

// A vocabulary rule decides plain ASCII places by hand; it replaces exactly
// what its whole-word, case-insensitive pattern matches, next to word
// characters, digits, "_", combining marks, case-folding letters and emoji.
TEST(TextPatternsTest, VocabularyReplacesWhatItsPatternMatches) {
    const char* const pieces[] = {"jon", "JON", "Jon's", "jon_", "_jon", "jon1", "jonjon", "j", "on", "key", "KEY",
                                  "\u212Aey", "e.g.", "E.G.", "e.g.x", "o'clock", "O'CLOCK", "a", "A", "x-ray",
                                  "jon\u0301", "\u0301jon", "j\u00f6n", "jon\U0001F642", "\u00e9", "-", ".", "'"};
    const char* const gaps[] = {" ", "", "\n", ", ", "\u00a0", "\t"};
    cleanuptest::SeededPicks next(11);
    // The term e.g. ends in a sign that is no word character, so the closing \b needs a word
    // character after it: e.g.x has a match, e.g. before a space has none.
    for (const char* term : {"jon", "e.g.", "key", "o'clock", "a", "x-ray"}) {
        const auto pattern = compilePattern(u"\\b" + talvero::detail::literalPattern(icu::UnicodeString::fromUTF8(term)) +
                                                u"\\b",
                                            true);
        ASSERT_TRUE(pattern);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (std::size_t k = 1 + next(12); k > 0; --k) {
                text += pieces[next(std::size(pieces))];
                text += gaps[next(std::size(gaps))];
            }
            // The replacement holds $1 and a backslash, which applyVocabulary must insert as plain
            // text; literalTemplate gives the reference the same effect.
            const std::vector<talvero::VocabularyRule> rule{{term, "R$1\\", true}};
            const auto expected = talvero::detail::replaceAll(pattern.get(), icu::UnicodeString::fromUTF8(text),
                                                              talvero::detail::literalTemplate(u"R$1\\"));
            ASSERT_TRUE(expected);
            std::string expectedUtf8;
            expected->toUTF8String(expectedUtf8);
            ASSERT_EQ(talvero::applyVocabulary(text, rule), expectedUtf8) << term << " in " << text;
        }
    }
}

// Repeated words are collapsed by hand where all is ASCII; the result is
// what the repeat pattern gives, next to apostrophes, "_", digits, non-ASCII
// spacing, letters that fold to several ("ß") and combining marks.
TEST(TextPatternsTest, RepeatsCollapseAsTheirPatternSays) {
    const char* const pieces[] = {"the", "The", "THE", "ss", "SS", "\u00df", "don't", "'tis", "dogs'", "'", "a1", "1",
                                  "_x", "x_", "th\u00e9", "the\u0301", "\u212Aey", "key", "k", "K", "\u0130", "i",
                                  "we", "We", "\U0001F642", "ss \u00df", "SS ss \u00df", "sss s\u00df"};
    const char* const gaps[] = {" ", " ", "  ", "\t", "\n", "\u00a0", "\u2028", "", ",", "_", " \u0301"};
    // Group 1 takes a word, and each further round needs spacing, the same word ignoring case, and
    // a word boundary. "the The THE" becomes "the", while "the the_" stays, because there is no
    // boundary before the underscore.
    const auto pattern = compilePattern(u"\\b([\\p{L}\\p{N}']+)(?:\\s+\\1\\b)+", true);
    ASSERT_TRUE(pattern);
    cleanuptest::SeededPicks next(5);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t k = 1 + next(10); k > 0; --k) {
            // Pieces come twice or more in a row, now and then in another case.
            const std::size_t piece = next(std::size(pieces));
            for (std::size_t copies = 1 + next(3); copies > 0; --copies) {
                text += pieces[piece];
                if (k > 1 || copies > 1 || round % 2 == 0) text += gaps[next(std::size(gaps))];  // odd rounds end on a word
            }
        }
        const auto expected = talvero::detail::replaceAll(pattern.get(), icu::UnicodeString::fromUTF8(text), u"$1");
        ASSERT_TRUE(expected);
        std::string expectedUtf8;
        expected->toUTF8String(expectedUtf8);
        ASSERT_EQ(talvero::collapseRepeatedWords(text), expectedUtf8) << text;
    }
}

// The written-out ASCII classes are ICU's, and the tests agree with ICU beyond ASCII.
TEST(TextPatternsTest, AsciiClassesAgreeWithIcu) {
    // Takes each code point below U+3000 and then one in 97, which spans the rest of Unicode in
    // some 11,000 steps.
    for (UChar32 c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97)) {
        ASSERT_EQ(talvero::detail::isWhiteSpace(c), u_isUWhiteSpace(c) != 0) << std::hex << c;
        ASSERT_EQ(talvero::detail::isPunctuation(c), u_ispunct(c) != 0) << std::hex << c;
        ASSERT_EQ(talvero::detail::isLetter(c), u_isalpha(c) != 0) << std::hex << c;
        // The quick test is the union of several ideas of space. U+001C is a space to u_isspace
        // but not to u_isUWhiteSpace, so mayBePatternSpace says yes there although \s does not
        // match.
        const bool maySpace = u_isUWhiteSpace(c) || u_isspace(c) || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
        ASSERT_EQ(talvero::detail::mayBePatternSpace(c), maySpace) << std::hex << c;
    }
}

TEST(TextPatternsTest, RestrictedSearchFindsWhatTheFullSearchFinds) {
    const auto pattern = compilePattern(u"\\bab+\\b", true);
    ASSERT_TRUE(pattern);
    // The matches are at 0 to 2, 7 to 10, 15 to 19 and 21 to 23. xab has no boundary before its a,
    // and ab_ has none after its b.
    const icu::UnicodeString input(u"ab xab ABB ab_ abbb. ab");
    // Offers each offset below the length as a candidate, and -1 once none is left, so the
    // restricted search skips nothing and must equal the full one.
    const auto everywhere = [](const icu::UnicodeString& text, int32_t from) {
        return from < text.length() ? from : int32_t{-1};
    };
    const auto found = talvero::detail::findAllWhere(pattern.get(), input, everywhere);
    ASSERT_TRUE(found);
    const auto expected = talvero::detail::findAll(pattern.get(), input);
    ASSERT_EQ(found->size(), expected->size());
    for (std::size_t i = 0; i < found->size(); ++i) {
        EXPECT_EQ((*found)[i].start, (*expected)[i].start);
        EXPECT_EQ((*found)[i].end, (*expected)[i].end);
    }
    const auto replaced = talvero::detail::replaceAllWhere(
        pattern.get(), input, everywhere, [](const icu::RegexMatcher&, icu::UnicodeString& out) { out.append(u'#'); });
    EXPECT_EQ(*replaced, *talvero::detail::replaceAll(pattern.get(), input, u"#"));
    EXPECT_TRUE(talvero::detail::mayMatchAsciiLiteral(input, 7, u"abb"));
    EXPECT_FALSE(talvero::detail::mayMatchAsciiLiteral(input, 0, u"abb"));
    EXPECT_TRUE(talvero::detail::mayMatchAsciiLiteral(icu::UnicodeString(u"\u212Aey"), 0, u"key"));
}

}  // namespace
