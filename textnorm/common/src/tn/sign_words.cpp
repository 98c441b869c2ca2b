#include "textnorm/tn/sign_words.h"

#include "icu_pattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace textnorm::tn {
namespace {

using Groups = std::vector<std::string>;
using Rule = std::function<std::optional<std::string>(const Groups&)>;

// Each group is compiled at its first use: a text without an address's or a
// grouping's signs, or in a language that reads no other sign here, compiles
// nothing more on a language's first sentence.
struct AddressPatterns {
    std::unique_ptr<icu::RegexPattern> ipv6 = compile_pattern(
        uR"((?<![0-9A-Za-z:.])(?=[0-9A-Fa-f:]*::|(?:[0-9A-Fa-f]{1,4}:){3})((?:[0-9A-Fa-f]{1,4}|:)(?:[0-9A-Fa-f]{0,4}:){1,7}[0-9A-Fa-f]{1,4})(?![0-9A-Za-z:]))");
    // "[2001:db8::1]:8080": the brackets only set the port apart.
    std::unique_ptr<icu::RegexPattern> ipv6Port = compile_pattern(
        uR"(\[((?:[0-9A-Fa-f]{1,4}|:)(?:[0-9A-Fa-f]{0,4}:){1,7}[0-9A-Fa-f]{1,4})\]:([0-9]{1,5})(?![0-9]))");
    std::unique_ptr<icu::RegexPattern> hostPort =
        compile_pattern(uR"((?<![0-9./])([0-9]{1,3}(?:\.[0-9]{1,3}){3}):([0-9]{1,5})(?![0-9/]))");
};

const AddressPatterns& address_patterns() {
    static const AddressPatterns compiled;
    return compiled;
}

const icu::RegexPattern* milliseconds_pattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled =
        compile_pattern(uR"((?<=[0-9])\s?ms(?![\p{Latin}0-9]))");
    return compiled.get();
}

// "1 ms", "1ms": one alone, not "21" or "1,5", said with its article.
const icu::RegexPattern* one_millisecond_pattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled =
        compile_pattern(uR"((?<![0-9.,\-\u2212])1\s?ms(?![\p{Latin}0-9]))");
    return compiled.get();
}

// "3'000", "1'250'000.50": thousands set apart by apostrophes, a point before the decimals.
const icu::RegexPattern* apostrophe_groups_pattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = compile_pattern(
        uR"((?<![0-9'\u2019.,])([0-9]{1,3}(?:['\u2019][0-9]{3})+)(?:\.([0-9]{1,2}))?(?![0-9'\u2019]|[.,][0-9]))");
    return compiled.get();
}

