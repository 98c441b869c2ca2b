#pragma once
// Spelling of roman-numeral list markers ("(iv)", "II.", "x)") as English
// number words, the pre-pass of rule-based and grammar normalization. Pure,
// thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

// English words of a non-negative integer ("twenty one", "one hundred five").
std::string number_to_words(std::uint64_t value);

namespace roman {

// Value of a run of I, V and X in one case written the canonical way, or nothing.
std::optional<std::uint64_t> value_of(std::string_view run);

// The text with every list marker's letters replaced by its number words;
// everything else copied unchanged.
std::string spell_enumerators(std::string_view text);

}  // namespace roman
}  // namespace textnorm::tn::en
