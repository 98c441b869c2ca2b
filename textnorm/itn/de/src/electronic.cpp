#include "textnorm/itn/de/electronic.h"

#include "de_text.h"
#include "digit_words.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace textnorm::itn::de::electronic {

namespace {

constexpr std::array<std::pair<std::string_view, char>, 9> kSymbols = {{
    {"at", '@'},        {"punkt", '.'},         {"doppelpunkt", ':'},
    {"slash", '/'},     {"bindestrich", '-'},   {"unterstrich", '_'},
    {"tilde", '~'},     {"fragezeichen", '?'},  {"gleichheitszeichen", '='}}};

// Words of the sentence around a spoken address: articles, prepositions,
// conjunctions, pronouns, auxiliaries and verbs of sending. They are never
// spoken as part of a name. "ein", "eine" and "eins" are left out: they are
// digit words inside an address.
constexpr std::array<std::string_view, 85> kSentenceWords = {
    // articles
    "der", "die", "das", "den", "dem", "des", "einen", "einem", "einer", "eines",
    // prepositions and conjunctions
    "an", "auf", "aus", "bei", "für", "in", "im", "mit", "nach", "von", "vom", "vor", "zu",
    "zum", "zur", "über", "unter", "um", "durch", "gegen", "ohne", "bis", "ab", "seit", "und",
    "oder", "aber", "dass", "wenn", "als", "wie",
    // pronouns
    "ich", "du", "er", "sie", "es", "wir", "ihr", "mich", "dich", "mir", "dir", "uns", "euch",
    "ihm", "ihn", "ihnen", "mein", "meine", "dein", "deine", "unser", "unsere",
    // auxiliaries and verbs of sending
    "ist", "sind", "bin", "bist", "war", "hat", "habe", "haben", "wird", "kann", "soll", "muss",
    "schreib", "schreibe", "schreiben", "schick", "schicke", "schicken", "sende", "senden",
    "maile", "mailen"};

std::optional<char> symbol_word(std::string_view word) {
    for (const auto& [spoken, symbol] : kSymbols) {
        if (word == spoken) return symbol;
    }
    return std::nullopt;
}

std::optional<char> symbol_of(std::string_view word) {
    if (const auto symbol = symbol_word(word)) return symbol;
    return detail::digit_of(word, detail::kTelephoneDigits);
}

bool is_sentence_word(std::string_view word) {
    for (const auto w : kSentenceWords) {
        if (w == word) return true;
    }
    return false;
}

// A sentence word ends the address unless a symbol word ties it in
// ("host punkt es" is the host "host.es").
bool is_boundary(const std::vector<std::string>& lower, std::size_t i) {
    if (!is_sentence_word(lower[i])) return false;
    return i == 0 || !symbol_word(lower[i - 1]);
}

// lower[from, to) written as characters: symbol and digit words become their
// character, other words are glued on unchanged.
std::string glue(const std::vector<std::string>& lower, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (const auto symbol = symbol_of(lower[i])) {
            out += *symbol;
        } else {
            out += lower[i];
        }
    }
    return out;
}

// A sentence word after the address ends it; the span is then too long and
// the span search finds the address in a shorter one, so the words after it
// still reach the other converters.
bool runs_to_end(const std::vector<std::string>& lower, std::size_t from) {
    for (std::size_t i = from; i < lower.size(); ++i) {
        if (is_boundary(lower, i)) return false;
    }
    return true;
}

// Spelled letters and digit words run together into one label ("d e", "eins zwei").
bool is_spelled(std::string_view word) {
    const bool letter = word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= '0' && word[0] <= '9'));
    return letter || detail::digit_of(word, detail::kTelephoneDigits).has_value();
}

// After the last symbol word of lower[from, end) the address holds one label:
// one word or one run of spelled characters. A further word was said after
// the address ("talvero punkt de lesen") and must not be glued to its last
// label; the span search then finds the address in a shorter span.
bool ends_after_one_label(const std::vector<std::string>& lower, std::size_t from) {
    std::size_t last = lower.size();
    for (std::size_t i = from; i < lower.size(); ++i) {
        if (symbol_word(lower[i])) last = i;
    }
    if (last == lower.size() || last + 2 >= lower.size()) return true;
    for (std::size_t i = last + 1; i < lower.size(); ++i) {
        if (!is_spelled(lower[i])) return false;
    }
    return true;
}

