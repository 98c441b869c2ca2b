#include "textnorm/tn/en/electronic.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/number_words.h"

#include <iterator>

namespace textnorm::tn::en::electronic {

namespace {

constexpr std::string_view kSchemeWords[] = {"http", "https", "www", "ftp"};
constexpr std::string_view kCommonTlds[] = {"com", "org", "net", "edu", "gov",
                                            "mil", "int", "info", "biz", "io"};
// Several codes are also English words ("it", "in", "no", "at", "be", "us"), so speak_word puts
// them in capitals only in an explicit address or as the last label.
constexpr std::string_view kCountryCodes[] = {"de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp",
                                              "cn", "ru", "es", "nl", "se", "no", "fi", "dk", "pl",
                                              "br", "in", "mx", "kr", "ch", "at", "be", "pt", "gr",
                                              "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk"};
constexpr std::string_view kBrandTerms[] = {"zoraza", "dova", "vuv", "vov", "duziviv"};
constexpr std::string_view kFileExtensions[] = {"html", "htm", "xml", "css", "json", "php", "asp", "sql"};
// Holds the brand terms too, so that split_compound can find them inside a longer word.
constexpr std::string_view kCompoundVocabulary[] = {"drive",   "sim",       "early",      "access",
                                                    "program", "vov",       "developer",  "duziviv",
                                                    "dova",    "cv",        "enterprise", "services",
                                                    "zoraza",  "vuv",       "pro",        "help"};
// Ties each list to its size: adding or dropping a word stops the build until the count here is
// changed as well.
static_assert(std::size(kSchemeWords) == 4 && std::size(kCommonTlds) == 10 &&
              std::size(kCountryCodes) == 36 && std::size(kBrandTerms) == 5 &&
              std::size(kFileExtensions) == 8 && std::size(kCompoundVocabulary) == 16);

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty view, so callers that need a letter must test for emptiness or size
// themselves.
bool all_letters(std::string_view s) {
    for (const char c : s) {
        if (!is_letter(c)) return false;
    }
    return true;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Keeps empty pieces: "a..b" gives "a", "" and "b", and an empty input gives one empty piece.
// Callers rely on this to refuse doubled or trailing separators. The pieces are views into s and
// must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            pieces.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

template <class Pieces>
std::string join(const Pieces& pieces, std::string_view joiner) {
    std::string out;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) out += joiner;
        out += piece;
        first = false;
    }
    return out;
}

// Greedy longest-prefix split; empty when some position starts no member.
std::vector<std::string_view> split_compound(std::string_view word) {
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos < word.size()) {
        std::size_t taken = 0;
        for (std::size_t len = word.size() - pos; len >= 1; --len) {
            if (contains(COMPOUND_VOCABULARY, word.substr(pos, len))) {
                taken = len;
                break;
            }
        }
        // There is no going back to a shorter match: "programs" takes "program", finds nothing for
        // "s" and gives up the whole word, though "pro" would also have matched at the start.
        if (taken == 0) return {};
        pieces.push_back(word.substr(pos, taken));
        pos += taken;
    }
    return pieces;
}

// An empty result means the character has no spoken form, and spell_part then drops it. Dots,
// slashes and colons are absent because speak_path says those.
std::string_view symbol_word(char c) {
    switch (c) {
        case '&': return "ampersand";
        case '+': return "plus";
        case '-': return "dash";
        case '_': return "underscore";
        case '~': return "tilde";
        case '?': return "question mark";
        case '=': return "equals";
        default: return {};
    }
}

bool has_white_space(std::string_view s) {
    for (const text::CodePoint& cp : text::code_points(s)) {
        if (text::is_white_space(cp.cp)) return true;
    }
    return false;
}

