/*
 * Covers the text stages of Japanese reading without a dictionary: digits and counters become
 * kana, kana become phonemes, and words are merged and spaced. Each function is called directly
 * with literal input, and Word values are written by hand where a tokenizer would supply them. The
 * expected strings include the spaces that a stage leaves behind, because later stages see them.
 */
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"

#include <gtest/gtest.h>

namespace japanese_cutlet_tests {

using namespace ombrisonic::JapaneseCutlet;

TEST(JapaneseCutlet, ReadNumber) {
    // Digits are read in groups of four: 123456789 splits into 1 おく, 2345 まん and 6789. Leading
    // zeros vanish, but a number of zeros only gives one ゼロ. A thousand is plain せん at the front
    // and いっせん after or before まん. Ten digits are too many for this scheme and are read one by
    // one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "ゼロ"},
        {"00", "ゼロ"},
        {"0000", "ゼロ"},
        {"007", "なな"},
        {"11", "じゅういち"},
        {"20", "にじゅう"},
        {"101", "ひゃくいち"},
        {"110", "ひゃくじゅう"},
        {"300", "さんびゃく"},
        {"1000", "せん"},
        {"1001", "せんいち"},
        {"2000", "にせん"},
        {"8000", "はっせん"},
        {"10000", "いちまん"},
        {"11000", "いちまんいっせん"},
        {"10000000", "いっせんまん"},
        {"100000000", "いちおく"},
        {"100010000", "いちおくいちまん"},
        {"123456789", "いちおくにせんさんびゃくよんじゅうごまんろくせんななひゃくはちじゅうきゅう"},
        {"1234567890", "いちにさんよんごろくななはちきゅうゼロ"},
        {"", ""},
    };
    for (const auto& [digits, reading] : cases) EXPECT_EQ(readNumber(digits), reading) << digits;
    // Takes the digits apart and puts a space between the places: 3 gives さんびゃく, 0 gives nothing,
    // 5 gives ご.
    EXPECT_EQ(readDigits({"3", "0", "5"}), "さんびゃく ご");
}

TEST(JapaneseCutlet, NormalizeText) {
    // In halfwidth kana the voicing mark is a character of its own; the pair becomes one
    // full-width letter.
    EXPECT_EQ(normalizeText("ｶﾞｷﾞｸﾞ"), "ガギグ");
    // The tilde becomes a wave dash between digits, where prepareText reads it as から; next to kana
    // it stays as it is.
    EXPECT_EQ(normalizeText("1～3"), "1〜3");
    EXPECT_EQ(normalizeText("あ～"), "あ～");
    EXPECT_EQ(normalizeText("～あ"), "～あ");
    EXPECT_EQ(normalizeText("ＡＢ１"), "ＡＢ１");
}

TEST(JapaneseCutlet, PrepareText) {
    // A number leaves a space behind it, から does not: "さん " + "から" + "ご ".
    EXPECT_EQ(prepareText("3〜5"), "さん からご ");
    // Full-width digits, which normalizeText leaves alone, are read here as one number.
    EXPECT_EQ(prepareText("１２３"), "ひゃくにじゅうさん ");
    EXPECT_EQ(prepareText("ㇰ"), "ク");
    EXPECT_EQ(prepareText("1,000"), "せん ");  // a thousands separator, not two numbers
    EXPECT_TRUE(isDecimalDigit("７"));
    EXPECT_FALSE(isDecimalDigit("七"));
}

// Numbers are read in Japanese with what they count: dates, times, money, counters.
TEST(JapaneseCutlet, NumbersWithCountersReadInKana) {
    // The counter decides the reading of the number before it, so both are replaced together. 2時間
    // must not be taken as 2時 with 間 left over, 7:00 drops its zero minutes, and the 20 of $5.20
    // is read as cents while the 14 of 3.14 is read digit by digit. No month 13 exists, so only
    // the number is read and 月 stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024年3月5日", "にせんにじゅうよねん さんがつ いつか "},
        {"1990年4月1日", "せんきゅうひゃくきゅうじゅうねん しがつ ついたち "},
        {"9月14日", "くがつ じゅうよっか "},
        {"20日", "はつか "},
        {"3個", "さんこ "},
        {"1個と6個と10個", "いっこ とろっこ とじゅっこ "},
        {"3本", "さんぼん "},
        {"1本", "いっぽん "},
        {"2人", "ふたり "},
        {"4人", "よにん "},
        {"10時30分", "じゅうじ さんじゅっぷん "},
        {"4時5分", "よじ ごふん "},
        {"10:30", "じゅうじさんじゅっぷん "},
        {"7:00", "しちじ "},
        {"9:05:30", "くじごふんさんじゅうびょう "},
        {"2時間", "にじかん "},
        {"¥1,000", "せんえん "},
        {"500円", "ごひゃくえん "},
        {"$5.20", "ごドルにじゅうセント "},
        {"3.14", "さんてんいちよん "},
        {"50%", "ごじゅうパーセント "},
        {"20歳", "はたち "},
        {"13月", "じゅうさん 月"},
    };
    for (const auto& [text, reading] : cases) EXPECT_EQ(prepareText(text), reading) << text;
}

