/*
 * Replaces signs written among numbers with words in Mandarin, Japanese, Spanish, French or Hindi.
 * Each language is one constant table of words and templates, and a fixed chain of regex
 * replacements fills them in. Each step reads the output of the step before, so the order is part
 * of the behaviour: addresses and versions go first, narrow forms go before general ones, and lone
 * leading signs come near the end. Text in another language is returned unchanged. The address
 * stage can also be run alone.
 */
#include "ombrisonic/tts/frontend/SpokenSigns.h"

#include "ombrisonic/tts/frontend/TelephonesAbroad.h"

#include "FrontendText.h"
#include "SignSteps.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic::SpokenSigns {
namespace {

// Two numbers joined by `sign` (a pattern), spaced or not; a date's three
// parts stay for the reader.
std::unique_ptr<icu::RegexPattern> joinedNumbers(std::u16string_view sign) {
    // `sign` is spliced in as regex source and must hold no capturing group, since rules read the
    // numbers as groups 1 and 2. In "2024-05-12" the lookahead refuses "2024-05" and the
    // lookbehind refuses "05-12", so neither half is taken as a pair.
    const std::u16string pattern = std::u16string(uR"((?<![0-9][-\u2013/.])(?<![0-9])([0-9]+)\s?)") + std::u16string(sign) +
                                   uR"(\s?([0-9]+)(?![0-9]|\s?[-\u2013/.][0-9]))";
    return detail::compilePattern(pattern.c_str());
}

struct Patterns {
    // What else joins two numbers: "24/7", "3-5", "1981-1989".
    std::unique_ptr<icu::RegexPattern> slash = joinedNumbers(u"/");
    std::unique_ptr<icu::RegexPattern> dash = joinedNumbers(uR"([-\u2013])");
    // Versions without their "v" ("3.2.6"), where points group no thousands.
    std::unique_ptr<icu::RegexPattern> bareVersion =
        detail::compilePattern(uR"((?<![0-9.,])([0-9]+(?:\.[0-9]+){2,3})(?![0-9]|\.[0-9]))");
    // A range of Han numerals ("七-九").
    std::unique_ptr<icu::RegexPattern> hanRange = detail::compilePattern(
        uR"(([\u96F6\u3007\u4E00\u4E8C\u4E24\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E\u5343\u4E07]+)\s?[-\u2013~\uFF5E]\s?(?=[\u96F6\u3007\u4E00\u4E8C\u4E24\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E\u5343\u4E07]))");
    // A ratio or score has one digit after its colon; "10:30" stays a clock time.
    // A full stop after it ends the sentence.
    std::unique_ptr<icu::RegexPattern> ratio =
        detail::compilePattern(uR"((?<![0-9:.])([0-9]+):([0-9])(?![0-9:]|\.[0-9]))");
    // The match takes in the spaces around the sign. The rule that uses it looks at the first and
    // last character of the match to see whether the sign stood apart.
    std::unique_ptr<icu::RegexPattern> ampersand = detail::compilePattern(uR"((?<=[0-9])\s*&\s*|\s&\s)");
    // Group 1 is the minus, 2 the number and 3 the scale. The closing lookahead keeps the scale
    // letter from being cut out of a word, so "25°Celsius" is not matched.
    std::unique_ptr<icu::RegexPattern> degrees = detail::compilePattern(
        uR"((?<![0-9.,])([-\u2212])?([0-9]+(?:[.,][0-9]+)?)\s?\u00B0\s?([CF])?(?![A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> percent =
        detail::compilePattern(uR"((?<![0-9.,])([0-9]+(?:[.,][0-9]+)?)\s?%)");
    std::unique_ptr<icu::RegexPattern> signBefore = detail::compilePattern(
        uR"((?<![A-Za-z0-9])([\u20AC\u00A3\u00A5$\u20B9])\s?([0-9]+(?:[.,][0-9]+)?)(?![0-9]))");
    std::unique_ptr<icu::RegexPattern> signAfter = detail::compilePattern(
        uR"((?<![A-Za-z0-9.,])([0-9]+(?:[.,][0-9]+)?)\s?([\u20AC\u00A3\u00A5$\u20B9])(?![0-9A-Za-z]))");
    // Short runs of Latin letters around a glued "&" ("R&D"), not in a query.
    std::unique_ptr<icu::RegexPattern> lettersAnd = detail::compilePattern(
        uR"((?<![\p{Latin}0-9_=&?/.@])(\p{Latin}{1,4})&(?=\p{Latin}{1,4}(?![\p{Latin}0-9_=&])))");
    // A sign before a number that joins it to nothing before: "-41", "−41",
    // "~50", and "+616" unless more groups of digits follow (a telephone number).
    std::unique_ptr<icu::RegexPattern> leadingSign = detail::compilePattern(
        uR"((?<![\p{Latin}0-9.,+\-\u2212~=/:])(?<![0-9]\s)([-\u2212~]|\+(?=[0-9]+(?:[.,][0-9]+)?(?![0-9.,]*[0-9]|[\s\-/]*[0-9(])))\s?(?=[0-9]))");
    // Thousands grouped by apostrophes ("3'000", "1’250’000"), as French writers in Switzerland do.
    std::unique_ptr<icu::RegexPattern> apostropheGroups =
        detail::compilePattern(uR"((?<![0-9'\u2019])[0-9]{1,3}(?:['\u2019][0-9]{3})+(?![0-9'\u2019]))");
    // The two characters are the simplified and traditional forms of the Han word for "about".
    std::unique_ptr<icu::RegexPattern> aboutAfterWord = detail::compilePattern(uR"((?<=[\u7EA6\u7D04])~\s?(?=[0-9]))");
    // Kelvin only set apart from its number ("77 K"): glued, "4K" is a resolution.
    std::unique_ptr<icu::RegexPattern> unit = detail::compilePattern(
        uR"((?<![0-9A-Za-z.,])([0-9]+(?:[.,][0-9]+)?)(?:\s?(ms)|\s(K))(?![A-Za-z0-9]))");
};

const Patterns& patterns() {
    // Compiled once, on first use, and then shared read-only by every call.
    static const Patterns compiled;
    return compiled;
}

// The position in this array selects the name in Words::currencies, and the next array does the
// same for Words::fractions. A new sign needs an entry at the same index in all five language
// tables.
constexpr std::array<std::string_view, 5> kCurrencySigns{"\u20AC", "\u00A3", "\u00A5", "$", "\u20B9"};
constexpr std::array<std::string_view, 5> kFractionSigns{"\u00BD", "\u2153", "\u2154", "\u00BC", "\u00BE"};

// One language's words. Templates put "{1}" and "{2}" where the numbers go.
struct Words {
    // The tables below fill this struct by position, and nearly every field is a string_view.
    // Moving or inserting a field still compiles but shifts words into the wrong places, so change
    // all five tables together.
    std::string_view ratio, plus, equals, andWord, percent, degrees, celsius, fahrenheit, minus;
    std::array<std::string_view, 5> currencies;  // in the order of kCurrencySigns
    std::string_view amount;                     // "{1}" the amount, "{2}" the currency's name
    // Where this is empty, as in Spanish, French and Hindi, every known currency sign before an
    // amount is put into words here.
    std::string_view readBefore;                 // signs the caller's reader takes before an amount
    std::string_view version, point, port, colon, hashtag, number, at;
    std::array<std::string_view, 5> fractions;  // alone, in the order of kFractionSigns
    std::string_view wholeAndFraction;          // "{1}" the whole, "{2}" the fraction
    std::string_view slashFraction;             // "{1}" the numerator, "{2}" the denominator's name
    // Halves to tenths (index 2 to 10), for one and for more; none: the digits.
    detail::signs::Denominators denominators;
    std::string_view milliseconds, kelvin;
    std::string_view space;  // between words: nothing in Mandarin and Japanese
    std::string_view to;     // a dash between two numbers ("3-5", "1981-1989")
    std::string_view slash;  // a slash between numbers that is no fraction ("24/7")
    // Also used as the switch for ranges of Han numerals, so it is true for Mandarin and Japanese
    // alone.
    bool bareVersions;       // "3.2.6" is a version: points group no thousands
};

// The denominators are left empty here, as in Japanese and Hindi, so slash fractions use the
// digits: "3/4" becomes "4分之3".
constexpr Words kMandarin{
    "{1}比{2}", "加", "等于", "和", "百分之{1}", "{1}度", "摄氏", "华氏", "零下",
    {"欧元", "英镑", "元", "美元", "卢比"}, "{1}{2}", "\u00A5$\u20AC\u00A3",
    "版本", "点", "端口", "冒号", "话题", "{1}号", "艾特",
    {"二分之一", "三分之一", "三分之二", "四分之一", "四分之三"}, "{1}又{2}",
    "{2}分之{1}", {}, "毫秒", "开尔文", "", "到", "斜杠", true};

constexpr Words kJapanese{
    "{1}たい{2}", "たす", "イコール", "アンド", "{1}パーセント", "{1}ど", "せっし", "かし", "マイナス",
    {"ユーロ", "ポンド", "えん", "ドル", "ルピー"}, "{1}{2}", "\u00A5$",
    "バージョン", "テン", "ポート", "コロン", "ハッシュタグ", "{1}ばん", "アット",
    {"にぶんのいち", "さんぶんのいち", "さんぶんのに", "よんぶんのいち", "よんぶんのさん"}, "{1}と{2}",
    "{2}ぶんの{1}", {}, "ミリびょう", "ケルビン", "", "から", "スラッシュ", true};

// The amount template puts the name after the number, so "€5" becomes "5 euros" although its sign
// stood first.
constexpr Words kSpanish{
    "{1} a {2}", "más", "igual a", "y", "{1} por ciento", "{1} grados", "Celsius", "Fahrenheit", "menos",
    {"euros", "libras", "yenes", "dólares", "rupias"}, "{1} {2}", "",
    "versión", "punto", "puerto", "dos puntos", "hashtag", "número {1}", "arroba",
    {"un medio", "un tercio", "dos tercios", "un cuarto", "tres cuartos"}, "{1} y {2}",
    "{1} {2}",
    detail::signs::kSpanishDenominators,
    "milisegundos", "kelvin", " ", "a", "barra", false};

constexpr Words kFrench{
    "{1} à {2}", "plus", "égale", "et", "{1} pour cent", "{1} degrés", "Celsius", "Fahrenheit", "moins",
    {"euros", "livres", "yens", "dollars", "roupies"}, "{1} {2}", "",
    "version", "point", "port", "deux-points", "hashtag", "numéro {1}", "arobase",
    {"un demi", "un tiers", "deux tiers", "un quart", "trois quarts"}, "{1} et {2}",
    "{1} {2}",
    detail::signs::kFrenchDenominators,
    "millisecondes", "kelvins", " ", "\u00E0", "barre", false};

constexpr Words kHindi{
    "{1} अनुपात {2}", "जमा", "बराबर", "और", "{1} प्रतिशत", "{1} डिग्री", "सेल्सियस", "फ़ारेनहाइट", "माइनस",
    {"यूरो", "पाउंड", "येन", "डॉलर", "रुपये"}, "{1} {2}", "",
    "वर्ज़न", "पॉइंट", "पोर्ट", "कोलन", "हैशटैग", "नंबर {1}", "एट",
    {"आधा", "एक तिहाई", "दो तिहाई", "एक चौथाई", "तीन चौथाई"}, "{1} और {2}",
    "{1} बटा {2}", {}, "मिलीसेकंड", "केल्विन", " ", "से", "स्लैश", false};

// A sign before a number alone: its sign, and about how many.
struct LeadingWords {
    std::string_view negative, positive, about;
};

constexpr LeadingWords kMandarinLeading{"负", "正", "约"};
constexpr LeadingWords kJapaneseLeading{"マイナス", "プラス", "約"};
constexpr LeadingWords kSpanishLeading{"menos", "más", "unos"};
constexpr LeadingWords kFrenchLeading{"moins", "plus", "environ"};
constexpr LeadingWords kHindiLeading{"माइनस", "प्लस", "लगभग"};

const LeadingWords& leadingOf(const Words& w) {
    // The language is recognized by the address of its table. Pass the table itself by reference:
    // a copy of a Words would match none of these and fall through to the Hindi words.
    if (&w == &kMandarin) return kMandarinLeading;
    if (&w == &kJapanese) return kJapaneseLeading;
    if (&w == &kSpanish) return kSpanishLeading;
    if (&w == &kFrench) return kFrenchLeading;
    return kHindiLeading;
}

const Words* wordsOf(RuvoTextNormalizer::Language language) {
    switch (language) {
    case RuvoTextNormalizer::Language::mandarin: return &kMandarin;
    case RuvoTextNormalizer::Language::japanese: return &kJapanese;
    case RuvoTextNormalizer::Language::spanish: return &kSpanish;
    case RuvoTextNormalizer::Language::french: return &kFrench;
    case RuvoTextNormalizer::Language::hindi: return &kHindi;
    // Null means there is no table for the language; both public functions then hand the text back
    // as it came.
    default: return nullptr;
    }
}

std::string filled(std::string_view pattern, std::string_view first, std::string_view second = {}) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Inserted text is not scanned again, so braces in an argument do no harm to the result.
        // With "{1} y {2}", "2" and "un medio", the result is "2 y un medio". A template may leave
        // out either slot.
        if (pattern.substr(i, 3) == "{1}" || pattern.substr(i, 3) == "{2}") {
            out += pattern[i + 1] == '1' ? first : second;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Words between the words around them: spaced where the language spaces words.
std::string between(const Words& w, std::string_view word) {
    return std::string(w.space) + std::string(word) + std::string(w.space);
}

std::string pointed(std::string_view number, const Words& w) { return detail::signs::pointed(number, between(w, w.point)); }

using detail::signs::tagWords;

std::optional<std::string> currencyName(std::string_view sign, const Words& w) {
    for (std::size_t k = 0; k < kCurrencySigns.size(); ++k) {
        // Signs are compared as whole UTF-8 strings; one outside the list gives none, and the
        // money rule then gives none too.
        if (kCurrencySigns[k] == sign) return std::string(w.currencies[k]);
    }
    return std::nullopt;
}

using Groups = std::vector<std::string>;
using Rule = std::function<std::optional<std::string>(const Groups&)>;

icu::UnicodeString apply(const icu::RegexPattern& pattern, const icu::UnicodeString& text, const Rule& rule) {
    return detail::replaceMatches(pattern, text, rule);
}

// A telephone number dialled abroad, each digit alone for the number reader,
// its groups apart: "+49 30 1234" -> "más 4 9, 3 0, 1 2 3 4".
std::string internationalSaid(const std::vector<std::string>& groups, const Words& w) {
    std::string said(leadingOf(w).positive);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (k > 0) said += ",";
        // The space goes before each digit, so it also separates the sign's word from the first
        // digit and a comma from the next group.
        for (const char digit : groups[k]) said += " " + std::string(1, digit);
    }
    return said;
}

icu::UnicodeString addressesSpoken(const icu::UnicodeString& text, const Words& w) {
    const auto& shared = detail::signs::patterns(detail::signs::Letters::ascii);
    // Telephone numbers go first, while their plus sign and digit groups are still intact. This
    // step works on UTF-8, so the text is converted there and back before the regex steps.
    const std::string abroad = TelephonesAbroad::speak(detail::toUtf8(text), [&w](const std::vector<std::string>& groups) {
        return internationalSaid(groups, w);
    });
    // The bracketed form with a port goes before the bare one, which would otherwise spell out the
    // address and leave no address beside its port to recognize.
    auto out = apply(detail::bracketedIpv6PortPattern(), detail::toUnicode(abroad), [&w](const Groups& g) {
        return std::optional<std::string>(detail::signs::spelledAddress(g[1], w.colon, w.space) + between(w, w.port) + g[2]);
    });
    out = apply(detail::ipv6AddressPattern(), out,
                [&w](const Groups& g) { return std::optional<std::string>(detail::signs::spelledAddress(g[1], w.colon, w.space)); });
    out = apply(*shared.hostPort, out, [&w](const Groups& g) {
        return std::optional<std::string>(pointed(g[1], w) + between(w, w.port) + g[2]);
    });
    // The "v" itself is dropped and the language's word put in its place: "v2.1.3" becomes
    // "version 2 point 1 point 3" in French and "版本2点1点3" in Mandarin.
    out = apply(*shared.version, out, [&w](const Groups& g) {
        return std::optional<std::string>(std::string(w.version) + std::string(w.space) + pointed(g[1], w));
    });
    return out;
}

std::string spoken(std::string_view text, const Words& w, RuvoTextNormalizer::Language language) {
    const auto& p = patterns();
    // In a game's sentence two numbers around a dash, or a colon that makes
    // no clock time ("98:95"), are its score, said as a ratio ("2比1").
    const bool game = detail::signs::aboutAGame(text, language);
    const auto& shared = detail::signs::patterns(detail::signs::Letters::ascii);
    auto out = addressesSpoken(detail::toUnicode(text), w);
    if (&w == &kFrench) {
        // Joining the groups first lets later rules see one number: "3'000 €" becomes "3000 €" and
        // then "3000 euros". Otherwise the currency pattern would match only the "000".
        out = apply(*p.apostropheGroups, out, [](const Groups& g) {
            std::string digits;
            for (const char c : g[0]) {
                if (c >= '0' && c <= '9') digits += c;
            }
            return std::optional<std::string>(digits);
        });
    }
    // "3.2.6" becomes "3点2点6". In Spanish the same shape can be a grouped number such as
    // "1.250.000", so the step is skipped for tables without the flag.
    if (w.bareVersions) {
        out = apply(*p.bareVersion, out, [&w](const Groups& g) { return std::optional<std::string>(pointed(g[1], w)); });
    }
    // "2½" becomes "2 y un medio" and "½" alone "un medio" in Spanish. The pattern accepts more
    // signs than the five listed, such as "⅛"; for those the rule gives none.
    out = apply(*shared.fraction, out, [&w](const Groups& g) -> std::optional<std::string> {
        for (std::size_t k = 0; k < kFractionSigns.size(); ++k) {
            if (kFractionSigns[k] != g[2]) continue;
            const std::string_view alone = w.fractions[k];
            return g[1].empty() ? std::string(alone) : filled(w.wholeAndFraction, g[1], alone);
        }
        return std::nullopt;
    });
    out = apply(*shared.slashFraction, out, [&w](const Groups& g) -> std::optional<std::string> {
        // "24/7" has the shape of a fraction, so it is held back here and said by the general
        // slash step below, as "24 barra 7" in Spanish.
        if (g[1] == "24" && g[2] == "7") return std::nullopt;
        // The pattern admits only 2 to 10 as denominator, so the index stays inside the 11
        // entries. In Spanish "1/4" takes the singular, "1 cuarto", and "3/4" the plural, "3
        // cuartos".
        const auto& names = w.denominators[static_cast<std::size_t>(std::stoi(g[2]))];
        const std::string_view name = names[g[1] == "1" ? 0 : 1];
        return filled(w.slashFraction, g[1], name.empty() ? std::string_view(g[2]) : name);
    });
    out = apply(*shared.hashtag, out, [&w](const Groups& g) {
        // A plain space follows the hashtag's word even in Mandarin and Japanese, where w.space is
        // empty; the mention step does the same.
        return std::optional<std::string>(std::string(w.hashtag) + " " + tagWords(g[1]));
    });
    out = apply(*shared.numberSign, out, [&w](const Groups& g) { return std::optional<std::string>(filled(w.number, g[1])); });
    out = apply(*shared.mention, out, [&w](const Groups& g) {
        return std::optional<std::string>(std::string(w.at) + " " + tagWords(g[1]));
    });
    // Runs in every sentence, but takes only one digit after the colon: "2:1" becomes "2比1" in
    // Mandarin. Longer right-hand sides are left for the game step.
    out = apply(*p.ratio, out, [&w](const Groups& g) { return std::optional<std::string>(filled(w.ratio, g[1], g[2])); });
    if (game) {
        out = apply(*shared.colonPair, out, [&w](const Groups& g) -> std::optional<std::string> {
            // Even in a game's sentence "10:30" is kept as a time, while "98:95" goes on to become
            // "98比95".
            if (detail::signs::clockTime(g[1], g[2])) return std::nullopt;
            return filled(w.ratio, g[1], g[2]);
        });
    }
    // The match includes any spaces around the sign, so "2 + 2" becomes "2 más 2" without doubled
    // spaces. The numbers are only looked at, not consumed, which lets "1+2+3" be replaced at both
    // signs.
    out = apply(*shared.plus, out, [&w](const Groups&) { return std::optional<std::string>(between(w, w.plus)); });
    out = apply(*shared.equals, out, [&w](const Groups&) { return std::optional<std::string>(between(w, w.equals)); });
    out = apply(*p.ampersand, out, [&w](const Groups& g) {
        // "&" between spaces keeps a space on each side in every language.
        const bool spaced = !g[0].empty() && g[0].front() == ' ' && g[0].back() == ' ';
        // Languages with an empty w.space would otherwise lose the spaces the match swallowed: "A
        // & B" becomes "A 和 B" in Mandarin.
        return std::optional<std::string>(spaced && w.space.empty() ? " " + std::string(w.andWord) + " "
                                                                    : between(w, w.andWord));
    });
    // Goes before the leading-sign step so that a temperature's minus gets its own word. "-5°C"
    // becomes "零下摄氏5度" in Mandarin, where the later step would say "负", and "menos 5 grados
    // Celsius" in Spanish.
    out = apply(*p.degrees, out, [&w](const Groups& g) {
        const std::string_view scale = g[3] == "C" ? w.celsius : g[3] == "F" ? w.fahrenheit : std::string_view();
        std::string said = filled(w.degrees, g[2]);
        // Mandarin and Japanese put the scale first ("摄氏25度"); the others after.
        if (!scale.empty()) said = w.space.empty() ? std::string(scale) + said : said + " " + std::string(scale);
        if (!g[1].empty()) said = std::string(w.minus) + std::string(w.space) + said;
        return std::optional<std::string>(said);
    });
    out = apply(*p.percent, out, [&w](const Groups& g) { return std::optional<std::string>(filled(w.percent, g[1])); });
    const auto money = [&w](std::string_view amount, std::string_view sign) -> std::optional<std::string> {
        const auto name = currencyName(sign, w);
        if (!name) return std::nullopt;
        return filled(w.amount, amount, *name);
    };
    out = apply(*p.signBefore, out, [&money, &w](const Groups& g) -> std::optional<std::string> {
        // A sign the reader handles is left in place: Mandarin keeps "$5" as written, but turns
        // "₹5" into "5卢比". The step for signs after the amount has no such exception, so "5$"
        // becomes "5美元".
        if (w.readBefore.find(g[1]) != std::string_view::npos) return std::nullopt;
        return money(g[2], g[1]);
    });
    out = apply(*p.signAfter, out, [&money](const Groups& g) { return money(g[1], g[2]); });
    out = apply(*p.unit, out, [&w](const Groups& g) {
        // The pattern captures either "ms" or "K", so anything other than "ms" in group 2 means
        // kelvin.
        return std::optional<std::string>(g[1] + std::string(w.space) +
                                          std::string(g[2] == "ms" ? w.milliseconds : w.kelvin));
    });
    // Must follow the fraction step, since this pattern would also match "3/4" and say the slash
    // by name.
    out = apply(*p.slash, out, [&w](const Groups& g) { return std::optional<std::string>(g[1] + between(w, w.slash) + g[2]); });
    if (game) {
        // Goes before the general dash step, which would read the same pair as a range: "2-1" is
        // "2比1" in a Mandarin game sentence and "2到1" elsewhere.
        out = apply(*shared.dashPair, out, [&w](const Groups& g) { return std::optional<std::string>(filled(w.ratio, g[1], g[2])); });
    }
    out = apply(*p.dash, out, [&w](const Groups& g) { return std::optional<std::string>(g[1] + between(w, w.to) + g[2]); });
    // Only the letters before the sign are consumed, so they are written back from group 1 and the
    // ones after stay in the text: "R&D" becomes "R y D" in Spanish.
    out = apply(*p.lettersAnd, out, [&w](const Groups& g) { return std::optional<std::string>(g[1] + between(w, w.andWord)); });
    // "大约~50": the word already there says it.
    out = apply(*p.aboutAfterWord, out, [](const Groups&) { return std::optional<std::string>(""); });
    out = apply(*p.leadingSign, out, [&w](const Groups& g) {
        const LeadingWords& lead = leadingOf(w);
        // The last case covers both the hyphen and the true minus sign. "~50" becomes "unos 50" in
        // Spanish and "-41" becomes "负41" in Mandarin; a space after the sign is swallowed by the
        // match.
        const std::string_view word = g[1] == "+" ? lead.positive : g[1] == "~" ? lead.about : lead.negative;
        return std::optional<std::string>(std::string(word) + std::string(w.space));
    });
    if (w.bareVersions) {
        // The second numeral is only looked at, so it stays in the text and a chain of ranges
        // works too: "七-九" becomes "七到九".
        out = apply(*p.hanRange, out, [&w](const Groups& g) { return std::optional<std::string>(g[1] + std::string(w.to)); });
    }
    return detail::toUtf8(out);
}

}  // namespace

std::string speak(std::string_view text, RuvoTextNormalizer::Language language) {
    const Words* words = wordsOf(language);
    return words == nullptr ? std::string(text) : spoken(text, *words, language);
}

std::string speakAddresses(std::string_view text, RuvoTextNormalizer::Language language) {
    const Words* words = wordsOf(language);
    // Runs just the first stage of speak: telephone numbers dialled abroad, IPv6 addresses,
    // addresses with ports, and versions written with a "v". Other signs keep their written form.
    return words == nullptr ? std::string(text) : detail::toUtf8(addressesSpoken(detail::toUnicode(text), *words));
}

}  // namespace ombrisonic::SpokenSigns
