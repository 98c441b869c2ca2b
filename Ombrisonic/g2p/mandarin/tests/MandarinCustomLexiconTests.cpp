/*
 * Exercises a user word list from text to lookup. Each line is split into a word and its tokens,
 * where a token is either a pinyin syllable with a tone digit or, after '@', a literal label. The
 * parsed lists are then searched by longest match, merged and loaded from disk, and malformed
 * input is checked by its exact message.
 */
#include "ombrisonic/g2p/mandarin/MandarinCustomLexicon.h"

#include "G2PText.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace mandarin_custom_lexicon_tests {

using ombrisonic::KokoroAneError;
using ombrisonic::MandarinCustomLexicon;
using ombrisonic::MandarinPinyinNormalizer::Syllable;
using Token = MandarinCustomLexicon::Token;

// Runs the callable and returns the error text without the common prefix, so the tables below hold
// just the specific part. "(no error)" makes a build that succeeds by mistake show up as a
// mismatch. Exceptions of unrelated types pass through to the test.
std::string lexiconError(const std::function<void()>& build) {
    try {
        build();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        const std::string prefix = "KokoroAne input processing failed: ";
        const std::string text = error.errorDescription();
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        return text.substr(prefix.size());
    }
    return "(no error)";
}

TEST(MandarinCustomLexicon, ParsesEntries) {
    const auto lexicon = MandarinCustomLexicon::parse("# names\n\n  你好 \t ni3   hao3  \r\n行\t@ㄒ应2\n");
    // Counts characters, not bytes: 你好 is 2, although it takes 6 bytes in UTF-8.
    EXPECT_EQ(lexicon.maxKeyCharCount(), 2);
    EXPECT_EQ(lexicon.entries().at("你好"), (std::vector<Token>{Syllable{"ni", 3, false, false}, Syllable{"hao", 3, false, false}}));
    // The '@' is stripped and the rest is kept as one token, not split into a syllable and tone.
    EXPECT_EQ(lexicon.entries().at("行"), (std::vector<Token>{MandarinCustomLexicon::Bopomofo{"ㄒ应2"}}));
    EXPECT_FALSE(lexicon.isEmpty());

    for (const std::string text : {"", "\n\n# only comments\n   \t\n", "#a b c"}) {
        const auto parsed = MandarinCustomLexicon::parse(text);
        EXPECT_EQ(parsed, MandarinCustomLexicon::empty());
        EXPECT_TRUE(parsed.isEmpty());
    }
    // A '#' opens a comment at the start of a line; inside a word it is an ordinary character.
    EXPECT_EQ(MandarinCustomLexicon::parse("a#b c3\n").entries().count("a#b"), 1u);
    EXPECT_EQ(MandarinCustomLexicon::parse("你 @ㄋㄧ3 lv4 hao3\r\n"), MandarinCustomLexicon::parse("你 @ㄋㄧ3 lv4 hao3\n"));
}

TEST(MandarinCustomLexicon, ErrorMessages) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { MandarinCustomLexicon::parse("# c\n\n你好\n"); }, "MandarinCustomLexicon: line 3 has no tokens: '你好'"},
        {[] { MandarinCustomLexicon::parse("# c\n你 ni3\n\n\n你 ni2\n"); },
         "MandarinCustomLexicon: duplicate word '你' on line 5"},
        {[] { MandarinCustomLexicon::parse("你 @\n"); }, "MandarinCustomLexicon: '你' has a bare '@' token"},
        {[] { MandarinCustomLexicon::parse("你 @ㄋaㄧ3\n"); },
         "MandarinCustomLexicon: '你' bopomofo token contains char 'a' that is not in the v1.1-zh vocab"},
        {[] { MandarinCustomLexicon::parse("你 hao\n"); },
         "MandarinCustomLexicon: '你' has invalid pinyin token 'hao' (expected base+tone-digit, e.g. 'zi4')"},
        {[] { MandarinCustomLexicon::parse("你 hao0\n"); },
         "MandarinCustomLexicon: '你' has invalid pinyin token 'hao0' (expected base+tone-digit, e.g. 'zi4')"},
        {[] { MandarinCustomLexicon::parse("你 hǎo3\n"); },
         "MandarinCustomLexicon: '你' has invalid pinyin token 'hǎo3' (expected base+tone-digit, e.g. 'zi4')"},
        {[] { MandarinCustomLexicon::parse("你 xyz3\n"); },
         "MandarinCustomLexicon: '你' token 'xyz3' parsed but MandarinBopomofoMap can't encode it"},
        {[] { MandarinCustomLexicon(MandarinCustomLexicon::TokenTexts{{"", {"ni3"}}}); }, "MandarinCustomLexicon: empty word"},
        {[] { MandarinCustomLexicon(MandarinCustomLexicon::TokenTexts{{"你", {}}}); }, "MandarinCustomLexicon: '你' has no tokens"},
        {[] { MandarinCustomLexicon(MandarinCustomLexicon::TokenTexts{{"你", {"ni3", ""}}}); },
         "MandarinCustomLexicon: '你' has an empty token"},
    };
    for (const auto& [build, message] : cases) EXPECT_EQ(lexiconError(build), message);
}

