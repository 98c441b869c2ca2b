/*
 * Reads a street address from left to right and speaks it: a house number, an optional direction,
 * up to four name words and a street suffix, then a free tail after a comma. Everything up to the
 * suffix is checked strictly, and one misfit refuses the whole span. "1200 N Main St, Austin, TX"
 * opens with "twelve hundred", goes on with "North Main Street" and ends in ", Austin, Texas".
 */
#include "textnorm/tn/en/address_class.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/address.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/house_number.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/integer_text.h"

#include <vector>

namespace textnorm::tn::en::address {

namespace {

constexpr std::size_t kMaxNameWords = 4;

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Accepts an ASCII capital followed by ASCII letters or digits, so "Main" passes, while "main",
// "O'Brien" and accented names refuse the address.
bool is_name_word(std::string_view token) {
    if (token.empty() || token[0] < 'A' || token[0] > 'Z') return false;
    for (const char c : token) {
        if (!is_ascii_alnum(c)) return false;
    }
    return true;
}

std::string spaced_commas(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (const char c : s) {
        if (c == ',') {
            out += " , ";
        } else {
            out += c;
        }
    }
    return out;
}

// A comma attaches to the word before it; every other word takes one space.
std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && words[i] != ",") out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    // A span that ends in punctuation is refused, so "12 Main St." gives nothing.
    if (s.empty() || !is_ascii_alnum(s.back())) return std::nullopt;
    const std::string spaced = spaced_commas(s);
    const auto tokens = text::split_white_space(spaced);
    if (tokens.size() < 2) return std::nullopt;

    if (!all_ascii_digits(tokens[0])) return std::nullopt;
    const auto house = parse_u32(tokens[0]);
    if (!house) return std::nullopt;
    std::vector<std::string> words;
    words.push_back(house_number_words(date::verbalize_year(*house)));

    std::size_t i = 1;
    // A direction is looked up in this one place; a later "N" counts as a name word.
    if (const auto direction = lookup_directional(tokens[1])) {
        words.emplace_back(*direction);
        i = 2;
    }

    std::size_t names = 0;
    bool complete = false;
    for (; i < tokens.size() && !complete; ++i) {
        const std::string_view token = tokens[i];
        if (token == ",") return std::nullopt;
        if (const auto suffix = lookup_suffix(token)) {
            words.emplace_back(*suffix);
            complete = true;
            // The suffix must end the span or stand before a comma. "12 St James St" is refused,
            // because its first "St" already closes the street part.
            if (i + 1 < tokens.size() && tokens[i + 1] != ",") return std::nullopt;
            continue;
        }
        if (names == kMaxNameWords) return std::nullopt;
        ++names;
        if (auto said = ordinal::parse(token)) {
            words.push_back(std::move(*said));
        } else if (is_name_word(token)) {
            words.emplace_back(token);
        } else {
            return std::nullopt;
        }
    }
    if (!complete) return std::nullopt;

    // The loop above has stepped past the suffix, so i is at the comma or at the end. Tail words
    // that are neither a state nor five digits pass through unchanged.
    for (; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (const auto state = lookup_state(token)) {
            words.emplace_back(*state);
        } else if (token.size() == 5 && all_ascii_digits(token)) {
            words.push_back(spell_digits(token));
        } else {
            words.emplace_back(token);
        }
    }
    return join(words);
}

}  // namespace textnorm::tn::en::address
