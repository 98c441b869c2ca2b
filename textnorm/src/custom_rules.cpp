/*
 * Keeps one process-wide list of user rules that map a spoken phrase to its written form. Changes
 * take the list's lock exclusively, while lookups and counts share it, so readers can run side by
 * side. Patterns are stored in lower case and compared with the lower-cased span.
 */
#include "textnorm/custom_rules.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace textnorm::custom_rules {

namespace {

struct RuleList {
    std::shared_mutex lock;
    // Insertion order; no two patterns byte-equal.
    std::vector<std::pair<std::string, std::string>> rules;
};

RuleList& custom_rules() {
    static RuleList list;
    return list;
}

}  // namespace

void add_rule(std::string_view spoken, std::string_view written) {
    std::string pattern = text::to_lower(spoken);
    std::string replacement(written);
    RuleList& list = custom_rules();
    std::unique_lock guard(list.lock);
    for (auto& rule : list.rules) {
        // A known pattern gets its new text in place, which keeps its position and the list free
        // of duplicates.
        if (rule.first == pattern) {
            rule.second = std::move(replacement);
            return;
        }
    }
    list.rules.emplace_back(std::move(pattern), std::move(replacement));
}

bool remove_rule(std::string_view spoken) {
    const std::string key = text::to_lower(spoken);
    RuleList& list = custom_rules();
    std::unique_lock guard(list.lock);
    const auto before = list.rules.size();
    // The key is lower-cased as in add_rule, so removal ignores the case of the spoken form.
    std::erase_if(list.rules, [&](const auto& rule) { return rule.first == key; });
    return list.rules.size() < before;
}

void clear_rules() {
    RuleList& list = custom_rules();
    std::unique_lock guard(list.lock);
    list.rules.clear();
}

std::size_t rule_count() {
    RuleList& list = custom_rules();
    std::shared_lock guard(list.lock);
    return list.rules.size();
}

// Length in bytes of the lower-cased pattern, or 0 when there are no rules.
std::size_t longest_pattern() {
    RuleList& list = custom_rules();
    std::shared_lock guard(list.lock);
    std::size_t longest = 0;
    for (const auto& rule : list.rules) longest = std::max(longest, rule.first.size());
    return longest;
}

// The whole trimmed span must equal a pattern; a part is not enough. The result is copied while
// the lock is still held.
std::optional<std::string> parse(const SpanText& span) {
    RuleList& list = custom_rules();
    std::shared_lock guard(list.lock);
    if (list.rules.empty()) return std::nullopt;
    const std::string_view key = text::trim(span.lower());
    for (const auto& rule : list.rules) {
        if (rule.first == key) return rule.second;
    }
    return std::nullopt;
}

}  // namespace textnorm::custom_rules
