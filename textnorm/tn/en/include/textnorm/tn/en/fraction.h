#pragma once
// English common and mixed fractions of the rule-based normalizer: "3/4",
// "2 1/2", "1/4th", and the vulgar fraction characters: "½" is "one half",
// "⅔" "two thirds", "1½" and "1 ½" "one and a half". Pure, thread-safe.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en::fraction {

// The span trimmed and spoken, or nothing.
std::optional<std::string> parse(std::string_view span);

// The vulgar fraction characters the class reads ("¼", "½", "⅔", ...).
extern const std::span<const std::string_view> VULGAR_FRACTIONS;

// One fraction "n/d"; `mixed` when it follows a whole number (1/2 is then
// "a half").
std::optional<std::string> simple_fraction(std::string_view text, bool mixed);

}  // namespace textnorm::tn::en::fraction