TEST(JapaneseCutlet, Kana) {
    const auto reading = [](const std::string& katakana) {
        // The kanji surface has no phonemes of its own, so what comes back must stem from the
        // reading.
        return wordPhonemes({"漢", katakanaToHiragana(katakana), 6});
    };
    // ん follows the next sound: m before b, ŋ before k, ɲ before ʥ, n before d, and ɴ at the end
    // or before a vowel. ゝ repeats the kana before it and ゞ repeats it voiced, so すゞき reads as
    // すずき; with nothing before it, ゝ is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"トーキョー", "toːkʲoː"}, {"キッテ", "kʲiʔte"},     {"シンブン", "ɕimbɯɴ"}, {"ギンコー", "ɡʲiŋkoː"},
        {"コンニチワ", "koɲɲiʨiβa"}, {"ワ", "βa"},           {"エ", "e"},            {"ティー", "tʲiː"},
        {"ミィ", "mʲi"},             {"トォ", "to"},         {"こゝろ", "kokoɾo"},    {"すゞき", "sɨzɨkʲi"},
        {"ゝあ", "a"},               {"ヴァ", "va"},         {"ゔゅ", "bʲɨ"},         {"ンア", "ɴa"},
        {"カンジ", "kaɲʥi"},         {"ホンダ", "honda"},     {"ッ", "ʔ"},            {"ァ", ""},
        {"漢字", ""},
    };
    for (const auto& [kana, expected] : cases) EXPECT_EQ(reading(kana), expected) << kana;
    EXPECT_EQ(voicedKana("か"), "が");
    EXPECT_EQ(voicedKana("あ"), std::nullopt);
    EXPECT_EQ(katakanaToHiragana("ァヶーヽ・"), "ぁゖーヽ・");
    EXPECT_EQ(wordPhonemes({"「。", "", 3}), "“.");
    EXPECT_EQ(wordPhonemes({"Apple", "", 9}), "Apple");
    // With 2 in the third field the word gives nothing, though it has a reading.
    EXPECT_EQ(wordPhonemes({"猫", "ねこ", 2}), "");
}

TEST(JapaneseCutlet, TokensMergeAndSpace) {
    const std::vector<Word> words = {{"新聞", "しんぶん", 6}, {"銀行", "ぎんこう", 6}, {"「", "「", 6},
                                     {"あっ", "あっ", 6},     {"」", "」", 6},         {"。", "。", 6}};
    // The listed compound joins the first two of six words, leaving five tokens. They are joined
    // before phonemes are made, so the ん of しんぶん meets ぎ and becomes ŋ.
    const auto merged = tokens(words, {"新聞銀行"});
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0], (std::pair<std::string, bool>{"ɕimbɯŋɡʲiŋkoɯ", true}));
    // The flag tells whether a space follows: none after an opening quote, nor before a closing
    // quote or full stop.
    EXPECT_EQ(merged[1], (std::pair<std::string, bool>{"“", false}));
    EXPECT_EQ(merged[2], (std::pair<std::string, bool>{"aʔ", false}));
    EXPECT_EQ(merged[3], (std::pair<std::string, bool>{"”", false}));
    EXPECT_EQ(merged[4], (std::pair<std::string, bool>{".", true}));
    EXPECT_EQ(tokens(words, {}).size(), 6u);
}

TEST(JapaneseCutlet, GlottalStopSpacing) {
    // A space on either side of ʔ goes when a letter lies beyond it; beside punctuation or at the
    // start of the text it stays.
    EXPECT_EQ(fixGlottalStopSpacing("kʲiʔ te"), "kʲiʔte");
    EXPECT_EQ(fixGlottalStopSpacing("a ʔta"), "aʔta");
    EXPECT_EQ(fixGlottalStopSpacing("! ʔa"), "! ʔa");
    EXPECT_EQ(fixGlottalStopSpacing("aʔ “b"), "aʔ “b");
    EXPECT_EQ(fixGlottalStopSpacing(" ʔ"), " ʔ");
}

}  // namespace japanese_cutlet_tests
