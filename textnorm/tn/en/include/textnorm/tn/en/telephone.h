#pragma once
// English telephone class of the rule-based normalizer: letter-word numbers
// ("1-800-FLOWERS") and digit groups said digit by digit. Pure, thread-safe.

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en::telephone {

std::optional<std::string> parse(std::string_view span);

// "zero" to "nine" for each ASCII digit, other characters skipped.
std::vector<std::string_view> digit_words(std::string_view text);

// The words that announce a telephone number ("phone", "call") and those that may
// stand between it and the number ("is", "at").
extern const tn::AnnouncingWords PHONE_WORDS;

// Emergency and short service numbers ("911", "999", "112"): after such a
// word they are dialled, so said digit by digit, never as a count.
extern const std::span<const std::string_view> SERVICE_NUMBERS;

// Such a word, up to three linking words, then the number in its groups, also
// where spaces or full stops group it as thousands would, or a service
// number; the words stay as written.
std::optional<std::string> parse_after_word(std::string_view span);
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// The sentence chain's class: a number after such a word, else `parse`.
std::optional<std::string> parse_in_sentence(std::string_view span);

}  // namespace textnorm::tn::en::telephone
