#pragma once
// Chinese telephone class: a number said run by run, digit by digit, runs
// separated by ", " ("010-8888-6666"). Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::zh::telephone {

std::optional<std::string> parse(std::string_view span);

// The digit runs of a telephone text: a space, "(", ")", "-" or "." closes a
// run; other characters ("+" too) are skipped without closing it.
std::vector<std::string> digit_groups(std::string_view text);

// A mobile number of eleven digits without separators ("13812345678": 1,
// then 3 to 9, then nine digits), said in the groups a reader makes, three,
// four and four digits ("yi san ba, yi er san si, wu liu qi ba").
std::optional<std::string> parse_mobile(std::string_view span);

// The words that announce a telephone number (电话, 手机, 拨打...), lower
// case where they have a case.
extern const std::span<const std::string_view> PHONE_WORDS;

// Such a word, a full-width or ASCII colon glued to it or not, then a number:
// a mobile number in its groups, any other run of five to twelve digits said
// digit by digit ("电话 88886666"), or digit groups with separators. The word
// stays as written.
std::optional<std::string> parse_after_word(std::string_view span);
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::zh::telephone