// "... name at host punkt de ...": the name starts after the last sentence
// word before "at", so the words in front of it are not glued into it.
std::optional<std::string> email(const std::vector<std::string_view>& words,
                                 const std::vector<std::string>& lower, std::size_t at) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (is_boundary(lower, i)) from = i + 1;
    }
    if (from == at || at + 1 == lower.size()) return std::nullopt;  // no name or no host
    if (!runs_to_end(lower, at + 1) || !ends_after_one_label(lower, at + 1)) return std::nullopt;
    const std::string host = glue(lower, at + 1, lower.size());
    // Only the bare "name at host" goes without a dot; anywhere else "at"
    // without a dotted host is no address.
    const bool bare = from == 0 && at == 1 && lower.size() == 3;
    if (!bare && host.find('.') == std::string::npos) return std::nullopt;
    // The words in front of the name keep the letter case they were spoken with.
    std::string out = detail::join(words, 0, from);
    if (!out.empty()) out += ' ';
    return out + glue(lower, from, at) + '@' + host;
}

// A dotted name starts with a spelled character or digit word, or with a word
// tied to the next by a symbol or digit word; otherwise the first word belongs
// to the sentence ("besuche host punkt de") and a later span holds the name.
bool starts_dotted_name(const std::vector<std::string>& lower) {
    const std::string_view first = lower[0];
    const auto spelled = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    if (first.size() == 1 && spelled(first[0])) return true;
    return symbol_of(first).has_value() || symbol_of(lower[1]).has_value();
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    if (t.find(" at ") == std::string::npos && t.find("doppelpunkt") == std::string::npos &&
        t.find(" punkt ") == std::string::npos) {
        return std::nullopt;
    }
    const auto words = detail::words(detail::trim(span));
    if (words.size() < 3) return std::nullopt;
    std::vector<std::string> lower;
    lower.reserve(words.size());
    for (const auto word : words) lower.push_back(detail::lower_trim(word));

    // A leading "at" has no name before it; such a span is read as a dotted name.
    for (std::size_t i = 1; i < lower.size(); ++i) {
        if (lower[i] == "at") return email(words, lower, i);
    }
    if (!starts_dotted_name(lower) || !runs_to_end(lower, 0) || !ends_after_one_label(lower, 0)) return std::nullopt;
    return glue(lower, 0, lower.size());
}

namespace {

bool is_de_sentence_word(std::string_view token_lower) { return is_sentence_word(token_lower); }
bool is_de_symbol_word(std::string_view token_lower) { return symbol_word(token_lower).has_value(); }
bool is_de_at_word(std::string_view token_lower) { return token_lower == "at"; }
bool holds_de_punkt(std::string_view token_lower) {
    return token_lower == "punkt" || token_lower.find("doppelpunkt") != std::string_view::npos;
}

bool de_token_is(const SentenceText& sentence, std::size_t i, TokenTest test) {
    return sentence.tokens_passing(i, i + 1, test) == 1;
}

// Token i stands alone as a word of every span from `start` holding it.
bool de_whole_word(const SentenceText& sentence, std::size_t start, std::size_t i) {
    const bool opens = i == start || sentence.word_count(i - 1, i + 1) == 2;
    const bool closes = i + 1 == sentence.token_count() || sentence.word_count(i, i + 2) == 2;
    return opens && closes;
}

// The first token from `from` (at most `limit`) that ends every address of a
// span from `start` holding it: a sentence word standing alone, not tied in
// by a symbol word before it.
std::size_t de_first_boundary(const SentenceText& sentence, std::size_t start, std::size_t from, std::size_t limit) {
    for (std::size_t i = from; i < limit; ++i) {
        if (!de_token_is(sentence, i, is_de_sentence_word) || !de_whole_word(sentence, start, i)) continue;
        // The word before, when it is one token of the span, may tie this one in.
        const bool tied = i > start && sentence.word_count(i - 1, i + 1) == 2 &&
                          (i - 1 == start || sentence.word_count(i - 2, i) == 2) &&
                          de_token_is(sentence, i - 1, is_de_symbol_word);
        if (i == start || !tied) return i;
    }
    return limit;
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    limit = std::min(limit, sentence.token_count());
    std::size_t furthest = start;
    // A dotted name holds no boundary and a "punkt" or "doppelpunkt".
    const std::size_t dotted = de_first_boundary(sentence, start, start, limit);
    if (sentence.tokens_passing(start, dotted, holds_de_punkt) > 0) furthest = dotted;
    // An e-mail address holds no boundary after its "at"; the words before it are free.
    for (std::size_t at = limit; at > start + 1; --at) {
        if (!de_token_is(sentence, at - 1, is_de_at_word)) continue;
        furthest = std::max(furthest, de_first_boundary(sentence, start, at, limit));
        break;
    }
    return furthest;
}

}  // namespace textnorm::itn::de::electronic
