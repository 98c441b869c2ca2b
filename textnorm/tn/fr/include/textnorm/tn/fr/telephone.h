#pragma once
// French telephone class: digit groups split by spaces, brackets, "-" or ".",
// optionally after "+", read digit by digit group by group. The number starts
// with a digit, "+" or "(" and ends with a digit. Pure, thread-safe.

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/tn_class.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::fr::telephone {

std::optional<std::string> parse(std::string_view span);

// The French digit word of every ASCII digit of the text, in order.
std::vector<std::string_view> digit_words(std::string_view text);

// Runs of ASCII digits, closed by a space, "(", ")", "-" or "."; other
// characters (such as "+") are skipped without closing a run.
std::vector<std::string> digit_groups(std::string_view text);

// The words that announce a telephone number ("téléphone", "portable") and those that may
// stand between it and the number ("est", "le").
extern const tn::AnnouncingWords PHONE_WORDS;

// Such a word, up to three linking words, then the number in its groups, also
// where spaces or full stops group it as thousands would; the words stay as
// written.
std::optional<std::string> parse_after_word(std::string_view span);
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::fr::telephone
