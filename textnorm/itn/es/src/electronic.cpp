#include "textnorm/itn/es/electronic.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace textnorm::itn::es::electronic {

namespace {

// Spoken symbol and letter names; longer entries come before the one-word
// entries that share their first word.
struct Entry {
    std::array<std::string_view, 3> words;  // unused trailing slots are empty
    std::size_t count;
    std::string_view written;
};

constexpr std::array<Entry, 28> kEntries = {{
    {{"dos", "puntos", ""}, 2, ":"},
    {{"signo", "de", "interrogación"}, 3, "?"},
    {{"signo", "igual", ""}, 2, "="},
    {{"doble", "ve", ""}, 2, "w"},
    {{"i", "griega", ""}, 2, "y"},
    {{"arroba", "", ""}, 1, "@"},
    {{"punto", "", ""}, 1, "."},
    {{"barra", "", ""}, 1, "/"},
    {{"guion", "", ""}, 1, "-"},
    {{"guión", "", ""}, 1, "-"},
    {{"te", "", ""}, 1, "t"},
    {{"pe", "", ""}, 1, "p"},
    {{"ce", "", ""}, 1, "c"},
    {{"de", "", ""}, 1, "d"},
    {{"ge", "", ""}, 1, "g"},
    {{"ka", "", ""}, 1, "k"},
    {{"cu", "", ""}, 1, "q"},
    {{"ye", "", ""}, 1, "y"},
    {{"ese", "", ""}, 1, "s"},
    {{"efe", "", ""}, 1, "f"},
    {{"ene", "", ""}, 1, "n"},
    {{"eme", "", ""}, 1, "m"},
    {{"ele", "", ""}, 1, "l"},
    {{"ere", "", ""}, 1, "r"},
    {{"jota", "", ""}, 1, "j"},
    {{"zeta", "", ""}, 1, "z"},
    {{"hache", "", ""}, 1, "h"},
    {{"equis", "", ""}, 1, "x"},
}};

// Words that belong to the sentence around an address, never to the address
// itself: articles, prepositions, conjunctions, pronouns and the common verbs
// said before one ("escribe a juan arroba ..."). The user name starts after
// the last of them and the host ends before the first.
constexpr std::array<std::string_view, 52> kSentenceWords = {
    "a",       "y",        "o",       "e",        "u",       "de",      "te",      "el",
    "la",      "los",      "las",     "lo",       "al",      "del",     "en",      "con",
    "por",     "para",     "sin",     "desde",    "hasta",   "que",     "pero",    "yo",
    "tú",      "él",       "ella",    "usted",    "me",      "se",      "nos",     "le",
    "les",     "mi",       "mis",     "tu",       "su",      "sus",     "es",      "son",
    "está",    "escribe",  "escríbeme", "escríbele", "escribir", "envía", "envíame", "envíale",
    "enviar",  "manda",    "mándame", "contacta"};

const Entry* match(const std::vector<std::string_view>& words, std::size_t at) {
    for (const auto& entry : kEntries) {
        if (at + entry.count > words.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < entry.count && same; ++k) same = words[at + k] == entry.words[k];
        if (same) return &entry;
    }
    return nullptr;
}

std::size_t count_occurrences(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (auto pos = text.find(needle); pos != std::string_view::npos;
         pos = text.find(needle, pos + needle.size())) {
        ++count;
    }
    return count;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

enum class Kind {
    at,       // "arroba"
    symbol,   // a separator or other symbol name
    spelled,  // a letter name, a one-letter word or a digit word
    word,     // any other word, copied
    dropped,  // a one-byte word that is neither letter nor digit word
};

// One table entry or one word of the lower-cased text, with its written form.
struct Token {
    std::size_t first;  // index of its first word
    std::size_t count;  // words consumed
    Kind kind;
    std::string written;
};

std::vector<Token> tokenize(const std::vector<std::string_view>& words) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string_view word = words[i];
        if (const Entry* entry = match(words, i)) {
            Kind kind = Kind::symbol;
            if (entry->written == "@") {
                kind = Kind::at;
            } else if (entry->written.size() == 1 && is_ascii_letter(entry->written[0])) {
                kind = Kind::spelled;
            }
            tokens.push_back({i, entry->count, kind, std::string(entry->written)});
            i += entry->count;
            continue;
        }
        if (word.size() == 1 && is_ascii_letter(word[0])) {
            tokens.push_back({i, 1, Kind::spelled, std::string(word)});
        } else if (const auto digit = cardinal::word_to_digit(word)) {
            tokens.push_back({i, 1, Kind::spelled, std::string(1, static_cast<char>('0' + *digit))});
        } else if (word.size() > 1) {
            tokens.push_back({i, 1, Kind::word, std::string(word)});
        } else {
            tokens.push_back({i, 1, Kind::dropped, {}});
        }
        ++i;
    }
    return tokens;
}

bool is_mark(Kind kind) { return kind == Kind::at || kind == Kind::symbol; }

