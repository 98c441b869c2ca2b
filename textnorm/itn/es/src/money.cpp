/*
 * Writes spoken Spanish amounts of money with a currency symbol, such as "cinco dólares diez" as
 * "$5,10". parse() filters and lower-cases the span, then runs a fixed list of patterns over the
 * same text. Each pattern answers with an Outcome: a written amount ends the search, a refusal
 * ends it without a result, and "next" passes the text on. The patterns share the currency table,
 * and both its row order and the order of the patterns affect the result. reach() uses filters
 * built from that table and the cardinal number tables.
 */
#include "textnorm/itn/es/money.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"
#include "textnorm/text_util.h"

#include <array>

namespace textnorm::itn::es::money {

namespace {

using cardinal::Int128;
using textnorm::text::trim;

// The outcome of one pattern: a written amount, a refusal (the whole converter
// declines), or "not this pattern" (the next one is tried).
struct Outcome {
    // A failed number inside a pattern returns "next", which leaves the whole pattern and its
    // remaining rows; a plain continue in the loops only moves on to another row or word.
    enum class Kind { written, refused, next } kind;
    std::string text;
};
Outcome written(std::string text) { return {Outcome::Kind::written, std::move(text)}; }
Outcome refused() { return {Outcome::Kind::refused, {}}; }
Outcome next() { return {Outcome::Kind::next, {}}; }

std::optional<Int128> read(std::string_view text) { return cardinal::words_to_number(text); }

// The scale words that take "de" before the currency. "mil" is not among them, since "tres mil
// euros" has no "de"; large_amount() deals with it.
constexpr std::array<std::string_view, 4> kDeScales = {"millones", "millón", "billones", "billón"};
constexpr std::array<std::string_view, 5> kLargeScales = {"millones", "millón", "mil", "billones",
                                                          "billón"};

struct DigitWord {
    std::string_view word;
    char digit;
};
// Both "uno" and "un" stand for 1, and "cero" is listed so that zeros after the point are kept.
constexpr std::array<DigitWord, 11> kDigitWords = {{
    {"cero", '0'}, {"uno", '1'}, {"un", '1'},   {"dos", '2'},   {"tres", '3'}, {"cuatro", '4'},
    {"cinco", '5'}, {"seis", '6'}, {"siete", '7'}, {"ocho", '8'}, {"nueve", '9'},
}};

std::string pattern(std::string_view before, std::string_view word, std::string_view after) {
    return std::string(before) + std::string(word) + std::string(after);
}

// Every needle a pattern builds from a word holds the word, so a text
// without it is passed over before any needle is made.
bool absent(std::string_view text, std::string_view word) { return text.find(word) == std::string_view::npos; }

// "{symbol}{amount},{cents:02}"; a cent value of 100 or more cannot be written
// as cents, so the whole phrase is left alone.
Outcome with_cents(std::string_view symbol, Int128 amount, Int128 cents) {
    if (cents >= 100) return refused();
    // Cents are padded to two digits, so 5 cents after 3 euros give "€3,05" and not "€3,5".
    return written(std::string(symbol) + detail::to_decimal(amount) + "," + detail::two_digits(cents));
}

// "cinco dólares y diez dólares" splits at " dólares y " into "cinco" and "diez dólares", and
// gives "$5 y 10" with the symbol once. The same form of the word must stand in both places, so
// "un dólar y dos dólares" is not matched here.
Outcome two_amounts(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            if (absent(t, word)) continue;
            const std::string needle = pattern(" ", word, " y ");
            const auto pos = t.find(needle);
            if (pos == std::string_view::npos) continue;
            const std::string_view after = t.substr(pos + needle.size());
            const auto second_text = detail::strip_suffix(after, word);
            if (!second_text) continue;
            const auto first = read(t.substr(0, pos));
            const auto second = read(trim(*second_text));
            if (!first || !second) return next();
            return written(std::string(row.symbol) + detail::to_decimal(*first) + " y " +
                           detail::to_decimal(*second));
        }
    }
    return next();
}

