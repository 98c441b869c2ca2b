#pragma once
// Telephone numbers dialled abroad, which the voices' number readers would
// take for counts, decimals or a range: "+", a country code of one to three
// digits, then groups of digits apart by one kind of separator (a space, "-"
// or "."), eight to fifteen digits in all ("+49 30 12345678", "+33 6 12 34 56
// 78", "+44-20-7946-0018"). Pure; thread-safe.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::TelephonesAbroad {

// Every such number in `text` replaced by `said(groups)`, the country code
// the first group; other text as it is.
std::string speak(std::string_view text, const std::function<std::string(const std::vector<std::string>& groups)>& said);

}  // namespace ombrisonic::TelephonesAbroad
