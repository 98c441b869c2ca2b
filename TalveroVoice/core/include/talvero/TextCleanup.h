#pragma once
// The cleanup pipeline every delivered transcript passes through, and its
// rules. Text is UTF-8 (malformed bytes become U+FFFD); "characters" are
// grapheme clusters. Every function is pure, thread-safe and never throws:
// a rule that fails (its pattern reaches the matcher's time limit on a huge or
// hostile text, or memory runs out) returns its input unchanged.

#include "talvero/CleanupMode.h"
#include "talvero/CustomCleanupRules.h"
#include "talvero/VocabularyRule.h"

#include <span>
#include <string>
#include <string_view>

namespace talvero {

// Trim; verbatim then applies the vocabulary only; the other modes run, in
// this order, remove fillers, collapse repeated words, collapse white space,
// capitalize sentences, ensure final punctuation (custom only), add paragraphs
// (advanced, custom) as the mode and `rules` say, then the vocabulary. Last,
// number words become digits when `numbersAsDigits`. Empty after trimming: "".
std::string cleanTranscript(std::string_view text, CleanupMode mode, const CustomCleanupRules& rules,
                            std::span<const VocabularyRule> vocabulary, bool numbersAsDigits);

// Each enabled rule with a non-blank term, in order, replaces every whole-word,
// case-insensitive occurrence of the trimmed term by the trimmed replacement
// (inserted literally), or by the term itself when the replacement is blank.
std::string applyVocabulary(std::string_view text, std::span<const VocabularyRule> vocabulary);

// Drops the phrases "you know", "i mean", "sort of", "kind of" (with one comma
// and the white space after them) and every space-separated word that is an
// English or German filler once trimmed of punctuation ("Um," "uh-huh" "ähm").
std::string removeFillers(std::string_view text);
// A word repeated with only white space between the copies stays once, in the
// casing of its first copy.
std::string collapseRepeatedWords(std::string_view text);
// Runs of spaces and tabs become one space, spaces around line breaks go, at
// most one blank line, then trim.
std::string collapseWhitespace(std::string_view text);
// Upper-cases the first letter of the text and the first letter after every
// ".", "!", "?" or line break (digits and quotes do not use that up).
std::string capitalizeSentences(std::string_view text);
// Appends "." unless the text is empty or ends with ".", "!", "?" or "…".
std::string ensureTerminalPunctuation(std::string_view text);
// More than three sentences: groups of three, each group after the first on a
// new line; three or fewer: the text unchanged.
std::string addParagraphs(std::string_view text);

}  // namespace talvero