// "a.b" written from the spoken digits after "punto".
std::optional<std::string> point_digits(std::string_view text) {
    std::string digits;
    for (const auto word : detail::words(text)) {
        bool found = false;
        for (const auto& row : kDigitWords) {
            if (row.word == word) {
                digits += row.digit;
                found = true;
                break;
            }
        }
        if (found) continue;
        const auto value = read(word);
        if (!value) return std::nullopt;
        digits += detail::to_decimal(*value);
    }
    return digits;
}

// Keeps the scale as a word: "tres mil millones de euros" loses "de euros", then "millones", and
// the remaining "tres mil" gives "€3000 millones". With a spoken point, "dos punto cinco millones
// de dólares" gives "$2.5 millones". This form uses a point, while with_cents() writes a comma.
Outcome scale_amount(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            if (absent(t, word)) continue;
            const auto front = detail::strip_suffix(t, pattern("de ", word, ""));
            if (!front) continue;
            const std::string_view before = trim(*front);
            for (const auto scale : kDeScales) {
                const auto number_text = detail::strip_suffix(before, scale);
                if (!number_text) continue;
                const std::string_view number = trim(*number_text);
                const std::string symbol(row.symbol);
                if (const auto parts = detail::split_first(number, " punto ")) {
                    const auto whole = read(trim(parts->before));
                    const auto digits = point_digits(trim(parts->after));
                    if (!whole || !digits) return next();
                    return written(symbol + detail::to_decimal(*whole) + "." + *digits + " " +
                                   std::string(scale));
                }
                const auto amount = read(number);
                if (!amount) return next();
                return written(symbol + detail::to_decimal(*amount) + " " + std::string(scale));
            }
        }
    }
    return next();
}

// A substring test, so "mil" is also found inside "millones". It only decides whether reading the
// number is worthwhile; large_amount() checks the value itself.
bool has_large_scale(std::string_view text) {
    for (const auto scale : kLargeScales) {
        if (text.find(scale) != std::string_view::npos) return true;
    }
    return false;
}

// Writes amounts from 1000 up in full digits: "tres mil euros" gives "€3000". It runs after
// scale_amount(), which has already taken phrases that keep their scale word before "de".
Outcome large_amount(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            const auto front = detail::strip_suffix(t, word);
            if (!front) continue;
            const std::string_view number = trim(*front);
            if (number.empty() || !has_large_scale(number)) continue;
            const auto amount = read(number);
            if (!amount) return next();
            if (*amount <= 999) continue;
            return written(std::string(row.symbol) + detail::to_decimal(*amount));
        }
    }
    return next();
}

Outcome cents_at_end(std::string_view t) {
    // The bare space must stay last. It would also match in "dólares y diez" and leave "y diez" as
    // the cents instead of "diez".
    static constexpr std::array<std::string_view, 3> kJoins = {" y ", " con ", " "};
    for (const auto& row : CURRENCIES()) {
        for (const auto cent : row.cents) {
            const auto front = detail::strip_suffix(t, cent);
            if (!front) continue;
            const std::string_view r = trim(*front);
            for (const auto word : row.words) {
                if (absent(r, word)) continue;
                for (const auto join : kJoins) {
                    // The join after the word keeps "dólar" from matching inside "dólares". For
                    // "cinco dólares y diez centavos", r is "cinco dólares y diez", and only
                    // "dólares y " splits it, into 5 and 10, giving "$5,10".
                    const auto parts = detail::split_first(r, pattern("", word, join));
                    if (!parts) continue;
                    const auto amount = read(parts->before);
                    const auto cents = read(trim(parts->after));
                    if (!amount || !cents) return next();
                    return with_cents(row.symbol, *amount, *cents);
                }
            }
        }
    }
    return next();
}

// Handles cents said without a cent word: "cinco dólares diez" gives "$5,10". For "cinco dólares
// con diez" the part after the currency is "con diez", which is no number, so the text passes on
// to amount_con_cents_outcome().
Outcome cents_after_currency(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            if (absent(t, word)) continue;
            const auto parts = detail::split_first(t, pattern(" ", word, " "));
            if (!parts) continue;
            bool ends_with_cents = false;
            for (const auto cent : row.cents) ends_with_cents = ends_with_cents || parts->after.ends_with(cent);
            // A closing cent word belongs to cents_at_end(), which has already had its turn in
            // parse().
            if (ends_with_cents) continue;
            const auto amount = read(parts->before);
            const auto cents = read(parts->after);
            if (!amount || !cents) return next();
            return with_cents(row.symbol, *amount, *cents);
        }
    }
    return next();
}