struct Patterns {
    std::unique_ptr<icu::RegexPattern> hashtag = compile_pattern(uR"((?<![\p{L}0-9&#])#([A-Za-z][A-Za-z0-9_]*))");
    std::unique_ptr<icu::RegexPattern> numberSign = compile_pattern(uR"((?<![\p{L}0-9&#])#([0-9]+)(?![\p{L}0-9]))");
    std::unique_ptr<icu::RegexPattern> mention =
        compile_pattern(uR"((?<![\p{L}0-9_.@])@([A-Za-z][A-Za-z0-9_]*)(?![\p{L}0-9_@]|\.[A-Za-z0-9]))");
    std::unique_ptr<icu::RegexPattern> ampersand = compile_pattern(uR"((?<=[0-9])\s*&\s*|\s&\s)");
    // Spaced on both sides or on neither: "Phone +91" opens a telephone number.
    std::unique_ptr<icu::RegexPattern> plus =
        compile_pattern(uR"((?<=[0-9\p{L}])\+(?=[0-9\p{L}])|(?<=[0-9\p{L}])\s+\+\s+(?=[0-9\p{L}]))");
    std::unique_ptr<icu::RegexPattern> equals =
        compile_pattern(uR"((?<=[0-9\p{L}])=(?=[0-9\p{L}])|(?<=[0-9\p{L}])\s+=\s+(?=[0-9\p{L}]))");
    // A currency sign after its amount, glued or not.
    std::unique_ptr<icu::RegexPattern> signAfter =
        compile_pattern(uR"((?<=[0-9])(\s?)([\u20AC\u00A3\u00A5$])(?![0-9\p{L}]))");
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

struct Words {
    std::string_view point, port, colon, hashtag, number, at, andWord, plus, equals, milliseconds;
    // Euro, pound, yen, dollar after an amount; none: the sign set apart, which the classes read.
    std::array<std::string_view, 4> currencies;
    // The mark before decimals where apostrophes group thousands; none: no such grouping.
    std::string_view decimalMark;
    // Only addresses with ports and IPv6 (apostrophe groups, "ms") are said:
    // the language's classes read the other signs.
    bool addressesOnly = false;
    // A port said digit by digit, as the language's web addresses say theirs.
    bool portDigits = false;
    // "1 ms" in words, with the unit's article; none: `milliseconds` after any number.
    std::string_view millisecond = {};
};

constexpr Words kGerman{"Punkt", "Port", "Doppelpunkt", "Hashtag", "Nummer", "at", "und", "plus", "gleich",
                        "Millisekunden", {}, ","};

constexpr Words kHindi{"dot", "port", "colon", "hashtag", "number", "at", "aur", "plus", "barabar", "millisecond",
                       {"euro", "pound", "yen", "dollar"}, {}};

// English reads an IPv4 address before its port as one alone, and says the
// port as its web addresses do: "colon eight zero eight zero". Spanish,
// French and Italian read only some dotted groups ("4.9.71.75" stays as
// written), so the address is said part by part.
constexpr Words kEnglish{{}, "colon", "colon", {}, {}, {}, {}, {}, {}, {}, {}, {}, true, true};
// "ms" too: these languages' unit tables have no milliseconds.
constexpr Words kSpanish{"punto", "puerto", "dos puntos", {}, {}, {}, {}, {}, {}, "milisegundos", {}, {}, true, false,
                         "un milisegundo"};
constexpr Words kFrench{"point", "port", "deux-points", {}, {}, {}, {}, {}, {}, "millisecondes", {}, ",", true, false,
                        "une milliseconde"};
constexpr Words kItalian{"punto", "porta", "due punti", {}, {}, {}, {}, {}, {}, "millisecondi", {}, ",", true, false,
                         "un millisecondo"};
// In characters, "ms" too (no unit table here has it): a number glued to the
// characters before it is read there, apart from what follows, and a
// romanized word after a number could open with a unit's letter ("m", "h"). The address before a port is
// said part by part: its dotted groups read alike on both paths only so.
constexpr Words kMandarin{"\u70B9", "\u7AEF\u53E3", "\u5192\u53F7", {}, {}, {}, {}, {}, {}, "\u6BEB\u79D2", {}, {}, true};
constexpr Words kJapanese{"\u30C6\u30F3", "\u30DD\u30FC\u30C8", "\u30B3\u30ED\u30F3", {}, {}, {}, {}, {}, {}, "\u30DF\u30EA\u79D2", {}, {}, true};

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Every match the rule answers replaced, from the last to the first.
icu::UnicodeString replaced(const icu::RegexPattern* pattern, const icu::UnicodeString& text, const Rule& rule) {
    if (pattern == nullptr) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    struct Match {
        std::int32_t start, end;
        std::string with;
    };
    std::vector<Match> matches;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Groups groups;
        for (std::int32_t g = 0; g <= matcher->groupCount(); ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const bool took = matcher->start(g, groupStatus) >= 0 && U_SUCCESS(groupStatus);
            groups.push_back(took ? utf8(matcher->group(g, groupStatus)) : std::string());
        }
        if (auto with = rule(groups)) matches.push_back({matcher->start(status), matcher->end(status), std::move(*with)});
    }
    icu::UnicodeString out = text;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        out.replace(it->start, it->end - it->start, icu::UnicodeString::fromUTF8(it->with));
    }
    return out;
}

Rule always(std::string with) {
    return [with = std::move(with)](const Groups&) { return std::optional<std::string>(with); };
}

std::string port_said(const std::string& port, const Words& w) {
    if (!w.portDigits) return port;
    std::string out;
    for (const char c : port) out += (out.empty() ? "" : " ") + std::string(1, c);
    return out;
}

std::string pointed(std::string_view number, std::string_view point) {
    std::string out;
    for (const char c : number) out += c == '.' ? " " + std::string(point) + " " : std::string(1, c);
    return out;
}

// "TalveroVoice" -> "Talvero Voice", "Day1" -> "Day 1", "my_tag" -> "my tag".
std::string tag_words(std::string_view tag) {
    std::string out;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '_') {
            out += ' ';
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const bool after_lower = i > 0 && tag[i - 1] >= 'a' && tag[i - 1] <= 'z';
        const bool digit_after_letter = c >= '0' && c <= '9' && i > 0 && !(tag[i - 1] >= '0' && tag[i - 1] <= '9');
        if ((upper && after_lower) || digit_after_letter) out += ' ';
        out += c;
    }
    return out;
}

bool has_currency_sign(std::string_view text) {
    if (text.find('$') != std::string_view::npos) return true;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // £ and ¥ are C2 A3 and C2 A5, € E2 82 AC.
        if ((c == 0xC2 && (next == 0xA3 || next == 0xA5)) || (c == 0xE2 && next == 0x82)) return true;
    }
    return false;
}

// A digit, an apostrophe (' or U+2019) and a digit: French "J'ai" needs no pattern.
bool groups_digits_by_apostrophes(std::string_view text) {
    const auto digit = [&text](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\'' && digit(i - 1) && digit(i + 1)) return true;
        if (text.compare(i, 3, "\u2019") == 0 && digit(i - 1) && digit(i + 3)) return true;
    }
    return false;
}