// Accepts letters joined by slashes and nothing else; a dot or "@" leaves the text to the address
// forms, and a leading, trailing or doubled slash makes an empty piece and is refused. "and/or" is
// refused here and matches no later form in parse either.
std::optional<std::string> speak_word_pair(std::string_view t) {
    if (t.find('/') == std::string_view::npos || t.find_first_of(".@") != std::string_view::npos) {
        return std::nullopt;
    }
    if (text::equals_ignore_ascii_case(t, "and/or")) return std::nullopt;
    const std::vector<std::string_view> pieces = split(t, '/');
    if (pieces.size() < 2) return std::nullopt;
    for (const std::string_view piece : pieces) {
        if (piece.empty() || !all_letters(piece)) return std::nullopt;
    }
    // "km/h", "m/s": a unit per a unit, said as after a number. Degrees and
    // "in" are words here ("C/F", "in/out").
    const auto unit = [](std::string_view symbol) -> std::optional<measure::UnitInfo> {
        if (symbol == "C" || symbol == "F" || symbol == "in") return std::nullopt;
        return measure::lookup_unit(symbol);
    };
    // Units are looked up as written, before lowering. Both sides must be units; otherwise the
    // pair falls through to "slash", as "C/F" does with "c slash f".
    if (pieces.size() == 2) {
        if (const auto left = unit(pieces[0])) {
            if (const auto right = unit(pieces[1])) return std::string(left->plural) + " per " + std::string(right->singular);
        }
    }
    std::vector<std::string> lower;
    for (const std::string_view piece : pieces) lower.push_back(text::ascii_lower(piece));
    return join(lower, " slash ");
}

std::optional<std::string> speak_ip(std::string_view t) {
    const std::vector<std::string_view> pieces = split(t, '.');
    if (pieces.size() != 4) return std::nullopt;
    std::vector<std::string> spoken;
    for (const std::string_view piece : pieces) {
        if (piece.empty() || piece.size() > 3) return std::nullopt;
        for (const char c : piece) {
            if (!is_digit(c)) return std::nullopt;
        }
        spoken.push_back(join(char_digit_words(piece), " "));
    }
    return join(spoken, " dot ");
}

struct Scheme {
    std::string_view prefix;  // lower case, with ":"
    std::string_view word;
};

// The colon in each prefix keeps "http:" from matching "https:", so the order does not matter.
constexpr Scheme SCHEMES[] = {
    {"https:", "HTTPS"}, {"http:", "HTTP"}, {"ftp:", "FTP"}, {"file:", "file"},
};

}  // namespace

const WordSet SCHEME_WORDS{kSchemeWords};
const WordSet COMMON_TLDS{kCommonTlds};
const WordSet COUNTRY_CODES{kCountryCodes};
const WordSet BRAND_TERMS{kBrandTerms};
const WordSet FILE_EXTENSIONS{kFileExtensions};
const WordSet COMPOUND_VOCABULARY{kCompoundVocabulary};

bool is_member(WordSet set, std::string_view word) {
    return contains(set, text::ascii_lower(word));
}

// Gives one entry per code point, with an empty view for anything but an ASCII digit, so that
// positions in the result still line up with the text.
std::vector<std::string_view> char_digit_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (const text::CodePoint& cp : text::code_points(text)) {
        const bool digit = cp.cp >= U'0' && cp.cp <= U'9';
        words.push_back(digit ? ONES[cp.cp - U'0'] : std::string_view{});
    }
    return words;
}

// The order of the tests decides the result. "com" must be caught before the last explicit test or
// it would be capitalised; an unlisted ending such as "xyz" becomes "XYZ" after an "@" but stays
// "xyz" in a bare "site.xyz".
std::string speak_word(std::string_view letters, bool explicit_address, bool final_label) {
    const std::string w = text::ascii_lower(letters);
    if (explicit_address && !final_label) {
        const std::vector<std::string_view> pieces = split_compound(w);
        // A single piece is just a listed word and goes on to the rules below. With two or more,
        // "dovahelp" becomes "DOVA help".
        if (pieces.size() >= 2) {
            std::vector<std::string> said;
            for (const std::string_view piece : pieces) {
                said.push_back(contains(BRAND_TERMS, piece) ? ascii_upper(piece) : std::string(piece));
            }
            return join(said, " ");
        }
    }
    if (w == "jpg") return "jpeg";
    if (contains(SCHEME_WORDS, w)) return ascii_upper(w);
    if (explicit_address && contains(BRAND_TERMS, w)) return ascii_upper(w);
    if (contains(COUNTRY_CODES, w)) return (explicit_address || final_label) ? ascii_upper(w) : w;
    if (!final_label) return w;
    if (contains(COMMON_TLDS, w)) return w;
    if (explicit_address) return ascii_upper(w);
    return w;
}

