/*
 * Writes spoken digit strings as phone numbers, dotted numbers, identity numbers or codes of
 * letters and digits. parse works on a lower-cased, trimmed copy and picks the reader by what the
 * text holds: " dot " first, then the word "ssn", then a mix of single letters and numbers, and
 * last a plain phone number. The first two choices are final, while a text that yields no code can
 * still be tried as a phone number. The digits read are joined as text, so leading zeros are kept.
 */
#include "textnorm/itn/en/telephone.h"

#include "affix.h"
#include "textnorm/itn/en/cardinal.h"
#include "textnorm/int128.h"
#include "textnorm/text_util.h"

#include <array>
#include <cstddef>
#include <vector>

namespace textnorm::itn::en::telephone {

namespace {

using Words = std::vector<std::string_view>;

// "ten" belongs here because code treats it like the teens, as the first half of a pair such as
// "ten eighty".
constexpr std::array<std::string_view, 10> kTeens = {
    "ten", "eleven", "twelve", "thirteen", "fourteen",
    "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 8> kTens = {
    "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 10> kScales = {
    "hundred", "thousand", "million", "billion", "trillion",
    "quadrillion", "quintillion", "sextillion", "lakh", "crore"};
constexpr std::array<std::string_view, 8> kAcronyms = {
    "rx", "vov", "gtx", "amd", "cpu", "gpu", "usb", "hdmi"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
    for (const auto w : set) {
        if (w == word) return true;
    }
    return false;
}

std::optional<Int128> read(std::string_view words) { return cardinal::words_to_number(words); }

std::optional<Int128> read_pair(std::string_view a, std::string_view b) {
    std::string joined(a);
    joined += ' ';
    joined += b;
    return read(joined);
}

bool is_trigger(std::string_view w) {
    return digit_of(w) || w == "double" || w == "triple" || is_teen(w) || is_tens(w);
}

// "double <word>": the word's digit or number written twice. False when the
// word reads as neither.
bool append_doubled(std::string_view word, std::string& out) {
    // On false nothing has been added to out, so the caller can go on with "double" as an ordinary
    // word. "double five" adds "55" and "double twenty" adds "2020".
    if (const auto d = digit_of(word)) {
        out.append(2, *d);
        return true;
    }
    if (const auto v = read(word)) {
        const std::string s = to_decimal(*v);
        out += s;
        out += s;
        return true;
    }
    return false;
}

// The reader of one dotted piece: "double" repeats, no "triple", and a
// two-word reading is tried before the word alone.
std::optional<std::string> dotted_piece(std::string_view piece) {
    const Words words = text::split_white_space(piece);
    if (words.empty()) return std::nullopt;
    std::string out;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string_view w = words[i];
        const bool has_next = i + 1 < words.size();
        if (w == "double" && has_next && append_doubled(words[i + 1], out)) {
            i += 2;
            continue;
        }
        // A digit word is taken by itself before a pair is tried, so "one sixty eight" adds "1",
        // then "68", and makes "168".
        if (const auto d = digit_of(w)) {
            out += *d;
            ++i;
            continue;
        }
        if (has_next) {
            if (const auto v = read_pair(w, words[i + 1])) {
                out += to_decimal(*v);
                i += 2;
                continue;
            }
        }
        if (const auto v = read(w)) out += to_decimal(*v);
        ++i;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> dotted_groups(std::string_view working) {
    static constexpr std::string_view kDot = " dot ";
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t pos = working.find(kDot); pos != std::string_view::npos;
         pos = working.find(kDot, start)) {
        pieces.push_back(working.substr(start, pos - start));
        start = pos + kDot.size();
    }
    pieces.push_back(working.substr(start));
    if (pieces.size() < 2) return std::nullopt;
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto digits = dotted_piece(pieces[k]);
        // One piece without a readable number refuses the whole text, since leaving it out would
        // shift the other groups. "ten dot five" gives "10.5".
        if (!digits) return std::nullopt;
        if (k > 0) out += '.';
        out += *digits;
    }
    return out;
}

// The rule fires on the word "ssn" only, never on the letters inside
// another word ("lessness").
std::optional<std::string> identity_number(std::string_view handed_in, std::string_view working,
                                           const Words& working_words, std::size_t keyword_index) {
    // The keyword is a view into working, so the pointer difference is its byte offset;
    // working_words must have been split from this very string. The 3 below skips the letters of
    // "ssn".
    const std::size_t p = static_cast<std::size_t>(working_words[keyword_index].data() - working.data());
    std::string_view rest = text::trim(working.substr(p + 3));
    if (rest.starts_with("is ")) rest.remove_prefix(3);
    const auto digits = words_to_digits(rest);
    // The cuts below take three, two and four digits, so nine are needed. With too few, a later
    // substr could start past the end and throw.
    if (!digits || digits->size() < 9) return std::nullopt;
    // Lower-casing keeps the words apart, so the keyword is the same word of
    // the handed-in text, in the speaker's letter case.
    const std::string_view keyword = text::split_white_space(handed_in)[keyword_index];
    std::string out;
    if (p != 0) {
        out += text::trim(working.substr(0, p));
        out += ' ';
    }
    out += keyword;
    out += " is ";
    out += digits->substr(0, 3);
    out += '-';
    out += digits->substr(3, 2);
    out += '-';
    out += digits->substr(5, 4);
    return out;
}

// "o" is not counted as a letter, so code sends it on to the digit test instead.
bool is_letter_word(std::string_view lw) {
    return lw.size() == 1 && affix::is_ascii_letter(lw[0]) && lw[0] != 'o';
}

bool is_number_word(std::string_view lw) { return digit_of(lw) || is_tens(lw) || is_teen(lw); }

std::string letters_out(const std::string& letters) {
    if (!is_known_acronym(letters)) return letters;
    std::string upper = letters;
    // Clearing bit 0x20 turns an ASCII lower-case letter into its capital. That holds here because
    // the known acronyms consist of such letters.
    for (char& c : upper) c = static_cast<char>(c & ~0x20);
    return upper;
}

// Joins runs of single letters with the numbers around them. Letters collect in a buffer that is
// written out when the next other word arrives, or after the loop. "g t x ten eighty" collects
// "gtx", writes "GTX " and then 10 * 100 + 80, giving "GTX 1080".
std::optional<std::string> code(std::string_view handed_in) {
    const Words words = text::split_white_space(handed_in);
    if (words.size() < 2) return std::nullopt;
    std::vector<std::string> lower;
    lower.reserve(words.size());
    bool any_letter = false;
    bool any_number = false;
    for (const auto w : words) {
        lower.push_back(text::to_lower(w));
        any_letter = any_letter || is_letter_word(lower.back());
        any_number = any_number || is_number_word(lower.back());
    }
    if (!any_letter || !any_number) return std::nullopt;
    // Ends up true when the first word is a digit and the rest are single letters or number words;
    // the parts are then joined without spaces, so "one a two b" gives "1a2b".
    bool all_numeric = digit_of(lower[0]).has_value();
    for (const auto& lw : lower) {
        all_numeric = all_numeric && (is_letter_word(lw) || is_number_word(lw));
    }

    std::string out;
    std::string letters;
    bool previous_was_number = false;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string& lw = lower[i];
        if (is_letter_word(lw)) {
            letters += lw;
            ++i;
            continue;
        }
        if (!letters.empty()) {
            // Letters after a number stay attached to it. Otherwise the group is set off by
            // spaces, except that a lone "x" gets none after it: "x eighty six" gives "x86".
            const bool glue = previous_was_number || all_numeric;
            if (!glue && !out.empty() && out.back() != ' ') out += ' ';
            out += letters_out(letters);
            if (!glue && letters != "x") out += ' ';
            letters.clear();
        }
        const bool has_next = i + 1 < words.size();
        const std::string_view next = has_next ? std::string_view(lower[i + 1]) : std::string_view();
        previous_was_number = true;
        if (has_next && is_tens(lw) && is_tens(next)) {
            const auto a = read(lw);
            const auto b = read(next);
            if (a && b) {
                // The first word counts hundreds: "thirty ninety" gives 3 * 1000 + 90 = 3090.
                out += to_decimal((*a / 10) * 1000 + *b);
                i += 2;
                continue;
            }
        }
        if (has_next && is_teen(lw) && is_tens(next)) {
            const auto a = read(lw);
            const auto b = read(next);
            if (a && b) {
                out += to_decimal(*a * 100 + *b);
                i += 2;
                continue;
            }
        }
        if (has_next && is_tens(lw)) {
            const auto c = read_pair(lw, next);
            const Int128 own = read(lw).value_or(0);
            // The next word is used up only if it raises the value, as in "eighty six", 86 over
            // 80; otherwise it gets its own turn.
            if (c && *c > own) {
                out += to_decimal(*c);
                i += 2;
                continue;
            }
        }
        if (const auto d = digit_of(lw)) {
            out += *d;
            ++i;
            continue;
        }
        if (const auto v = affix::in_range(read(lw), 10, 99)) {
            out += to_decimal(*v);
            ++i;
            continue;
        }
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += words[i];
        previous_was_number = false;
        ++i;
    }
    if (!letters.empty()) out += letters_out(letters);
    // An unchanged text counts as no result, so that parse can go on to the phone reader.
    if (out.empty() || out == handed_in) return std::nullopt;
    return out;
}

