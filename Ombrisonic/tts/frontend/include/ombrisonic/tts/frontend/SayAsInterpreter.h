#pragma once
// Reads a short written item as English words by an SSML say-as kind
// (characters, cardinal, ordinal, year, digits, date, time, telephone,
// fraction). Never fails: what it cannot read comes back unchanged. Stateless; thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::SayAsInterpreter {

// interpretAs is compared lower-cased and trimmed; the content is read trimmed.
// Cardinal words follow the English spell-out rules ("forty-two", "one hundred five").
std::string interpret(std::string_view content, std::string_view interpretAs,
                      const std::optional<std::string>& format = std::nullopt);

}  // namespace ombrisonic::SayAsInterpreter
