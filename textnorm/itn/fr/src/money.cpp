/*
 * Writes spoken French amounts of money, in two ways. large_amount handles a scale word followed
 * by "de" or "d'" and keeps the words from the scale on, so "deux millions d'euros" becomes "2
 * millions d'euros". Otherwise small_amount goes through the currency table, where read_name looks
 * for an amount around a currency name and minor_alone for a bare minor unit, as in "cinquante
 * centimes". Both ways read their main amounts through parse_amount, and parse tries the large
 * form first.
 */
#include "textnorm/itn/fr/money.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/itn/fr/decimal.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>
#include <span>

namespace textnorm::itn::fr::money {

namespace {

constexpr std::array<std::string_view, 10> kScales = {
    "trillions", "trillion", "billiards", "billiard", "billions",
    "billion",   "milliards", "milliard", "millions", "million"};

constexpr std::array<std::string_view, 2> kCentimes = {"centimes", "centime"};
constexpr std::array<std::string_view, 1> kPence = {"pence"};

// The span of minor names refers to the constant arrays above, which live as long as the program.
// An empty span means the currency has no minor unit that is read by name.
struct Currency {
    std::array<std::string_view, 2> names;  // plural first
    std::string_view sign;
    std::span<const std::string_view> minor_names;
    bool minor_alone;
};

// Order decides who gets a shared minor unit: a bare "cinquante centimes" is taken by the euro,
// which stands before the Swiss franc, and gives "0,50 €".
const std::array<Currency, 6> kCurrencies = {{
    {{"euros", "euro"}, "€", kCentimes, true},
    {{"dollars", "dollar"}, "$", {}, false},
    {{"livres", "livre"}, "£", kPence, true},
    {{"francs suisses", "franc suisse"}, "CHF", kCentimes, true},
    {{"wons", "won"}, "₩", {}, false},
    {{"yens", "yen"}, "¥", {}, false},
}};

std::string pattern(std::string_view before, std::string_view word, std::string_view after) {
    return std::string(before) + std::string(word) + std::string(after);
}

// A minor amount is a whole number of cents: "12,100 €" or "12,5,5 €" would
// read as another amount.
bool is_minor_amount(std::string_view digits) {
    return !digits.empty() && digits.size() <= 2 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Joins a whole amount and its cents: "12" and "5" give "12,05 €". An amount that already has a
// comma is refused, since it has its decimals, and so is a minor part with a sign, as only digits
// pass.
std::optional<std::string> with_minor(const std::optional<std::string>& amount,
                                      const std::optional<std::string>& minor, std::string_view sign) {
    if (!amount || !minor || amount->find(',') != std::string::npos || !is_minor_amount(*minor)) {
        return std::nullopt;
    }
    return *amount + "," + detail::pad2(*minor) + " " + std::string(sign);
}

std::optional<std::string> large_amount(const std::string& working) {
    // "deux-millions d'euros" is first rewritten to "deux millions d'euros", because the search
    // below needs a space before the scale word.
    std::string copy = working;
    for (const std::string_view scale : kScales) {
        if (copy.find(scale) == std::string::npos) continue;  // neither needle can occur
        copy = detail::replace_all(copy, pattern("-", scale, ""), pattern(" ", scale, ""));
    }
    // Scales are tried in table order, not in the order they are spoken. One that is present but
    // not followed by a joining word is passed over.
    for (const std::string_view scale : kScales) {
        if (copy.find(scale) == std::string::npos) continue;
        for (const std::string_view tail : {std::string_view(" de "), std::string_view(" d'"),
                                            std::string_view(" d\u2019")}) {
            const std::size_t at = copy.find(pattern(" ", scale, tail));
            if (at == std::string::npos) continue;
            const auto amount = parse_amount(std::string_view(copy).substr(0, at));
            if (!amount) return std::nullopt;
            // Starting one past the space keeps the scale word, the joining word and everything
            // after them, in lower case. The rest is copied unchecked, so the currency stays a
            // word and no sign is written.
            return *amount + " " + copy.substr(at + 1);
        }
    }
    return std::nullopt;
}

// next lets the other names of the currency be tried; abandon gives up on the whole currency, its
// bare minor unit included.
enum class Outcome { result, abandon, next };

struct Step {
    Outcome outcome;
    std::optional<std::string> written;
};

// Tries three forms in turn: "douze euros et cinquante centimes", with or without the minor name,
// then "douze euros cinquante", then "douze euros". The first two give "12,50 €", the last "12 €".
Step read_name(std::string_view text, const Currency& currency, std::string_view name) {
    // Every needle below holds the name.
    if (text.find(name) == std::string_view::npos) return {Outcome::next, std::nullopt};
    const std::string with_et = pattern(" ", name, " et ");
    if (const std::size_t at = text.find(with_et); at != std::string_view::npos) {
        const std::string_view before = text.substr(0, at);
        const std::string_view remainder = text.substr(at + with_et.size());
        const auto minor_name = std::find_if(currency.minor_names.begin(), currency.minor_names.end(),
                                             [&](std::string_view m) { return remainder.ends_with(m); });
        if (minor_name != currency.minor_names.end()) {
            const auto minor = parse_amount(text::trim(remainder.substr(0, remainder.size() - minor_name->size())));
            auto written = with_minor(parse_amount(before), minor, currency.sign);
            // Once a minor name has matched, a part that does not read rules the currency out; the
            // looser forms below are not tried.
            if (!written) return {Outcome::abandon, std::nullopt};
            return {Outcome::result, std::move(written)};
        }
        // A remainder that is no amount is not a failure here, and the text goes on to the next
        // forms.
        if (const auto minor = parse_amount(remainder)) {
            auto written = with_minor(parse_amount(before), minor, currency.sign);
            if (!written) return {Outcome::abandon, std::nullopt};
            return {Outcome::result, std::move(written)};
        }
    }
    const std::string spaced = pattern(" ", name, " ");
    // The size test asks for words after the name; a text that ends with the name belongs to the
    // last form.
    if (const std::size_t at = text.find(spaced); at != std::string_view::npos && at + spaced.size() < text.size()) {
        auto written = with_minor(parse_amount(text.substr(0, at)), parse_amount(text.substr(at + spaced.size())),
                                  currency.sign);
        if (written) return {Outcome::result, std::move(written)};
    }
    const std::string last = pattern(" ", name, "");
    if (text.ends_with(last)) {
        const auto amount = parse_amount(text::trim(text.substr(0, text.size() - last.size())));
        if (!amount) return {Outcome::abandon, std::nullopt};
        return {Outcome::result, *amount + " " + std::string(currency.sign)};
    }
    return {Outcome::next, std::nullopt};
}

// The needle with a space in front makes the minor name a word of its own with something before
// it, so "centimes" by itself gives nothing.
std::optional<std::string> minor_alone(std::string_view text, const Currency& currency) {
    for (const std::string_view minor : currency.minor_names) {
        if (!text.ends_with(minor)) continue;  // nor with " " + minor
        const std::string last = pattern(" ", minor, "");
        if (!text.ends_with(last)) continue;
        const std::string before = text::to_lower(text::trim(text.substr(0, text.size() - last.size())));
        const auto value = cardinal::words_to_number(before);
        // "cinq centimes" gives "0,05 €", while "cent centimes" is refused because 100 does not
        // fit in two places after the comma.
        if (value && *value < 100) {
            return "0," + detail::pad2(detail::to_decimal(*value)) + " " + std::string(currency.sign);
        }
    }
    return std::nullopt;
}

std::optional<std::string> small_amount(std::string_view text) {
    for (const Currency& currency : kCurrencies) {
        bool abandoned = false;
        for (const std::string_view name : currency.names) {
            Step step = read_name(text, currency, name);
            if (step.outcome == Outcome::result) return std::move(step.written);
            // Only this currency is given up; the loop goes on with the next one.
            if (step.outcome == Outcome::abandon) {
                abandoned = true;
                break;
            }
        }
        if (abandoned || !currency.minor_alone) continue;
        if (auto written = minor_alone(text, currency)) return written;
    }
    return std::nullopt;
}

// Large amounts look for a scale word, the others for a currency or minor
// unit name of the table.
bool holds_fr_money_word(std::string_view token_lower) {
    // Filled from the tables that parse uses, so a new currency is known here at once. For reach,
    // its words must also be spelled by the pieces in fr_text.cpp.
    static const PhraseWords words = [] {
        std::vector<std::string_view> phrases(kScales.begin(), kScales.end());
        for (const Currency& currency : kCurrencies) {
            phrases.insert(phrases.end(), currency.names.begin(), currency.names.end());
            phrases.insert(phrases.end(), currency.minor_names.begin(), currency.minor_names.end());
        }
        return PhraseWords(phrases);
    }();
    return words.held_by(token_lower);
}
// There is no test on all tokens, because a large amount may carry any words after its scale.
constexpr TokenFilter kFrMoneyWords{.any = holds_fr_money_word};

}  // namespace

// Lower-cases its input itself, so callers may pass words in any case. Whole amounts come back
// grouped, "1 200", and one beyond 64 bits gives nullopt; amounts with "virgule" are left to the
// decimal reader.
std::optional<std::string> parse_amount(std::string_view input) {
    const std::string_view trimmed = text::trim(input);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = text::to_lower(trimmed);
    if (lowered == "zero" || lowered == "zéro") return std::string("0");
    if (lowered.find(" virgule ") != std::string::npos || lowered.find("virgule ") != std::string::npos) {
        return decimal::parse(lowered);
    }
    const auto value = cardinal::words_to_number(lowered);
    if (!value) return std::nullopt;
    const auto whole = detail::to_int64(*value);
    if (!whole) return std::nullopt;
    return detail::group_thousands(detail::to_decimal(*whole));
}

std::optional<std::string> parse(const SpanText& span) {
    // Leaves early, before the text is copied, when no token holds a scale, currency or minor
    // word.
    if (!span.passes(kFrMoneyWords)) return std::nullopt;
    const std::string working = detail::lowered(span);
    // The large form has to go first: "deux millions de dollars" also ends with a currency name,
    // and read_name would take "deux millions de" as the amount.
    if (auto written = large_amount(working)) return written;
    return small_amount(working);
}

namespace {

// These two stems occur in all ten entries of kScales, singular and plural; a scale without them
// would not extend the reach.
bool holds_fr_money_scale(std::string_view token_lower) {
    return token_lower.find("illion") != std::string_view::npos || token_lower.find("illiard") != std::string_view::npos;
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // The scale word must lie within the number phrase itself, so this end is found before the
    // reach is widened.
    const std::size_t end = detail::number_phrase_reach(sentence, start, limit, holds_fr_money_word);
    // A large amount copies whatever follows its scale word and "de".
    if (sentence.tokens_passing(start, end, holds_fr_money_scale) > 0) return std::min(limit, sentence.token_count());
    return end;
}

}  // namespace textnorm::itn::fr::money
