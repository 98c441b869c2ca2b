#pragma once
// The "History & privacy" card's retention menu. Pure functions.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero::pages {

// ("Forever", 0), ("30 days", 30), ("90 days", 90), ("1 year", 365).
const std::vector<std::pair<std::string_view, int>>& retentionItems();

// The item's title for its value; any other value as "<n> days" ("7 days").
std::string retentionText(int retentionDays);

}  // namespace talvero::pages
