#pragma once
// English street addresses of the rule-based normalizer: "123 N Main St,
// Springfield, IL 62704". The word tables are in textnorm/tn/en/address.h.
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::address {

// The span trimmed and spoken, or nothing: a house number, an optional
// compass word, up to four name words and a street-type abbreviation, then
// anything after a comma (state codes and five-digit ZIP codes expanded).
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::address