struct CountryCode {
    std::string digits;
    std::size_t words_used;
};

// Reads the code from the front and reports how many words it took, which format_phone needs to
// find the number. "forty four" gives "44" as one value, "nine one" gives "91" digit by digit.
std::optional<CountryCode> country_code(const Words& words) {
    if (words.empty()) return std::nullopt;
    if (words.size() >= 2 && is_tens(words[0])) {
        if (const auto v = affix::in_range(read_pair(words[0], words[1]), 10, 999)) {
            return CountryCode{to_decimal(*v), 2};
        }
    }
    if (const auto d = digit_of(words[0])) {
        CountryCode code{std::string(1, *d), 1};
        if (words.size() >= 2) {
            if (const auto d2 = digit_of(words[1])) {
                code.digits += *d2;
                code.words_used = 2;
            }
        }
        return code;
    }
    if (is_tens(words[0])) {
        if (const auto v = affix::in_range(read(words[0]), 10, 99)) return CountryCode{to_decimal(*v), 1};
    }
    return std::nullopt;
}

// Groups digits by length: up to 3 stay whole, 4 to 9 split after the third, 10 go 3-3-4, and 11
// set the first digit apart and lay out the other 10. From 12 up the groups are 3, 4, n - 11 and
// 4, so the third has at least one digit: 12 digits split into 3, 4, 1 and 4.
std::string layout(const std::string& d) {
    const std::size_t n = d.size();
    if (n <= 3) return d;
    if (n == 10) return d.substr(0, 3) + '-' + d.substr(3, 3) + '-' + d.substr(6);
    if (n == 11) return d.substr(0, 1) + ' ' + layout(d.substr(1));
    if (n >= 12) {
        return d.substr(0, 3) + ' ' + d.substr(3, 4) + ' ' + d.substr(7, n - 11) + ' ' + d.substr(n - 4);
    }
    return d.substr(0, 3) + '-' + d.substr(3);
}

}  // namespace

