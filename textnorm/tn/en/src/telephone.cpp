#include "textnorm/tn/en/telephone.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/telephone_groups.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::telephone {

namespace {

bool all_letters(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// "1-800-FLOWERS": at least three "-" parts, each all digits or all letters,
// both kinds present, no small letter, four digits and three letters at least.
// Nothing sends the text on to the
// digit-group rule.
std::optional<std::string> letter_word_number(std::string_view text) {
    if (text.find('-') == std::string_view::npos) return std::nullopt;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') return std::nullopt;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '-') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 3) return std::nullopt;
    bool any_digits = false;
    bool any_letters = false;
    for (const std::string_view part : parts) {
        if (all_ascii_digits(part)) {
            any_digits = true;
        } else if (all_letters(part)) {
            any_letters = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any_digits || !any_letters) return std::nullopt;
    // A number to dial has digits and a word to spell it: "B-8-7" is a serial.
    std::size_t digit_count = 0;
    std::size_t letter_count = 0;
    for (const std::string_view part : parts) (all_ascii_digits(part) ? digit_count : letter_count) += part.size();
    if (digit_count < 4 || letter_count < 3) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (all_ascii_digits(parts[i])) {
            const std::optional<std::int64_t> value = parse_i64(parts[i]);
            if (!value) return std::nullopt;
            out += number_to_words(*value);
            if (!last) out += ", ";
        } else {
            out += parts[i];
            if (!last) out += ' ';
        }
    }
    return out;
}

}  // namespace

std::vector<std::string_view> digit_words(std::string_view text) {
    return en::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;
    if (auto lettered = letter_word_number(t)) return lettered;
    // "10.0.19045" is a build, not a number to dial, unless a phone word announced it.
    if (decimal::is_long_version(t)) return std::nullopt;
    return tn::telephone::speak_digit_groups(t, digit_words, "plus ");
}

namespace {

// Lower case; a capital first letter and a full stop, colon or comma after it are read too.
constexpr std::array<std::string_view, 11> kAnnouncing{
    "phone", "telephone", "tel", "call", "mobile", "cell", "fax", "dial", "whatsapp", "hotline", "phones",
};
constexpr std::array<std::string_view, 17> kLinking{
    "is", "at", "me", "us", "number", "on", "my", "our", "the", "their", "his", "her", "line", "directly",
    "now", "toll-free", "free",
};

constexpr std::array<std::string_view, 14> kServiceNumbers{
    "911", "999", "112", "111", "101", "000", "211", "311", "411", "511", "611", "711", "811", "988",
};

}  // namespace

const tn::AnnouncingWords PHONE_WORDS = tn::announcing_words(kAnnouncing, kLinking);

const std::span<const std::string_view> SERVICE_NUMBERS = kServiceNumbers;

std::optional<std::string> parse_after_word(std::string_view span) {
    const auto split = tn::split_announced(span, PHONE_WORDS);
    if (!split) return std::nullopt;
    // A date after the word stays a date: "The call on 2024-05-12 went well".
    if (date::parse(split->number)) return std::nullopt;
    if (std::ranges::find(kServiceNumbers, split->number) != kServiceNumbers.end()) {
        std::string out(split->lead);
        for (const std::string_view digit : digit_words(split->number)) {
            if (out.back() != ' ') out += ' ';
            out += digit;
        }
        return out;
    }
    return tn::telephone::parse_announced(span, PHONE_WORDS, digit_words, "plus ");
}

std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tn::announced_reach(tokens, start, last, PHONE_WORDS, tn::digit_groups);
}

std::optional<std::string> parse_in_sentence(std::string_view span) {
    if (auto spoken = parse_after_word(span)) return spoken;
    return parse(span);
}

}  // namespace textnorm::tn::en::telephone
