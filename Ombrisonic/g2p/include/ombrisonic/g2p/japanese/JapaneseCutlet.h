#pragma once
// Japanese text -> the narrow IPA the Japanese voices read: text preparation
// (numbers read in kana, NFKC), tokenisation, readings, merging of adjacent
// words that form a listed word, kana conversion with context rules, spacing.
// Pure functions over constant tables; callable from any thread.

#include "ombrisonic/g2p/japanese/JapaneseTokenizer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ombrisonic::JapaneseCutlet {

using WordSet = std::unordered_set<std::string>;

struct Word {
    std::string surface;
    std::string hira;
    std::int64_t charType = 6;  // 3 symbol, 6 hiragana (read through its reading), 7 katakana
    bool operator==(const Word&) const = default;
};

// --- conversion ---
std::string phonemize(std::string_view text, const JapaneseTokenizer& tokenizer, const WordSet& dictionaryWords);
// (phonemes, space after) per merged word, in order.
std::vector<std::pair<std::string, bool>> tokens(const std::vector<Word>& words, const WordSet& dictionaryWords);
Word mergeWords(const std::vector<Word>& group);
std::string wordPhonemes(const Word& word);
// One kana with its neighbours in the reading (absent at the ends).
std::string kanaPhoneme(std::optional<std::string_view> previous, std::string_view current,
                        std::optional<std::string_view> next);
std::optional<std::string> voicedKana(std::string_view kana);
std::string katakanaToHiragana(std::string_view text);
std::string fixGlottalStopSpacing(std::string_view text);
// The table row of one or two kana, or null.
const std::string* kanaTableValue(std::string_view key);

// --- text preparation and number reading ---
std::string normalizeText(std::string_view text);
std::string prepareText(std::string_view text);
// Numbers with a counter, date or time mark (3本, 5日, 10:30, ¥1,000, 50%) in kana;
// other digits stay for readNumber, thousands separators dropped. Text after NFKC.
std::string readCountedNumbers(std::string_view text);
bool isDecimalDigit(std::string_view character);
std::string readNumber(std::string_view digits);
std::string readDigits(const std::vector<std::string>& digits);
std::string readTwoDigits(const std::vector<std::string>& digits);
std::string readThreeDigits(const std::vector<std::string>& digits);
std::string readFourDigits(const std::vector<std::string>& digits, bool standAlone);
std::string readLargeNumber(const std::vector<std::string>& digits);

}  // namespace ombrisonic::JapaneseCutlet