std::optional<char> digit_of(std::string_view word) { return cardinal::digit_of(word); }

bool is_teen(std::string_view word) { return contains(kTeens, word); }

bool is_tens(std::string_view word) { return contains(kTens, word); }

bool has_scale_word(std::string_view text) {
    for (const auto w : text::split_white_space(text)) {
        if (contains(kScales, w)) return true;
    }
    return false;
}

bool is_known_acronym(std::string_view letters) { return contains(kAcronyms, letters); }

// Reads left to right and joins what each step yields; words that do not read are skipped. Digits
// come before pairs, so "five twenty one" adds "5", then "21".
std::optional<std::string> words_to_digits(std::string_view text) {
    const Words words = text::split_white_space(text);
    std::string out;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string_view w = words[i];
        const bool has_next = i + 1 < words.size();
        if (w == "double" && has_next && append_doubled(words[i + 1], out)) {
            i += 2;
            continue;
        }
        if (w == "triple" && has_next) {
            if (const auto d = digit_of(words[i + 1])) {
                out.append(3, *d);
                i += 2;
                continue;
            }
        }
        if (const auto d = digit_of(w)) {
            out += *d;
            ++i;
            continue;
        }
        const auto v = read(w);
        if (!v) {
            ++i;
            continue;
        }
        if (has_next) {
            const auto c = read_pair(w, words[i + 1]);
            // An equal value means that the second word added nothing, so it is left for the next
            // round.
            if (c && *c != *v) {
                out += to_decimal(*c);
                i += 2;
                continue;
            }
        }
        out += to_decimal(*v);
        ++i;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> format_phone(std::string_view text) {
    const bool plus = text.starts_with("plus ");
    std::optional<CountryCode> code;
    std::string_view number_text = text;
    if (plus) {
        const Words rest = text::split_white_space(text.substr(5));
        code = country_code(rest);
        if (code) {
            // The number starts at the first word after the code, found by
            // position: a search for the words could land inside the code.
            if (code->words_used >= rest.size()) return std::nullopt;
            const std::string_view first = rest[code->words_used];
            number_text = text.substr(static_cast<std::size_t>(first.data() - text.data()));
        }
    }
    const auto digits = words_to_digits(number_text);
    if (!digits) return std::nullopt;
    const std::size_t n = digits->size();
    // Without "plus" a number needs 3 digits, as in "nine one one", or at least 7.
    if (!plus && !(n == 3 || n >= 7)) return std::nullopt;
    if (code) return "+" + code->digits + ' ' + layout(*digits);
    return layout(*digits);
}

std::optional<std::string> parse(std::string_view handed_in) {
    const std::string lowered = text::to_lower(handed_in);
    const std::string_view working = text::trim(lowered);
    if (working.find(',') != std::string_view::npos || working.find(" point ") != std::string_view::npos) {
        return std::nullopt;
    }
    if (working.find(" dot ") != std::string_view::npos) return dotted_groups(working);

    const Words words = text::split_white_space(working);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Returned even when empty: a text with the word "ssn" is not tried as a code or a phone
        // number.
        if (words[i] == "ssn") return identity_number(handed_in, working, words, i);
    }
    if (auto written = code(handed_in)) return written;

    for (const auto w : words) {
        if (!is_trigger(w)) continue;
        // A scale word such as "million" marks a quantity, so no digit string is written. The test
        // comes after code, so codes are not held back by it.
        if (has_scale_word(working)) return std::nullopt;
        return format_phone(working);
    }
    return std::nullopt;
}

}  // namespace textnorm::itn::en::telephone
