#pragma once
// English text prepared for the LuxTTS lexicon: punctuation folded to plain
// forms, a fixed list of abbreviations expanded, numbers, money, fractions,
// decimals, percentages, ordinals, years, decades, clock times and web and
// e-mail addresses written as words. Pure functions
// over tables built once; thread-safe; nothing fails.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace ombrisonic::LuxTtsEnglishNormalizer {

// The 15 folds in order (full-width marks, curly quotes, ellipses).
std::string foldPunctuation(std::string_view text);
// The 20 abbreviations, each between word boundaries, any case.
std::string expandAbbreviations(std::string_view text);
// Web and e-mail addresses, clock times and decades, then the eight number
// passes in order; words are written between spaces.
std::string normalize(std::string_view text);

// Cardinal words ("one million, two hundred thirty-four thousand, ...").
std::string numberWords(std::int64_t n);
// numberWords between spaces, with year readings from 1001 to 2999.
std::string spokenNumber(std::int64_t n);
// " one half ", " three quarters ", " two third " (the ordinal stays singular).
std::string fractionWords(std::int64_t numerator, std::int64_t denominator);
// The last word made ordinal ("twenty-one" -> "twenty-first").
std::string ordinalWords(std::string_view cardinalWords);
// "21st" -> "twenty-first"; a number beyond int64 comes back unchanged.
std::string ordinalFromDigits(std::string_view match);
// "1.50" -> " 1 dollar, 50 cents " (digits stay digits for the number pass).
std::string dollarWords(std::string_view amount);

// Sets of single characters (grapheme clusters) the converter reads.
const std::set<std::string>& punctuation();
const std::set<std::string>& vowels();
const std::set<std::string>& stressMarks();
const std::set<std::string>& voicelessConsonants();
const std::set<std::string>& sibilants();
// One member per character of the text.
std::set<std::string> characterSet(std::string_view text);

}  // namespace ombrisonic::LuxTtsEnglishNormalizer
