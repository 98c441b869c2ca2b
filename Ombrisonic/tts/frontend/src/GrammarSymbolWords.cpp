/*
 * Rewrites signs, scores, addresses and fractions into Spanish or French words around a call to
 * the grammar. spoken prepares the text before RuvoTextNormalizer reads it; signsLeft and then
 * serialsSaid clean up what remains afterwards. Each step is a pattern replacement whose result
 * feeds the next, so the order of steps matters. The language tables supply the words, and the
 * compiled patterns are shared by all calls. Other languages go straight to RuvoTextNormalizer.
 */
#include "ombrisonic/tts/frontend/GrammarSymbolWords.h"

#include "FrontendText.h"
#include "SignSteps.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic::GrammarSymbolWords {
namespace {

// The lookarounds decide what stays untouched. "1.5GB" is no glued unit, because its 5 follows a
// point. "€1,000" keeps its zeros, because after two of them a third digit follows. In gluedDigits
// the three groups tell where the letters are: on both sides, only before, or only after;
// serialsSaid depends on that order.
struct Patterns {
    // A unit glued to its number ("883ms", "7B"), which the grammar reads only apart.
    std::unique_ptr<icu::RegexPattern> gluedUnit =
        detail::compilePattern(uR"((?<![\p{L}0-9.,])([0-9]+)(ms|B|K|KB|MB|GB|TB)(?![\p{L}0-9]))");
    // A currency sign glued to its amount, which the grammar reads only apart.
    std::unique_ptr<icu::RegexPattern> gluedSign =
        detail::compilePattern(uR"((?<=[0-9])([\u20AC\u00A3\u00A5$])(?![0-9\p{L}]))");
    // An amount after its sign with no cents ("€81.0"), which the grammar's
    // money reading declines.
    std::unique_ptr<icu::RegexPattern> zeroCents =
        detail::compilePattern(uR"(([\u20AC\u00A3\u00A5$]\s?[0-9]+)[.,]0{1,2}(?![0-9]))");
    // A sign the grammar left after the amount it read.
    std::unique_ptr<icu::RegexPattern> signAfter =
        detail::compilePattern(uR"((?<=\p{L})\s?([\u20AC\u00A3\u00A5$])(?![0-9\p{L}]))");
    // Digits the grammar left glued to letters ("A4", "MP3", "3D"): a serial.
    std::unique_ptr<icu::RegexPattern> gluedDigits = detail::compilePattern(
        uR"((?<=[A-Za-z])([0-9]+)(?=[A-Za-z])|(?<=[A-Za-z])([0-9]+)(?![0-9]|[.,:][0-9])|(?<![0-9.,:])([0-9]+)(?=[A-Za-z]))");
};

// Compiled on the first call and then only read; each search makes its own matcher.
const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// alone is used when no whole number precedes the sign, afterWhole when one does: in Spanish "½"
// gives "un medio" and "2½" gives "2 y medio".
struct Fraction {
    std::string_view alone;
    std::string_view afterWhole;
};

// The words of one language; fractions in the order of kFractionSigns.
struct Words {
    // Filled by position in the tables below, so a new field or a changed order must be carried
    // through each table.
    std::string_view version, point, colon, port, hashtag, number, at, andWord, plus, equals, one;
    std::string_view score;  // between a game's two numbers, as the grammar reads "3:1"
    std::array<Fraction, 6> fractions;
    // Halves to tenths, one and many; index 2 is halves.
    detail::signs::Denominators denominators;
    // Euro, pound, yen, dollar.
    std::array<std::string_view, 4> currencies;
};

// Must keep the order of Words::currencies, since signsLeft uses the index found here to pick the
// word.
constexpr std::array<std::string_view, 4> kCurrencySigns{"\u20AC", "\u00A3", "\u00A5", "$"};

// The index found here picks the row of Words::fractions, so both must change together.
constexpr std::array<std::string_view, 6> kFractionSigns{"\u00BD", "\u2153", "\u2154", "\u00BC", "\u00BE", "\u215B"};

constexpr Words kSpanish{"versi\u00F3n", "punto", "dos puntos", "puerto", "hashtag", "n\u00FAmero", "arroba", "y",
                         "m\u00E1s", "igual a", "un", "a",
                         {{{"un medio", "medio"},
                           {"un tercio", "un tercio"},
                           {"dos tercios", "dos tercios"},
                           {"un cuarto", "cuarto"},
                           {"tres cuartos", "tres cuartos"},
                           {"un octavo", "un octavo"}}},
                         detail::signs::kSpanishDenominators,
                         {"euros", "libras", "yenes", "d\u00F3lares"}};
constexpr Words kFrench{"version", "point", "deux-points", "port", "hashtag", "num\u00E9ro", "arobase", "et", "plus",
                        "\u00E9gale", "un", "\u00E0",
                        {{{"un demi", "demi"},
                          {"un tiers", "un tiers"},
                          {"deux tiers", "deux tiers"},
                          {"un quart", "quart"},
                          {"trois quarts", "trois quarts"},
                          {"un huiti\u00E8me", "un huiti\u00E8me"}}},
                        detail::signs::kFrenchDenominators,
                        {"euros", "livres", "yens", "dollars"}};

// "2.1.3" -> "2 punto 1 punto 3".
std::string pointed(std::string_view number, const Words& words) {
    return detail::signs::pointed(number, " " + std::string(words.point) + " ");
}

using detail::signs::tagWords;

icu::UnicodeString replaced(const icu::RegexPattern& pattern, const icu::UnicodeString& text, std::string with) {
    // Capturing by reference is enough, since the rule runs only within this call.
    return detail::replaceMatches(pattern, text, [&with](const std::vector<std::string>&) {
        return std::optional<std::string>(with);
    });
}

// Turns what the grammar would misread or skip into words or separated parts, one pattern at a
// time. Each replacement sees the text left by the one before.
std::string spoken(std::string_view text, const Words& w, RuvoTextNormalizer::Language language) {
    const auto& p = patterns();
    const auto& shared = detail::signs::patterns(detail::signs::Letters::any);
    // One group sign at a time, so the grammar reads each digit alone.
    auto out = detail::replaceMatches(detail::bracketedIpv6PortPattern(), detail::toUnicode(text), [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(detail::signs::spelledAddress(g[1], w.colon, " ") + " " + std::string(w.port) + " " + g[2]);
    });
    out = detail::replaceMatches(detail::ipv6AddressPattern(), out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(detail::signs::spelledAddress(g[1], w.colon, " "));
    });
    out = detail::replaceMatches(*shared.hostPort, out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(pointed(g[1], w) + " " + std::string(w.port) + " " + g[2]);
    });
    out = detail::replaceMatches(*shared.version, out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(std::string(w.version) + " " + pointed(g[1], w));
    });
    out = detail::replaceMatches(*shared.fraction, out, [&w](const std::vector<std::string>& g) -> std::optional<std::string> {
        for (std::size_t k = 0; k < kFractionSigns.size(); ++k) {
            // The group is UTF-8, so it compares directly with the table; a sign missing from the
            // table is left alone.
            if (kFractionSigns[k] != g[2]) continue;
            const auto& row = w.fractions[k];
            if (g[1].empty()) return std::string(row.alone);
            return g[1] + " " + std::string(w.andWord) + " " + std::string(row.afterWhole);
        }
        return std::nullopt;
    });
    out = detail::replaceMatches(*shared.slashFraction, out, [&w](const std::vector<std::string>& g) -> std::optional<std::string> {
        const int top = std::stoi(g[1]);
        const int bottom = std::stoi(g[2]);
        // "24/7" is left as written rather than read as a fraction.
        if (top == 24 && bottom == 7) return std::nullopt;
        // bottom indexes the table unchecked, so the shared pattern must admit only denominators
        // the table holds.
        const auto& names = w.denominators[static_cast<std::size_t>(bottom)];
        // A top of 1 takes the language's word for one and the singular name; any other top keeps
        // its digits and takes the plural.
        return top == 1 ? std::string(w.one) + " " + std::string(names[0]) : g[1] + " " + std::string(names[1]);
    });
    out = detail::replaceMatches(*p.gluedUnit, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(g[1] + " " + g[2]);
    });
    // "€81.0" becomes "€81"; the group holds the sign and the whole amount.
    out = detail::replaceMatches(*p.zeroCents, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(g[1]);
    });
    // "50€" becomes "50 €". The match is only the sign, so the digits before it stay in place.
    out = detail::replaceMatches(*p.gluedSign, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(" " + g[1]);
    });
    out = detail::replaceMatches(*shared.hashtag, out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(std::string(w.hashtag) + " " + tagWords(g[1]));
    });
    out = detail::replaceMatches(*shared.numberSign, out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(std::string(w.number) + " " + g[1]);
    });
    out = detail::replaceMatches(*shared.mention, out, [&w](const std::vector<std::string>& g) {
        return std::optional<std::string>(std::string(w.at) + " " + tagWords(g[1]));
    });
    // The added spaces keep the word from running into its neighbours.
    out = replaced(*shared.ampersand, out, " " + std::string(w.andWord) + " ");
    out = replaced(*shared.plus, out, " " + std::string(w.plus) + " ");
    out = replaced(*shared.equals, out, " " + std::string(w.equals) + " ");
    // A game's score, with a dash ("2-1", "2 - 0") or a colon that makes no
    // clock time ("98:95"), which the grammar reads only as "3:1" or a range.
    if (detail::signs::aboutAGame(text, language)) {
        const auto score = [&w](const std::vector<std::string>& g) {
            return std::optional<std::string>(g[1] + " " + std::string(w.score) + " " + g[2]);
        };
        out = detail::replaceMatches(*shared.colonPair, out, [&score](const std::vector<std::string>& g) {
            // A pair that can be a clock time stays for the grammar; "98:95" becomes "98 a 95" in
            // Spanish.
            return detail::signs::clockTime(g[1], g[2]) ? std::nullopt : score(g);
        });
        out = detail::replaceMatches(*shared.dashPair, out, score);
    }
    return detail::toUtf8(out);
}

