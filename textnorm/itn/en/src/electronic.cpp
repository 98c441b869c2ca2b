#include "textnorm/itn/en/electronic.h"

#include "affix.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace textnorm::itn::en::electronic {

namespace {

using affix::is_ascii_digit;
using affix::is_ascii_letter;

constexpr std::array<std::string_view, 39> kStopWords = {
    "or",   "an",   "is",   "in",    "on",    "at",    "to",     "of",    "by",    "as",
    "it",   "be",   "do",   "and",   "the",   "for",   "but",    "not",   "are",   "was",
    "has",  "had",  "did",  "may",   "can",   "with",  "from",   "this",  "that",  "were",
    "been", "have", "does", "will",  "would", "could", "might",  "shall", "should"};

// Pronouns that end the sentence part before a spoken user name ("mail me at
// ..."); they are not spoken as part of the name itself.
constexpr std::array<std::string_view, 17> kPronouns = {
    "i", "me", "my", "we", "us", "our", "you", "your", "he", "him", "his",
    "she", "her", "they", "them", "their", "its"};

struct Protocol {
    std::string_view spoken;
    std::string_view written;
};

constexpr std::array<Protocol, 4> kProtocols = {{
    {"h t t p s colon slash slash ", "https://"},
    {"h t t p colon slash slash ", "http://"},
    {"https colon slash slash ", "https://"},
    {"http colon slash slash ", "http://"},
}};

constexpr std::array<std::string_view, 3> kWwwPrefixes = {"w w w dot ", "w w w. ", "w w w . "};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
    for (const auto w : set) {
        if (w == word) return true;
    }
    return false;
}

bool is_address_keyword(std::string_view token) { return token == "dot" || token == "colon" || token == "w"; }

std::optional<char> separator_of(std::string_view lw) {
    if (lw == "dot") return '.';
    if (lw == "dash" || lw == "hyphen") return '-';
    if (lw == "slash") return '/';
    if (lw == "colon") return ':';
    return std::nullopt;
}

std::optional<char> digit_word(std::string_view lw) {
    static constexpr std::array<std::string_view, 10> kDigits = {
        "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    if (lw == "oh") return '0';
    for (std::size_t d = 0; d < kDigits.size(); ++d) {
        if (kDigits[d] == lw) return static_cast<char>('0' + d);
    }
    return std::nullopt;
}

bool all_ascii_letters(std::string_view w) {
    for (const char c : w) {
        if (!is_ascii_letter(c)) return false;
    }
    return !w.empty();
}

bool is_spelled(std::string_view w);

bool is_name_joiner(std::string_view w) {
    const std::string lw = text::to_lower(w);
    return lw == "dot" || lw == "dash" || lw == "hyphen" || lw == "underscore";
}

// Where the spoken user name begins among the words before " at ": it is one
// label, its last word with the spelled characters and digits glued to it
// ("j smith", "smith one two") and more tied on by "dot", "dash" or
// "underscore"; never before the last stop word or pronoun. Another word
// before it ("mail info at ...", "john smith at ...") stays the sentence's.
std::size_t user_name_start(const std::vector<std::string_view>& words) {
    std::size_t floor = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string lw = text::to_lower(words[i]);
        if ((lw.size() >= 2 && contains(kStopWords, lw)) || contains(kPronouns, lw)) floor = i + 1;
    }
    if (floor >= words.size()) return floor;
    const auto is_short = [](std::string_view w) {
        return is_spelled(w) || (!w.empty() && std::all_of(w.begin(), w.end(), is_ascii_digit));
    };
    std::size_t start = words.size() - 1;
    while (start > floor) {
        const std::string_view before = words[start - 1];
        if (is_name_joiner(before)) {
            if (start < floor + 2 || is_name_joiner(words[start - 2])) break;
            start -= 2;
        } else if (is_short(before) || is_short(words[start])) {
            --start;
        } else {
            break;
        }
    }
    return start;
}

