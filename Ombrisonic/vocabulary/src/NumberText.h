#pragma once
// Numbers from text: the whole text must parse, "." is the decimal point
// whatever the locale, and there is no leading "+" (callers strip it).

#include <charconv>
#include <optional>
#include <string_view>

namespace ombrisonic::vocabtext {

template <typename T>
std::optional<T> parseWholeNumber(std::string_view text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace ombrisonic::vocabtext
