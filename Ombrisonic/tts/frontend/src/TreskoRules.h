#pragma once
// What the Tresko rewriter's rule files share.

#include "ombrisonic/tts/frontend/TreskoTextRewriter.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic::TreskoTextRewriter {

inline bool isTreskoDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool isTreskoAsciiLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
bool isAlphabeticScalar(char32_t c);
bool isAllAscii(std::u32string_view s);

// ! ? . : , ; and U+2026.
bool isSentencePunctuation(char32_t c);
bool isAllSentencePunctuation(std::u32string_view s);
// (core, trailing): trailing is the longest run of sentence punctuation at the end.
std::pair<std::u32string_view, std::u32string_view> splitTrailingPunctuation(std::u32string_view word);

// "-" dropped, digits as words, everything else as itself, joined by spaces.
std::string spellCharacters(std::u32string_view s);

// "1990s", "'80s" and "10:30" said in words: the model reads neither.
std::optional<std::string> rewriteDecade(std::u32string_view word);
std::optional<std::string> rewriteClockTime(std::u32string_view word);

// The single-word chain without its last rule; none when every rule declines.
std::optional<std::string> innerChain(std::u32string_view word);

std::string utf8(std::u32string_view s);

// Multi-word rules: (replacement, words consumed).
std::optional<std::pair<std::string, std::size_t>> rewritePhoneGroups(const std::vector<std::u32string_view>& words,
                                                                      std::size_t i);
std::optional<std::string> rewriteEndingIn(const std::optional<std::string>& previous,
                                           const std::vector<std::u32string_view>& words, std::size_t i);
// "30s" the words around make seconds ("rest 30s", "30s ago"): "30 seconds".
std::optional<std::string> rewriteSecondsInContext(const std::vector<std::u32string_view>& words, std::size_t i);
// The two words "$5" "million," as one amount.
std::optional<std::string> rewriteTwoWordMoney(std::u32string_view first, std::u32string_view second);

}  // namespace ombrisonic::TreskoTextRewriter