// A spelled "o" is the letter among letters ("j o h n") and zero next to
// digits ("smith o seven", "one o one").
bool o_is_zero(const std::vector<std::string_view>& words, std::size_t at, const std::string& so_far) {
    if (!so_far.empty() && is_ascii_digit(so_far.back())) return true;
    std::size_t next = at + 1;
    while (next < words.size() && text::to_lower(words[next]) == "o") ++next;
    if (next == words.size()) return false;
    const std::string_view w = words[next];
    return digit_word(text::to_lower(w)).has_value() || (w.size() == 1 && is_ascii_digit(w[0]));
}

std::string user_name(const std::vector<std::string_view>& words, std::size_t from) {
    std::string out;
    bool space_pending = false;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const std::string lw = text::to_lower(w);
        if (lw == "dot") {
            if (i == from) {
                out += w;
                out += ' ';
            } else {
                out += '.';
            }
            space_pending = false;
            continue;
        }
        if (lw == "dash" || lw == "hyphen" || lw == "underscore") {
            out += lw == "underscore" ? '_' : '-';
            space_pending = false;
            continue;
        }
        if (space_pending) out += ' ';
        if (lw == "o") {
            out += o_is_zero(words, i, out) ? '0' : 'o';
            space_pending = false;
        } else if (const auto d = digit_word(lw)) {
            out += *d;
            space_pending = false;
        } else {
            out += w;
            space_pending = w.size() > 1 && w.find('.') != std::string_view::npos;
        }
    }
    return out;
}

// The address part of a body walk and the words after it, as spoken.
struct BodyWalk {
    std::string address;
    std::string rest;
};

bool is_spelled(std::string_view w) {
    if (w.size() == 1) return is_ascii_letter(w[0]) || is_ascii_digit(w[0]);
    return digit_word(text::to_lower(w)).has_value();
}

// Where the address of words[0, end) ends: after the last separator it holds
// one label, one word or one run of spelled characters. A further word was
// said after the address ("dot com read it") and stays a word of its own.
std::size_t one_label_end(const std::vector<std::string_view>& words, std::size_t end) {
    std::size_t last = end;
    for (std::size_t k = 0; k < end; ++k) {
        if (words[k].size() >= 2 && separator_of(text::to_lower(words[k]))) last = k;
    }
    if (last == end || last + 2 >= end) return end;
    if (!is_spelled(words[last + 1])) return last + 2;
    std::size_t k = last + 1;
    while (k < end && is_spelled(words[k])) ++k;
    return k;
}

// The address among words[0, limit): its written form and the first word after it.
std::size_t walk_words(const std::vector<std::string_view>& words, std::size_t limit, std::string& out,
                       std::string_view& mark) {
    std::size_t i = 0;
    while (i < limit) {
        const std::string_view w = words[i];
        const std::string lw = text::to_lower(w);
        if (w.size() >= 2) {
            if (contains(kStopWords, lw)) break;
            if (const auto sep = separator_of(lw)) {
                out += *sep;
                ++i;
                continue;
            }
        }
        std::optional<char> ch;
        if (w.size() == 1 && (is_ascii_letter(w[0]) || is_ascii_digit(w[0]))) {
            ch = w[0];
        } else {
            ch = digit_word(lw);
        }
        if (ch) {
            if (is_ascii_letter(*ch) && i + 1 < limit) {
                const std::string_view next = words[i + 1];
                if (next.size() >= 2 && all_ascii_letters(next) &&
                    !separator_of(text::to_lower(next))) {
                    out += static_cast<char>(*ch | 0x20);
                    out += next;
                    i += 2;
                    continue;
                }
            }
            out += *ch;
            ++i;
            continue;
        }
        if (w.size() >= 2 && all_ascii_letters(w)) {
            out += w;
            ++i;
            continue;
        }
        // A label with the sentence's mark after it ("com." "com,") ends the
        // address; the mark stays the sentence's.
        const std::size_t core = w.find_last_not_of(".,!?;:");
        if (!out.empty() && core != std::string_view::npos && core >= 1 && core + 1 < w.size() &&
            all_ascii_letters(w.substr(0, core + 1))) {
            out += w.substr(0, core + 1);
            mark = w.substr(core + 1);
            ++i;
        }
        break;
    }
    return i;
}

