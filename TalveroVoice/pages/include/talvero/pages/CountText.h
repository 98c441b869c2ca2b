#pragma once
// Counts as the locale writes them: its digit grouping ("100,000" in en_US,
// "100.000" in de_DE, "10000" in es_ES, which groups from five digits on)
// and its digits. Pure and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvero::pages {

// `count` in `locale` (an ICU id; empty: the process's default locale).
std::string countText(std::int64_t count, const std::string& locale = {});

// The count and a noun, singular for one: "1 word", "1,234 words".
std::string countOf(std::int64_t count, std::string_view one, std::string_view many, const std::string& locale = {});

}  // namespace talvero::pages
