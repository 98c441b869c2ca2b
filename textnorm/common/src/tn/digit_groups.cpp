/*
 * Judges whether text has the shape of a grouped number, without computing its value.
 * is_grouped_number cuts the text at its spaces and tests the pieces with is_separated_digits,
 * more strictly after the first piece. marks_only_group_digits is a separate test that tells a
 * thousands mark from a decimal one by the digits after it.
 */
#include "textnorm/tn/digit_groups.h"

#include <array>
#include <vector>

namespace textnorm::tn {

namespace {

bool is_group_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_separator(char c) {
    return c == ',' || c == '.';
}

// Space, no-break space and narrow no-break space, as UTF-8.
constexpr std::array<std::string_view, 3> GROUP_SEPARATORS{" ", "\u00A0", "\u202F"};

// Length of the group separator at the start of text, or 0.
std::size_t group_separator_at(std::string_view text) {
    // No separator is a prefix of another, so their order does not matter.
    for (const std::string_view sep : GROUP_SEPARATORS) {
        if (text.starts_with(sep)) return sep.size();
    }
    return 0;
}

// Three digits, alone or followed by a mark and more digits: "234" and "234.50" pass, "23", "2345"
// and ",234" do not.
bool later_group_ok(std::string_view group) {
    if (!is_separated_digits(group) || group.size() < 3) return false;
    if (!is_group_digit(group[0]) || !is_group_digit(group[1]) || !is_group_digit(group[2])) return false;
    return group.size() == 3 || is_separator(group[3]);
}

}  // namespace

// One leading mark is allowed, so ".5" passes; "5." and "1,,2" fail.
bool is_separated_digits(std::string_view text) {
    if (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
    if (text.empty() || !is_group_digit(text.front()) || !is_group_digit(text.back())) return false;
    bool previous_separator = false;
    for (const char c : text) {
        if (is_separator(c)) {
            if (previous_separator) return false;
            previous_separator = true;
        } else if (is_group_digit(c)) {
            previous_separator = false;
        } else {
            return false;
        }
    }
    return true;
}

bool is_grouped_number(std::string_view text) {
    // Cut at every group separator; separators side by side or at an end
    // leave empty groups, which no test accepts.
    std::vector<std::string_view> groups;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t sep = group_separator_at(text.substr(i));
        if (sep == 0) {
            ++i;
            continue;
        }
        groups.push_back(text.substr(start, i - start));
        i += sep;
        start = i;
    }
    // Without spaces the length is free, as it is for the first group below: "1234 567" passes, "1
    // 23" does not.
    if (groups.empty()) return is_separated_digits(text);
    groups.push_back(text.substr(start));
    if (!is_separated_digits(groups.front())) return false;
    for (std::size_t g = 1; g < groups.size(); ++g) {
        if (!later_group_ok(groups[g])) return false;
    }
    return true;
}

// A comma is checked only when a dot is present too: "1,5" passes, "1.5" fails, and "1,23.456"
// fails at its comma, which has two digits after it.
bool marks_only_group_digits(std::string_view text) {
    const bool both = text.find(',') != std::string_view::npos && text.find('.') != std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '.' && !(both && text[i] == ',')) continue;
        std::size_t digits = 0;
        while (i + 1 + digits < text.size() && text[i + 1 + digits] >= '0' && text[i + 1 + digits] <= '9') ++digits;
        if (digits != 3) return false;
    }
    return true;
}

}  // namespace textnorm::tn