std::string spell_part(std::string_view part, bool explicit_address, bool final_label) {
    if (part.empty()) return {};
    if (all_letters(part)) return speak_word(part, explicit_address, final_label);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < part.size();) {
        const char c = part[i];
        if (is_letter(c)) {
            std::size_t end = i;
            while (end < part.size() && is_letter(part[end])) ++end;
            // A run inside a mixed part is never the final label, even if the part is, so only a
            // label made wholly of letters gets the ending rules.
            items.push_back(speak_word(part.substr(i, end - i), explicit_address, false));
            i = end;
            continue;
        }
        if (is_digit(c)) {
            items.emplace_back(ONES[static_cast<std::size_t>(c - '0')]);
        } else if (const std::string_view word = symbol_word(c); !word.empty()) {
            items.emplace_back(word);
        }
        ++i;
    }
    return join(items, " ");
}

std::string speak_path(std::string_view text, bool explicit_address) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Reads start by reference, so the loop must call it before moving start past the separator.
    const auto close = [&](std::size_t end) {
        if (end > start) items.push_back(spell_part(text.substr(start, end - start), explicit_address, false));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view word = c == '.' ? "dot" : c == '/' ? "slash" : c == ':' ? "colon" : "";
        if (word.empty()) continue;
        close(i);
        items.emplace_back(word);
        start = i + 1;
    }
    close(text.size());
    // Only a last piece right after a dot can be a file extension: "index.html" ends in "HTML",
    // while "html" after a slash stays in lower case.
    if (items.size() >= 2 && items[items.size() - 2] == "dot") {
        const std::string last = text::ascii_lower(items.back());
        if (contains(FILE_EXTENSIONS, last)) items.back() = ascii_upper(last);
    }
    return join(items, " ");
}

// Only the part before the first slash is split into labels, so the final label is the host's own
// ending and not something in the path.
std::string speak_host(std::string_view text, bool explicit_address) {
    const std::size_t slash = text.find('/');
    const std::string_view host = text.substr(0, slash);
    const std::vector<std::string_view> labels = split(host, '.');
    std::vector<std::string> spoken;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        spoken.push_back(spell_part(labels[i], explicit_address, i + 1 == labels.size()));
    }
    std::string out = join(spoken, " dot ");
    if (slash == std::string_view::npos) return out;
    out += " slash ";
    out += speak_path(text.substr(slash + 1), explicit_address);
    return out;
}

bool looks_like_domain(std::string_view text) {
    const std::vector<std::string_view> labels = split(text.substr(0, text.find('/')), '.');
    if (labels.size() < 2) return false;
    bool other_has_letter = false;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels[i];
        if (label.empty()) return false;
        if (i + 1 < labels.size()) {
            for (const char c : label) other_has_letter = other_has_letter || is_letter(c);
        }
    }
    const std::string_view last = labels.back();
    return other_has_letter && last.size() >= 2 && last.size() <= 4 && all_letters(last);
}

// Needs exactly one "@" with text on both sides. Both halves count as explicit, so a country code
// is capitalised in either.
std::optional<std::string> speak_email(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> pieces;
    for (const std::string_view piece : split(local, '.')) pieces.push_back(spell_part(piece, true, false));
    return join(pieces, " dot ") + " at " + speak_host(domain, true);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    // Every form has "/", ".", "@" or ":": most words are ruled out here.
    if (t.find_first_of("/.@:") == std::string_view::npos) return std::nullopt;
    // The search above found a character, so t is not empty and front and back are valid. The end
    // test turns away text with closing punctuation, such as "site.com."; a closing slash is
    // allowed.
    const char first = t.front();
    const char last = t.back();
    if (!(is_letter(first) || is_digit(first)) || !(is_letter(last) || is_digit(last) || last == '/')) {
        return std::nullopt;
    }
    if (auto pair = speak_word_pair(t)) return pair;
    if (has_white_space(t)) return std::nullopt;
    if (auto ip = speak_ip(t)) return ip;
    // Text with an "@" ends here whatever the outcome; a refusal by speak_email is not retried as
    // a scheme or a domain.
    if (t.find('@') != std::string_view::npos) return speak_email(t);
    const std::string lower = text::ascii_lower(t);
    for (const Scheme& scheme : SCHEMES) {
        if (lower.starts_with(scheme.prefix)) {
            const std::size_t colon = scheme.prefix.size() - 1;
            return std::string(scheme.word) + " " + speak_path(t.substr(colon), true);
        }
    }
    if (lower.starts_with("www.")) return speak_path(t, true);
    if (looks_like_domain(t)) return speak_host(t, false);
    return std::nullopt;
}

}  // namespace textnorm::tn::en::electronic