// Runs on the grammar's output, where an amount is already in words: "cinco €" becomes "cinco
// euros". The pattern takes in an optional space and the replacement brings its own, so a single
// space results either way.
std::string signsLeft(std::string_view text, const Words& w) {
    const auto out = detail::replaceMatches(*patterns().signAfter, detail::toUnicode(text), [&w](const std::vector<std::string>& g) -> std::optional<std::string> {
        for (std::size_t k = 0; k < kCurrencySigns.size(); ++k) {
            if (kCurrencySigns[k] == g[1]) return " " + std::string(w.currencies[k]);
        }
        return std::nullopt;
    });
    return detail::toUtf8(out);
}

// A serial's digits, which the grammar read nowhere, said apart from its
// letters: as a number, or one by one with a leading zero or more than four.
std::string serialsSaid(std::string_view text, RuvoTextNormalizer::Language language, const GrammarCall& grammar) {
    const std::string code(RuvoTextNormalizer::rawValue(language));
    const auto out = detail::replaceMatches(*patterns().gluedDigits, detail::toUnicode(text),
                                            [&](const std::vector<std::string>& g) -> std::optional<std::string> {
        // Only one of the three groups takes part in a match; the others are empty.
        const std::string& digits = !g[1].empty() ? g[1] : !g[2].empty() ? g[2] : g[3];
        std::string said = digits;
        // "A007" is sent as "0 0 7" and "B12345" as "1 2 3 4 5", while "A320" goes as the number
        // 320. A single "0" stays a number.
        if (digits.size() > 4 || (digits.size() > 1 && digits.front() == '0')) {
            said.clear();
            for (const char c : digits) said += (said.empty() ? "" : " ") + std::string(1, c);
        }
        const auto words = grammar(said, code);
        // If the grammar gives nothing, or still leaves digits, the serial stays as written.
        if (!words || words->empty() || words->find_first_of("0123456789") != std::string::npos) return std::nullopt;
        // A space goes only where a letter touches the digits: "A4" gets one before, "3D" one
        // after, and digits between letters get both.
        return (g[3].empty() ? " " : "") + *words + (g[2].empty() ? " " : "");
    });
    return detail::toUtf8(out);
}

// Null means the language has no table here, and normalize then skips the extra steps.
const Words* wordsOf(RuvoTextNormalizer::Language language) {
    switch (language) {
    case RuvoTextNormalizer::Language::spanish: return &kSpanish;
    case RuvoTextNormalizer::Language::french: return &kFrench;
    default: return nullptr;
    }
}

}  // namespace

std::string normalize(std::string_view text, RuvoTextNormalizer::Language language, const GrammarCall& grammar) {
    const Words* words = wordsOf(language);
    if (words == nullptr) return RuvoTextNormalizer::normalize(text, language, grammar);
    // The calls run from the inside out: spoken, the grammar, signsLeft, serialsSaid. signsLeft
    // needs the amounts already in words, because its pattern looks for a letter before the sign.
    return serialsSaid(signsLeft(RuvoTextNormalizer::normalize(spoken(text, *words, language), language, grammar), *words), language,
                       grammar);
}

}  // namespace ombrisonic::GrammarSymbolWords