Outcome amount_con_cents_outcome(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            if (absent(t, word)) continue;
            const auto parts = detail::split_first(t, pattern(" ", word, " con "));
            if (!parts) continue;
            const auto amount = read(parts->before);
            const auto cents = read(parts->after);
            if (!amount || !cents) return next();
            return with_cents(row.symbol, *amount, *cents);
        }
    }
    return next();
}

// With no currency named, the cent word alone picks the symbol: "cincuenta centavos" gives "$0,50"
// and "cincuenta céntimos" gives "€0,50".
Outcome cents_only_outcome(std::string_view t) {
    struct Ending {
        std::string_view word;
        std::string_view prefix;
    };
    static constexpr std::array<Ending, 4> kEndings = {{
        {"centavos", "$"}, {"centavo", "$"}, {"céntimos", "€"}, {"céntimo", "€"},
    }};
    for (const auto& ending : kEndings) {
        const auto front = detail::strip_suffix(t, ending.word);
        if (!front || trim(*front).empty()) continue;
        const auto cents = read(trim(*front));
        if (!cents) return next();
        return with_cents(ending.prefix, 0, *cents);
    }
    return next();
}

// Takes the symbol from the first row that lists the cent word, which for "centavos" would be
// "US$". parse() therefore runs cents_only_outcome() first, and what is left for this pattern
// there is "chon" and "chones": "cincuenta chones" gives "₩0,50".
Outcome cents_with_currency_outcome(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto cent : row.cents) {
            const auto front = detail::strip_suffix(t, cent);
            if (!front || trim(*front).empty()) continue;
            const auto cents = read(trim(*front));
            if (!cents) return next();
            return with_cents(row.symbol, 0, *cents);
        }
    }
    return next();
}

// The currency word needs no space in front of it, unlike the units in measure, so a number glued
// to its currency can still be split and read. The first word that ends the text decides.
Outcome amount_with_currency_outcome(std::string_view t) {
    for (const auto& row : CURRENCIES()) {
        for (const auto word : row.words) {
            const auto front = detail::strip_suffix(t, word);
            if (!front || trim(*front).empty()) continue;
            const auto amount = read(trim(*front));
            if (!amount) return next();
            return written(std::string(row.symbol) + detail::to_decimal(*amount));
        }
    }
    return next();
}

// Every pattern looks for a currency or cent word of the table.
bool holds_es_money_word(std::string_view token_lower) {
    // Built once from the words and cents of every row, so a new currency reaches both parse() and
    // reach() through the table.
    static const PhraseWords words = [] {
        std::vector<std::string_view> phrases;
        for (const auto& row : CURRENCIES()) {
            phrases.insert(phrases.end(), row.words.begin(), row.words.end());
            phrases.insert(phrases.end(), row.cents.begin(), row.cents.end());
        }
        return PhraseWords(phrases);
    }();
    return words.held_by(token_lower);
}
constexpr TokenFilter kEsMoneyWords{.any = holds_es_money_word};

// Folds a refusal and "next" into the same empty result, because callers of a single pattern have
// no following pattern to try.
std::optional<std::string> text_of(const Outcome& outcome) {
    if (outcome.kind != Outcome::Kind::written) return std::nullopt;
    return outcome.text;
}

}  // namespace