// Each pattern runs only on a text holding the sign it needs, so a sentence
// without any costs a few byte scans.
std::string spoken(std::string_view text, const Words& w) {
    std::string out(text);
    const auto apply = [&out](const icu::RegexPattern* pattern, const Rule& rule) {
        out = utf8(replaced(pattern, icu::UnicodeString::fromUTF8(out), rule));
    };
    const auto holds = [&out](std::string_view sign) { return out.find(sign) != std::string::npos; };
    if (holds(":")) {
        const AddressPatterns& p = address_patterns();
        // One sign at a time, so each digit is read alone.
        const auto ipv6 = [&w](std::string_view address) {
            std::string said;
            for (const char c : address) {
                if (!said.empty()) said += ' ';
                if (c == ':') said += w.colon;
                else said += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            return said;
        };
        // An IPv6 address has two colons at least; a clock time ("9:30") one.
        if (std::count(out.begin(), out.end(), ':') >= 2) {
            if (holds("]:")) {
                apply(p.ipv6Port.get(), [&w, &ipv6](const Groups& g) {
                    return std::optional<std::string>(ipv6(g[1]) + " " + std::string(w.port) + " " + port_said(g[2], w));
                });
            }
            apply(p.ipv6.get(), [&ipv6](const Groups& g) { return std::optional<std::string>(ipv6(g[1])); });
        }
        if (holds(".")) {
            apply(p.hostPort.get(), [&w](const Groups& g) {
                const std::string address = w.point.empty() ? g[1] : pointed(g[1], w.point);
                return std::optional<std::string>(address + " " + std::string(w.port) + " " + port_said(g[2], w));
            });
        }
    }
    if (!w.decimalMark.empty() && groups_digits_by_apostrophes(out)) {
        apply(apostrophe_groups_pattern(), [&w](const Groups& g) {
            std::string number;
            for (const char c : g[1]) {
                if (c >= '0' && c <= '9') number += c;
            }
            if (!g[2].empty()) number += std::string(w.decimalMark) + g[2];
            return std::optional<std::string>(number);
        });
    }
    if (w.addressesOnly) {
        if (!w.milliseconds.empty() && holds("ms")) {
            if (!w.millisecond.empty()) apply(one_millisecond_pattern(), always(std::string(w.millisecond)));
            apply(milliseconds_pattern(), always(" " + std::string(w.milliseconds)));
        }
        return out;
    }
    const Patterns& p = patterns();
    if (holds("#")) {
        apply(p.hashtag.get(), [&w](const Groups& g) {
            return std::optional<std::string>(std::string(w.hashtag) + " " + tag_words(g[1]));
        });
        apply(p.numberSign.get(), [&w](const Groups& g) {
            return std::optional<std::string>(std::string(w.number) + " " + g[1]);
        });
    }
    if (holds("@")) {
        apply(p.mention.get(), [&w](const Groups& g) {
            return std::optional<std::string>(std::string(w.at) + " " + tag_words(g[1]));
        });
    }
    if (holds("&")) apply(p.ampersand.get(), always(" " + std::string(w.andWord) + " "));
    if (holds("+")) apply(p.plus.get(), always(" " + std::string(w.plus) + " "));
    if (holds("=")) apply(p.equals.get(), always(" " + std::string(w.equals) + " "));
    if (holds("ms")) apply(milliseconds_pattern(), always(" " + std::string(w.milliseconds)));
    if (has_currency_sign(out)) {
        apply(p.signAfter.get(), [&w](const Groups& g) -> std::optional<std::string> {
            static constexpr std::array<std::string_view, 4> kSigns{"\u20AC", "\u00A3", "\u00A5", "$"};
            for (std::size_t k = 0; k < kSigns.size(); ++k) {
                if (kSigns[k] != g[2]) continue;
                if (w.currencies[k].empty()) return g[1].empty() ? std::optional<std::string>(" " + g[2]) : std::nullopt;
                return " " + std::string(w.currencies[k]);
            }
            return std::nullopt;
        });
    }
    return out;
}

}  // namespace

std::string speak_signs(std::string_view text, std::string_view lang) {
    static constexpr std::array<std::pair<std::string_view, const Words*>, 8> kLanguages{{
        {"de", &kGerman}, {"hi", &kHindi}, {"en", &kEnglish}, {"es", &kSpanish},
        {"fr", &kFrench}, {"it", &kItalian}, {"zh", &kMandarin}, {"ja", &kJapanese},
    }};
    for (const auto& [code, words] : kLanguages) {
        if (code == (lang.empty() ? std::string_view("en") : lang)) return spoken(text, *words);
    }
    return std::string(text);
}

}  // namespace textnorm::tn
