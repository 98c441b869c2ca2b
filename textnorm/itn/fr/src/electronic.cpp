#include "textnorm/itn/fr/electronic.h"

#include "textnorm/text_util.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace textnorm::itn::fr::electronic {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kAddressWords = {{
    {"zero", "0"},  {"zéro", "0"}, {"un", "1"},   {"une", "1"},   {"deux", "2"},  {"trois", "3"},
    {"quatre", "4"}, {"cinq", "5"}, {"six", "6"}, {"sept", "7"},  {"huit", "8"},  {"neuf", "9"},
    {"point", "."}, {"tiret", "-"}, {"sous-tiret", "_"}, {"underscore", "_"},
}};

// Words that end the sentence part before a spoken user name ("écrivez à
// jean arobase ...") and the host after it ("... point fr pour le devis").
// Not in the list: "un"/"une" (digits of an address), "a", "y" and "elle"
// (spelled letters), "at" (the other separator).
constexpr std::string_view kStopWords[] = {
    "à",      "au",      "aux",     "de",       "du",       "des",      "le",       "la",
    "les",    "et",      "ou",      "en",       "par",      "pour",     "sur",      "avec",
    "chez",   "dans",    "est",     "sont",     "c'est",    "je",       "tu",       "il",
    "ils",    "elles",   "on",      "nous",     "vous",     "me",       "te",       "moi",
    "toi",    "lui",     "leur",    "mon",      "ma",       "mes",      "ton",      "ta",
    "tes",    "son",     "sa",      "ses",      "notre",    "votre",    "nos",      "vos",
    "écris",  "écrivez", "écrire",  "envoie",   "envoyez",  "envoyer",  "contactez", "écrivez-moi",
    "écris-moi", "contactez-moi"};

bool is_stop_word(std::string_view lower_word) {
    for (const auto w : kStopWords) {
        if (w == lower_word) return true;
    }
    return false;
}

// "tiret du bas" is one address word even though "du" is a stop word.
bool underscore_phrase_at(const std::vector<std::string_view>& words, std::size_t i) {
    return i + 2 < words.size() && words[i] == "tiret" && words[i + 1] == "du" && words[i + 2] == "bas";
}

// Where the spoken user name begins among the words before the separator:
// after the last stop word, so the sentence in front of it stays as spoken.
std::size_t user_name_start(const std::vector<std::string_view>& words) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (underscore_phrase_at(words, i)) {
            i += 2;
            continue;
        }
        if (is_stop_word(words[i])) start = i + 1;
    }
    return start;
}

// Where the host ends among the words after the separator: at the first stop
// word, so the rest of the sentence stays as spoken.
bool is_separator(std::string_view word) {
    return word == "point" || word == "tiret" || word == "sous-tiret" || word == "underscore";
}

bool is_spelled(std::string_view word) {
    if (word.size() == 1) return (word[0] >= 'a' && word[0] <= 'z') || (word[0] >= '0' && word[0] <= '9');
    for (const auto& [spoken, written] : kAddressWords) {
        if (spoken == word) return written[0] >= '0' && written[0] <= '9';
    }
    return false;
}

// After the last separator the host holds one label: one word or one run of
// spelled characters. A further word was said after the address ("point fr
// demain") and stays a word of its own.
std::size_t one_label_end(const std::vector<std::string_view>& words, std::size_t end) {
    std::size_t last = end;
    for (std::size_t i = 0; i < end; ++i) {
        if (underscore_phrase_at(words, i)) {
            last = i + 2;
            i += 2;
        } else if (is_separator(words[i])) {
            last = i;
        }
    }
    if (last == end || last + 2 >= end) return end;
    if (!is_spelled(words[last + 1])) return last + 2;
    std::size_t i = last + 1;
    while (i < end && is_spelled(words[i])) ++i;
    return i;
}

std::size_t host_end(const std::vector<std::string_view>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (underscore_phrase_at(words, i)) {
            i += 2;
            continue;
        }
        // A label after "point" is the address's, stop word or not ("point de").
        if (is_stop_word(words[i]) && (i == 0 || words[i - 1] != "point")) return one_label_end(words, i);
    }
    return one_label_end(words, words.size());
}

std::string address_of(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        out += words[i];
        out += ' ';
    }
    return spoken_to_address(out);
}

// The original text from the start of word `from` to the end of word `to - 1`.
std::string_view words_text(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
    const char* begin = words[from].data();
    const char* end = words[to - 1].data() + words[to - 1].size();
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::string spoken_to_address(std::string_view input) {
    const auto words = text::split_white_space(input);
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (underscore_phrase_at(words, i)) {
            out.push_back('_');
            i += 2;
            continue;
        }
        std::string_view piece = words[i];
        for (const auto& [spoken, written] : kAddressWords) {
            if (words[i] == spoken) {
                piece = written;
                break;
            }
        }
        out += piece;
    }
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view original = text::trim(span);
    const std::string text = text::to_lower(original);
    std::string_view separator = " arobase ";
    std::size_t at = text.find(separator);
    if (at == std::string::npos) {
        separator = " at ";
        at = text.find(separator);
    }
    if (at == std::string::npos) return std::nullopt;

    const std::vector<std::string_view> lower = text::split_white_space(text);
    std::vector<std::string_view> spoken = text::split_white_space(original);
    // Lower-casing keeps the white space, so the words line up; if they ever
    // did not, the lower-cased words are kept instead.
    if (spoken.size() != lower.size()) spoken = lower;

    const std::size_t sep = text::split_white_space(std::string_view(text).substr(0, at)).size();
    const std::vector<std::string_view> left(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(sep));
    const std::vector<std::string_view> right(lower.begin() + static_cast<std::ptrdiff_t>(sep) + 1, lower.end());

    const std::size_t from = user_name_start(left);
    const std::size_t to = host_end(right);
    const std::string name = address_of(left, from, left.size());
    const std::string host = address_of(right, 0, to);
    if (name.empty() || host.empty()) return std::nullopt;

    const bool words_before = from > 0;
    const bool words_after = to < right.size();
    // Inside a sentence a host without a "point" is no address: the words
    // around it were spoken for something else.
    if ((words_before || words_after) && host.find('.') == std::string::npos) return std::nullopt;

    std::string out;
    if (words_before) {
        out += words_text(spoken, 0, from);
        out += ' ';
    }
    out += name;
    out += '@';
    out += host;
    if (words_after) {
        out += ' ';
        out += words_text(spoken, sep + 1 + to, spoken.size());
    }
    return out;
}

namespace {

// Every address has " arobase " or " at "; the words around it may be anything.
bool is_fr_address_separator(std::string_view token_lower) { return token_lower == "arobase" || token_lower == "at"; }

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.any = is_fr_address_separator});
}

}  // namespace textnorm::itn::fr::electronic