// Longer names must stay above the short names they start with. In "cinco pesos mexicanos y diez
// centavos" the row for "pesos" would split after "pesos " and leave "mexicanos y diez", which
// ends cents_at_end() without a result; with "pesos mexicanos" first the text gives "Mex$5,10".
// Rows without cent words can still carry cents through the patterns that need none, as in "cinco
// pesetas con diez".
const std::vector<Currency>& CURRENCIES() {
    static const std::vector<Currency> rows = {
        {{"dólares estadounidenses", "dólares americanos"}, "US$", {"centavos", "centavo"}},
        {{"pesos mexicanos", "peso mexicano"}, "Mex$", {"centavos", "centavo"}},
        {{"dólar", "dólares"}, "$", {"centavos", "centavo", "céntimos", "céntimo"}},
        {{"euro", "euros"}, "€", {"centavos", "centavo", "céntimos", "céntimo"}},
        {{"peso", "pesos"}, "$", {"centavos", "centavo"}},
        {{"yen", "yenes"}, "¥", {"centavos", "centavo"}},
        {{"peseta", "pesetas"}, "₧", {}},
        {{"colón", "colones"}, "₡", {}},
        {{"won", "wones"}, "₩", {"chon", "chones"}},
        {{"quetzal", "quetzales"}, "q", {}},
    };
    return rows;
}

// This and the three functions below run one pattern on the text as given. They do not lower-case
// it or apply the filter of parse(), so the caller has to pass lower-case text to match the table.
std::optional<std::string> amount_con_cents(std::string_view text) {
    return text_of(amount_con_cents_outcome(text));
}

std::optional<std::string> amount_with_currency(std::string_view text) {
    return text_of(amount_with_currency_outcome(text));
}

std::optional<std::string> cents_only(std::string_view text) {
    return text_of(cents_only_outcome(text));
}

std::optional<std::string> cents_with_currency(std::string_view text) {
    return text_of(cents_with_currency_outcome(text));
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kEsMoneyWords)) return std::nullopt;
    const std::string lowered = detail::lowered(span);
    const std::string_view t = lowered;
    // A span of one word is left alone, even if it glues a number to a currency.
    if (t.find(' ') == std::string_view::npos) return std::nullopt;

    using Pattern = Outcome (*)(std::string_view);
    // A to E, then the fallbacks F1 to F4; the first written amount wins.
    static constexpr std::array<Pattern, 9> kPatterns = {
        two_amounts,  scale_amount,         large_amount,
        cents_at_end, cents_after_currency, amount_con_cents_outcome,
        amount_with_currency_outcome, cents_only_outcome, cents_with_currency_outcome};
    for (const auto pattern_fn : kPatterns) {
        Outcome outcome = pattern_fn(t);
        // The explicit move matters: a member of a local object is not moved by a plain return, so
        // the string would be copied.
        if (outcome.kind == Outcome::Kind::written) return std::move(outcome.text);
        // A refusal has to stop the loop here, so that no later pattern writes an amount for a
        // phrase whose cents are out of range.
        if (outcome.kind == Outcome::Kind::refused) return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// Every word of an amount: number words, "y", "con", "de", "punto", and the
// currency and cent words, glued or not.
bool is_es_money_token(std::string_view token_lower) {
    static const WordPieces pieces = [] {
        // The joining words used by the patterns. A pattern that accepts a new one needs it listed
        // here as well, or reach() will not recognize it as part of an amount.
        std::vector<std::string_view> words = {"y", "con", "de", "punto"};
        for (const auto* table : {&cardinal::ONES(), &cardinal::TENS(), &cardinal::HUNDREDS()}) {
            for (const auto& [word, value] : *table) words.push_back(word);
        }
        for (const auto& [word, value] : cardinal::SCALES()) words.push_back(word);
        for (const auto& row : CURRENCIES()) {
            for (const auto phrase : row.words) {
                // The filter sees one token at a time, so names such as "dólares estadounidenses"
                // are entered as separate words.
                for (const auto word : detail::words(phrase)) words.push_back(word);
            }
            for (const auto phrase : row.cents) {
                for (const auto word : detail::words(phrase)) words.push_back(word);
            }
        }
        return WordPieces(words);
    }();
    return pieces.spell(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // Both conditions are needed: number words and "y" or "de" also occur in text that has nothing
    // to do with money, so a currency or cent word is asked for too.
    return sentence.reach(start, limit, TokenFilter{.all = is_es_money_token, .any = holds_es_money_word});
}

}  // namespace textnorm::itn::es::money
