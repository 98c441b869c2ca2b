#pragma once
// The word stage of the Tresko synthesis-text normalizer: walks a normalized
// text (words separated by single spaces) and lets a fixed chain of rules
// rewrite each word or run of words. Numbers stay in digits; large ones get
// scale words, digit strings read one by one are spelled, money, ranges, phone
// numbers, e-mail and web addresses, abbreviations and drawn-out words are
// spelled out. Stateless; thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ombrisonic::TreskoTextRewriter {

// Input: Unicode scalars, no leading or trailing whitespace, single spaces.
std::string rewrite(std::u32string_view scalars);

// The single-word rules, each giving the replacement or none.
std::optional<std::string> rewriteNumber(std::u32string_view word);
std::optional<std::string> rewriteMoney(std::u32string_view word);
std::optional<std::string> rewriteDigitGroups(std::u32string_view word);
std::optional<std::string> rewriteEmail(std::u32string_view word);
std::optional<std::string> rewriteWebAddress(std::u32string_view word);
std::optional<std::string> expandAbbreviation(std::u32string_view word);
std::optional<std::string> collapseElongation(std::u32string_view word);
// Never declines: a word no rule takes comes back unchanged.
std::string rewriteFallback(std::u32string_view word);

// Digits with scale words ("1 million 234 thousand 567") and the sentence
// punctuation that followed; none for what is no plain number below 10^12.
std::optional<std::pair<std::string, std::u32string>> formatNumber(std::u32string_view scalars);

}  // namespace ombrisonic::TreskoTextRewriter