// A sentence word next to "arroba" or a separator is part of the address
// ("correo punto es", "a arroba b"), and one after a spelled character is a
// letter of a spelled run ("pe de efe").
bool is_sentence_word(const std::vector<Token>& tokens, const std::vector<std::string_view>& words,
                      std::size_t k) {
    const Token& token = tokens[k];
    if (token.count != 1) return false;
    const std::string_view word = words[token.first];
    if (std::find(kSentenceWords.begin(), kSentenceWords.end(), word) == kSentenceWords.end()) {
        return false;
    }
    if (k > 0 && (is_mark(tokens[k - 1].kind) ||
                  (token.kind == Kind::spelled && tokens[k - 1].kind == Kind::spelled))) {
        return false;
    }
    return !(k + 1 < tokens.size() && is_mark(tokens[k + 1].kind));
}

// A dotted name or path starts with a symbol, a spelled character or a word
// tied to the next by a symbol; otherwise its first word belongs to the
// sentence ("visita ejemplo punto com ...") and is not glued in.
bool starts_address(const std::vector<Token>& tokens, const std::vector<std::string_view>& words) {
    if (tokens.empty()) return false;
    const Token& first = tokens.front();
    if (first.kind == Kind::symbol) return true;
    if (is_sentence_word(tokens, words, 0)) return false;
    if (first.kind == Kind::spelled) return true;
    return tokens.size() > 1 && tokens[1].kind == Kind::symbol;
}

std::string written_of(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) out += tokens[k].written;
    return out;
}

// The converted address between the words of the sentence around it, which
// keep their spoken form.
struct Address {
    std::size_t from;  // first token
    std::size_t to;    // one past the last token
};

// Index of the first word after the tokens before `to`.
std::size_t word_end(const std::vector<Token>& tokens, std::size_t to, std::size_t word_count) {
    return to < tokens.size() ? tokens[to].first : word_count;
}

std::string assemble(const std::vector<Token>& tokens, const std::vector<std::string_view>& spoken,
                     Address address) {
    const std::size_t first_word = tokens[address.from].first;
    const std::size_t end_word = word_end(tokens, address.to, spoken.size());
    std::string out = detail::join(spoken, 0, first_word);
    if (!out.empty()) out += ' ';
    out += written_of(tokens, address.from, address.to);
    if (end_word < spoken.size()) {
        out += ' ';
        out += detail::join(spoken, end_word, spoken.size());
    }
    return out;
}

// After the last symbol of tokens[from, end) the address holds one label: one
// word or one run of spelled characters. A further word was said after the
// address ("punto es mañana") and stays a word of its own.
std::size_t one_label_end(const std::vector<Token>& tokens, std::size_t from, std::size_t end) {
    std::size_t last = end;
    for (std::size_t k = from; k < end; ++k) {
        if (is_mark(tokens[k].kind)) last = k;
    }
    if (last == end || last + 2 >= end) return end;
    if (tokens[last + 1].kind != Kind::spelled) return last + 2;
    std::size_t k = last + 1;
    while (k < end && tokens[k].kind == Kind::spelled) ++k;
    return k;
}

std::size_t address_end(const std::vector<Token>& tokens, const std::vector<std::string_view>& words,
                        std::size_t from) {
    std::size_t end = tokens.size();
    for (std::size_t k = from; k < tokens.size(); ++k) {
        if (is_sentence_word(tokens, words, k)) {
            end = k;
            break;
        }
    }
    return one_label_end(tokens, from, end);
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    const bool has_at = t.find("arroba") != std::string::npos;
    if (!has_at && t.find("punto") == std::string::npos && t.find("barra") == std::string::npos) {
        return std::nullopt;
    }
    const auto words = detail::words(t);
    if (words.size() < 3) return std::nullopt;
    // Words outside the address keep their spoken case; lower-casing never
    // adds or removes white space, so both splits line up word for word.
    auto spoken = detail::words(textnorm::text::trim(span));
    if (spoken.size() != words.size()) spoken = words;

    const std::vector<Token> tokens = tokenize(words);
    const auto at = std::find_if(tokens.begin(), tokens.end(),
                                 [](const Token& token) { return token.kind == Kind::at; });
    Address address{0, tokens.size()};
    if (at != tokens.end()) {
        const auto at_index = static_cast<std::size_t>(at - tokens.begin());
        for (std::size_t k = 0; k < at_index; ++k) {
            if (is_sentence_word(tokens, words, k)) address.from = k + 1;
        }
        // No word left for the user name: not an address.
        if (address.from == at_index) return std::nullopt;
        address.to = address_end(tokens, words, at_index + 1);
        // Nor without a host.
        if (address.to == at_index + 1) return std::nullopt;
    } else {
        if (!starts_address(tokens, words)) return std::nullopt;
        address.to = address_end(tokens, words, 0);
        const std::string body = detail::join(words, 0, word_end(tokens, address.to, words.size()));
        const std::size_t separators = count_occurrences(body, "punto") +
                                       count_occurrences(body, "barra") +
                                       count_occurrences(body, "dos puntos");
        if (separators < 2) return std::nullopt;
    }
    const std::string written = written_of(tokens, address.from, address.to);
    if (written.empty()) return std::nullopt;
    const std::size_t end_word = word_end(tokens, address.to, words.size());
    if (written == detail::join(words, tokens[address.from].first, end_word)) return std::nullopt;
    return assemble(tokens, spoken, address);
}

namespace {

// Every address holds "arroba", "punto" or "barra"; the words of the sentence
// around it may be anything.
bool holds_es_address_word(std::string_view token_lower) {
    static const PhraseWords words({"arroba", "punto", "barra"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.any = holds_es_address_word});
}

}  // namespace textnorm::itn::es::electronic