BodyWalk walk_body(std::string_view input) {
    const std::vector<std::string_view> words = text::split_white_space(input);
    BodyWalk walk;
    std::string_view mark;
    std::size_t end = walk_words(words, words.size(), walk.address, mark);
    if (const std::size_t cut = one_label_end(words, end); cut < end) {
        walk.address.clear();
        mark = {};
        end = walk_words(words, cut, walk.address, mark);
    }
    walk.address += mark;
    walk.rest = affix::join(words, end);
    return walk;
}

std::optional<std::string> email(std::string_view trimmed, std::size_t at) {
    const std::vector<std::string_view> words = text::split_white_space(trimmed.substr(0, at));
    const std::size_t from = user_name_start(words);
    // No name left (the word before " at " is a stop word): not an address.
    if (from == words.size()) return std::nullopt;
    std::string out;
    if (from > 0) {
        const std::size_t name_offset = static_cast<std::size_t>(words[from].data() - trimmed.data());
        out += text::trim(trimmed.substr(0, name_offset));
        out += ' ';
    }
    // A host without a dot ("at noon and ... dot ...") is no address: the
    // " dot " belongs to a later part of the sentence.
    const BodyWalk host = walk_body(trimmed.substr(at + 4));
    if (host.address.find('.') == std::string::npos) return std::nullopt;
    out += user_name(words, from);
    out += '@';
    out += host.address;
    if (!host.rest.empty()) {
        out += ' ';
        out += host.rest;
    }
    return out;
}

// A dotted name starts with a word tied to the next by a separator ("alpha
// dot ...") or with a spelled character; otherwise the first word belongs to
// the sentence around the name ("visit alpha dot beta") and is not glued in.
bool starts_dotted_name(std::string_view trimmed) {
    const std::vector<std::string_view> words = text::split_white_space(trimmed);
    if (words.size() < 2) return false;
    const std::string_view first = words[0];
    if (first.size() == 1 && (is_ascii_letter(first[0]) || is_ascii_digit(first[0]))) return true;
    if (digit_word(text::to_lower(first))) return true;
    return separator_of(text::to_lower(words[1])).has_value();
}

// Every address has a "dot", or starts with a protocol (its "colon") or "w w w".
constexpr TokenFilter kFilter{.any = is_address_keyword};

}  // namespace

std::string address_body(std::string_view input) {
    const BodyWalk walk = walk_body(input);
    std::string out = walk.address;
    if (!walk.rest.empty()) {
        if (!out.empty()) out += ' ';
        out += walk.rest;
    }
    return out;
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view trimmed = text::trim(span.text());
    // Every keyword is ASCII and no other character lower-cases to one of
    // theirs, so an ASCII-lowered copy finds them at the trimmed text's offsets.
    const std::string lower = text::ascii_lower(trimmed);
    const std::string_view lv = lower;

    const std::size_t at = lv.find(" at ");
    if (at != std::string_view::npos && lv.substr(at + 4).find(" dot ") != std::string_view::npos) {
        if (auto written = email(trimmed, at)) return written;
    }
    for (const auto& p : kProtocols) {
        if (lv.starts_with(p.spoken)) {
            return std::string(p.written) + address_body(trimmed.substr(p.spoken.size()));
        }
    }
    for (const auto prefix : kWwwPrefixes) {
        if (lv.starts_with(prefix)) return "www." + address_body(trimmed.substr(prefix.size()));
    }
    if (lv.find(" dot ") != std::string_view::npos && starts_dotted_name(trimmed)) {
        std::string body = address_body(trimmed);
        if (body.find('.') != std::string::npos) return body;
    }
    return std::nullopt;
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::electronic