TEST(MandarinCustomLexicon, VocabularyHoldsSymbolsDigitsRAndPunctuation) {
    const auto& vocab = MandarinCustomLexicon::vocabCharacters();
    for (const std::string c : {"ㄋ", "ㄧ", "中", "十", "ㄭ", "1", "5", "R", ",", "—", " "}) EXPECT_TRUE(vocab.contains(c)) << c;
    // Tone digits stop at 5 and start at 1, and R is case-sensitive.
    for (const std::string c : {"0", "6", "a", "r", "，", "好"}) EXPECT_FALSE(vocab.contains(c)) << c;
}

TEST(MandarinCustomLexicon, LongestMatch) {
    const auto lexicon = MandarinCustomLexicon::parse("中 zhong1\n中国人 zhong1 guo2 ren2\n民 min2\n");
    // Positions and lengths in longestMatch are indices into this character list, not byte
    // offsets.
    const auto characters = ombrisonic::g2ptext::graphemes("中国人民");
    const auto atStart = lexicon.longestMatch(characters, 0);
    ASSERT_TRUE(atStart.has_value());
    // 中 is a key too, but the three-character 中国人 wins at the same position.
    EXPECT_EQ(atStart->length, 3u);
    EXPECT_EQ(atStart->tokens->size(), 3u);
    // One character is left here while the longest key has three, so the search has to stop at the
    // end of the list.
    const auto atLast = lexicon.longestMatch(characters, 3);
    ASSERT_TRUE(atLast.has_value());
    EXPECT_EQ(atLast->length, 1u);
    // 国 occurs inside 中国人, but no key begins with it.
    EXPECT_FALSE(lexicon.longestMatch(characters, 1).has_value());
    // One past the end, and far past it below, count as no match and not as an error.
    EXPECT_FALSE(lexicon.longestMatch(characters, 4).has_value());
    EXPECT_FALSE(lexicon.longestMatch(characters, 99).has_value());
    EXPECT_FALSE(MandarinCustomLexicon::empty().longestMatch(characters, 0).has_value());
    EXPECT_EQ(MandarinCustomLexicon::empty().maxKeyCharCount(), 0);
}

TEST(MandarinCustomLexicon, MergedArgumentWins) {
    const auto base = MandarinCustomLexicon::parse("行 hang2\n你好 ni3 hao3\n");
    const auto over = MandarinCustomLexicon::parse("行 xing2\n");
    const auto merged = base.merged(over);
    EXPECT_EQ(merged.entries().at("行"), (std::vector<Token>{Syllable{"xing", 2, false, false}}));
    // 行 is in both lists and is stored once, so two words remain, not three.
    EXPECT_EQ(merged.entries().size(), 2u);
    // The length comes from 你好 in the base; taking it from the argument alone would give 1 and
    // hide that word from lookup.
    EXPECT_EQ(merged.maxKeyCharCount(), 2);
    EXPECT_EQ(over.merged(MandarinCustomLexicon::empty()).maxKeyCharCount(), 1);
}

TEST(MandarinCustomLexicon, LoadChecksUtf8) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "mandarin_lexicon_load";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // reads it.
    std::ofstream(dir / "ok.txt") << "你好 ni3 hao3\n";
    // The byte 0xFF cannot occur anywhere in valid UTF-8.
    std::ofstream(dir / "bad.txt") << "\xFF ni3\n";
    EXPECT_EQ(MandarinCustomLexicon::load(dir / "ok.txt").maxKeyCharCount(), 2);
    EXPECT_EQ(lexiconError([&] { MandarinCustomLexicon::load(dir / "bad.txt"); }),
              "MandarinCustomLexicon: file is not valid UTF-8 at " + (dir / "bad.txt").string());
    // A missing file is reported by the standard filesystem exception, while bad bytes raise
    // KokoroAneError.
    EXPECT_THROW(MandarinCustomLexicon::load(dir / "missing.txt"), std::filesystem::filesystem_error);
    std::filesystem::remove_all(dir);
}

}  // namespace mandarin_custom_lexicon_tests
