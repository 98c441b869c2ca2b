#pragma once
// Chinese telephone class: a number said run by run, digit by digit, runs
// separated by ", " ("010-8888-6666"). Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::zh::telephone {

std::optional<std::string> parse(std::string_view span);

// The digit runs of a telephone text: a space, "(", ")", "-" or "." closes a
// run; other characters ("+" too) are skipped without closing it.
std::vector<std::string> digit_groups(std::string_view text);

}  // namespace textnorm::tn::zh::telephone
