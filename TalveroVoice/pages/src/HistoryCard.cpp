/*
 * Pairs retention periods in days with their menu titles and looks titles up.
 */
#include "talvero/pages/HistoryCard.h"

namespace talvero::pages {

const std::vector<std::pair<std::string_view, int>>& retentionItems() {
    static const std::vector<std::pair<std::string_view, int>> items{
        {"Forever", 0}, {"30 days", 30}, {"90 days", 90}, {"1 year", 365}};
    return items;
}

std::string retentionText(int retentionDays) {
    for (const auto& [title, days] : retentionItems()) {
        if (days == retentionDays) return std::string(title);
    }
    // A value outside the menu still gets a text: 45 gives "45 days", while 365 gives "1 year".
    return std::to_string(retentionDays) + " days";
}

}  // namespace talvero::pages
