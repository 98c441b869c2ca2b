/*
 * Reads a telephone number group by group, with a comma between groups. The span is checked
 * character by character, cut at its separators, and each group is turned into digit words. Both
 * public readers share speak_groups and differ only over numbers that look like grouped thousands:
 * the plain one refuses them, the announced one reads them. parse_announced takes the second way,
 * since the announcing words already tell what the number is.
 */
#include "textnorm/tn/telephone_groups.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_words.h"

namespace textnorm::tn::telephone {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.';
}

bool is_phone_digit(char c) {
    return c >= '0' && c <= '9';
}

// The text of a separator that groups thousands at `at`, or empty.
std::string_view thousands_separator_at(std::string_view text, std::size_t at) {
    // Separators are compared as strings because the two no-break spaces take several bytes in
    // UTF-8.
    for (const std::string_view separator : {std::string_view(" "), std::string_view("\u00A0"),
                                              std::string_view("\u202F"), std::string_view(".")}) {
        if (text.substr(at).starts_with(separator)) return separator;
    }
    return {};
}

std::optional<std::string> speak_groups(std::string_view span, DigitWords digit_words, std::string_view plus_prefix,
                                        bool thousands_too);

}  // namespace

bool is_thousands_grouped(std::string_view text) {
    std::size_t lead = 0;
    while (lead < text.size() && is_phone_digit(text[lead])) ++lead;
    // One to three digits must lead, without a zero in front: "1.234.567" can be a grouped
    // integer, "030 123 456" cannot.
    if (lead == 0 || lead > 3 || text.front() == '0' || lead == text.size()) return false;
    const std::string_view separator = thousands_separator_at(text, lead);
    if (separator.empty()) return false;
    std::size_t at = lead;
    while (at < text.size()) {
        // The separator found first must recur, so "1.234 567" does not count as grouped
        // thousands.
        if (!text.substr(at).starts_with(separator)) return false;
        at += separator.size();
        std::size_t digits = 0;
        while (at + digits < text.size() && is_phone_digit(text[at + digits])) ++digits;
        if (digits != 3) return false;
        at += digits;
    }
    return true;
}

// Separators in a row make no empty group: "(030) 12-34" gives "030", "12" and "34".
std::vector<std::string> split_digit_groups(std::string_view text) {
    std::vector<std::string> groups;
    std::string current;
    for (const char c : text) {
        if (is_phone_digit(c)) {
            current += c;
        } else if (is_separator(c) && !current.empty()) {
            groups.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // group.
            current.clear();
        }
    }
    if (!current.empty()) groups.push_back(std::move(current));
    return groups;
}

std::optional<std::string> speak_digit_groups(std::string_view span, DigitWords digit_words,
                                              std::string_view plus_prefix) {
    return speak_groups(span, digit_words, plus_prefix, false);
}

std::optional<std::string> speak_announced_digit_groups(std::string_view span, DigitWords digit_words,
                                                        std::string_view plus_prefix) {
    return speak_groups(span, digit_words, plus_prefix, true);
}

namespace {

std::optional<std::string> speak_groups(std::string_view span, DigitWords digit_words, std::string_view plus_prefix,
                                        bool thousands_too) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    // A number starts with a digit, "+" or "("; a full stop or dash before it
    // belongs to the text around it ("tel. 030 ...") and must not vanish.
    if (!is_phone_digit(text.front()) && text.front() != '+' && text.front() != '(') return std::nullopt;

    std::size_t digits = 0;
    bool has_separator = false;
    for (const char c : text) {
        if (is_phone_digit(c)) {
            ++digits;
        } else if (is_separator(c)) {
            has_separator = true;
        } else if (c != '+') {
            // One character outside the accepted set refuses the whole span, so nothing in it is
            // dropped unsaid. The bytes of no-break spaces are refused here too.
            return std::nullopt;
        }
    }
    // "030 1234" just passes with seven digits; "0301234" has as many but no separator and is
    // refused.
    if (digits < 7 || !is_phone_digit(text.back()) || !has_separator) return std::nullopt;
    // "1 234 567" meets every test above, yet reads as an integer, so only an announced number may
    // have this form.
    if (!thousands_too && is_thousands_grouped(text)) return std::nullopt;

    // The plus is replaced by plus_prefix before the first group. The trim lets a space follow the
    // plus.
    const bool country_code = text.front() == '+';
    const std::string_view body = country_code ? text::trim(text.substr(1)) : text;
    const std::vector<std::string> groups = split_digit_groups(body);
    if (groups.empty()) return std::nullopt;

    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) out += ", ";
        // No space is added after the prefix, so it must bring its own. "+49 30 1234567" becomes
        // the prefix with the words for 49, then those for 30 and 1234567, each after a comma.
        if (i == 0 && country_code) out += plus_prefix;
        out += join_words(digit_words(groups[i]));
    }
    return out;
}

}  // namespace

std::optional<std::string> parse_announced(std::string_view span, const AnnouncingWords& words,
                                           DigitWords digit_words, std::string_view plus_prefix) {
    const auto split = split_announced(span, words);
    if (!split) return std::nullopt;
    const auto groups = speak_announced_digit_groups(split->number, digit_words, plus_prefix);
    if (!groups) return std::nullopt;
    // The lead is joined as it stands, with no space put between it and the first group.
    return std::string(split->lead) + *groups;
}

}  // namespace textnorm::tn::telephone
