/*
 * Reads a number with an ordinal ending, such as "2eme", as an unaccented French ordinal. parse
 * strips the ending, checks the digits, answers 1 and some forms of 2 itself, and passes the
 * cardinal words of the rest to make_ordinal.
 */
#include "textnorm/tn/fr/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::fr::ordinal {

namespace {

struct Suffix {
    std::string_view text;
    bool feminine;
};

// Tried in this order; the first that ends the text wins.
constexpr std::array<Suffix, 8> kSuffixes{{
    {"ere", true},
    {"re", true},
    {"ieme", false},
    {"eme", false},
    {"er", false},
    {"nd", false},
    {"nde", true},
    {"e", false},
}};

// Only the end of the last word changes: "vingt-neuf" becomes "vingt-neuvieme", and "quatre" loses
// its "e" to give "quatrieme".
std::string make_ordinal(std::string words) {
    if (words.size() > 3 && words.ends_with("cinq")) {
        words.resize(words.size() - 4);
        return words + "cinquieme";
    }
    if (words.size() > 3 && words.ends_with("neuf")) {
        words.resize(words.size() - 4);
        return words + "neuvieme";
    }
    if (words.ends_with('e')) words.pop_back();
    return words + "ieme";
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    const Suffix* found = nullptr;
    // Longer endings must come before those they contain. Were "e" tried first, "1ere" would leave
    // "1er", which is no number.
    for (const Suffix& suffix : kSuffixes) {
        if (suffix.text == "ieme" && text.size() <= 3) continue;
        if (text.ends_with(suffix.text)) {
            found = &suffix;
            break;
        }
    }
    if (found == nullptr) return std::nullopt;
    const std::string_view number = text.substr(0, text.size() - found->text.size());
    if (!all_ascii_digits(number)) return std::nullopt;
    const auto value = parse_i64(number);
    if (!value || *value < 1) return std::nullopt;
    // The ending decides only the gender here, so "1eme" also gives "premier".
    if (*value == 1) return std::string(found->feminine ? "premiere" : "premier");
    // Just "2nd" and "2nde" get a word of their own; "2e" goes on to "deuxieme", and so does 22
    // with "nd", as "vingt-deuxieme".
    if (*value == 2) {
        if (text.ends_with("nde")) return std::string("seconde");
        if (text.ends_with("nd")) return std::string("second");
    }
    return make_ordinal(number_to_words(*value));
}

}  // namespace textnorm::tn::fr::ordinal
