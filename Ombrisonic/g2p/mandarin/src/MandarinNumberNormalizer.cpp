/*
 * Replaces numbers in Chinese text by the words a speaker would say. An ordered list of patterns
 * runs over the text, each on the result of the one before, so dates, times, money and percentages
 * are taken before plain numbers can claim their digits. Every match is handed to a reading
 * function that builds the words from digit, integer and decimal readers. Those readers also work
 * on their own and fall back to simpler output when a number is too large to parse.
 */
#include "ombrisonic/g2p/mandarin/MandarinNumberNormalizer.h"

#include "G2PText.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ombrisonic::MandarinNumberNormalizer {

namespace {

constexpr std::array<std::string_view, 10> kNumberDigitWords = {"零", "一", "二", "三", "四",
                                                                "五", "六", "七", "八", "九"};
// One unit for each group of four digits, lowest first. Its length also sets the limit in
// readInteger: four groups, so 16 digits.
constexpr std::array<std::string_view, 4> kNumberSectionUnits = {"", "万", "亿", "兆"};

// The whole text has to be a number: empty text, trailing characters as in "12a" and values beyond
// 64 bits give nothing, and the callers choose their own fallback.
std::optional<std::int64_t> parseNumberInt64(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // from_chars accepts a leading minus; only digit runs reach here, but stay strict.
    if (text.front() == '-') return std::nullopt;
    return value;
}

// d must lie between 0 and 9; it is used as an index without a check.
std::string_view numberDigit(std::int64_t d) { return kNumberDigitWords[static_cast<std::size_t>(d)]; }

// Reads one group of 0 to 9999 without its section unit; 0 gives an empty string. first tells
// whether anything has been said before this group, which decides how 10 to 19 begin.
std::string readNumberGroup(std::int64_t value, bool first) {
    const auto t = value / 1000;
    const auto h = value / 100 % 10;
    const auto n = value / 10 % 10;
    const auto o = value % 10;
    std::string out;
    // What follows a hundreds digit. A missing tens digit is bridged by 零: 105 is 一百零五, 120 is
    // 一百二十 and 100 adds nothing.
    const auto tensAndOnes = [&] {
        if (n > 0) {
            out += numberDigit(n);
            out += "十";
            if (o > 0) out += numberDigit(o);
        } else if (o > 0) {
            out += "零";
            out += numberDigit(o);
        }
    };
    if (t > 0) {
        out += numberDigit(t);
        out += "千";
        if (h > 0) {
            out += numberDigit(h);
            out += "百";
            tensAndOnes();
        } else if (n > 0) {
            // The hundreds are empty here, so 零 fills the gap once, even if the tens are empty
            // too: 1010 is 一千零一十 and 1005 is 一千零五.
            out += "零";
            out += numberDigit(n);
            out += "十";
            if (o > 0) out += numberDigit(o);
        } else if (o > 0) {
            out += "零";
            out += numberDigit(o);
        }
    } else if (value >= 100) {
        out += numberDigit(h);
        out += "百";
        tensAndOnes();
    } else if (value >= 10) {
        // At the start of a number 12 is 十二, without a leading 一. After a higher group the 一 is
        // spoken, so the tail of 100012 is 一十二.
        if (!(first && n == 1)) out += numberDigit(n);
        out += "十";
        if (o > 0) out += numberDigit(o);
    } else if (value >= 1) {
        out += numberDigit(o);
    }
    return out;
}

using NumberGroups = std::vector<std::string>;  // [0] whole match, then the groups ("" when unset)

// A pattern with the function that turns its groups into words. The function gets the groups by
// number, so adding a capturing group to a pattern shifts what it reads.
struct NumberRule {
    std::string pattern;
    std::function<std::string(const NumberGroups&)> reading;
};

// The text without the commas that group its thousands.
std::string ungrouped(const std::string& number) {
    std::string out;
    for (const char c : number) {
        if (c != ',') out += c;
    }
    return out;
}

// The commas must go before parsing, as "1,299" would otherwise fail to parse and be read digit by
// digit.
std::string amount(const std::string& number) { return readDecimal(ungrouped(number)); }

const std::vector<NumberRule>& numberRules() {
    // A number whose thousands are grouped by commas ("1,299", "1,400,000") is one
    // number, its unit after all of it; any other digit run reads as it stands.
    static const std::string kWhole = R"((?:\d{1,3}(?:,\d{3})+(?!\d)|\d+))";
    // Adds the one capturing group that the money and percent rules read as g[1], with the
    // decimals included.
    static const std::string kAmount = "(" + kWhole + R"((?:\.\d+)?))";
    // Order matters, since a rule sees what earlier ones left. Full dates come before year and
    // month, and those before a bare year; hours with seconds come before hours with minutes. The
    // date with slashes must precede the fraction, or 2024/3/5 would start as a fraction. Decimals
    // come before whole numbers, or 12.5 would be read as two integers.
    static const std::vector<NumberRule> rules = {
        {R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])",
         [](const NumberGroups& g) {
             // The year is said digit by digit, month and day as numbers, and 号 becomes 日:
             // 2024年03月5号 gives 二零二四年三月五日.
             return readDigits(g[1]) + "年" + readIntegerText(g[2]) + "月" + readIntegerText(g[3]) + "日";
         }},
        {R"((\d{4})年(\d{1,2})月)",
         [](const NumberGroups& g) { return readDigits(g[1]) + "年" + readIntegerText(g[2]) + "月"; }},
        {R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)",
         [](const NumberGroups& g) {
             return readDigits(g[1]) + "年" + readIntegerText(g[2]) + "月" + readIntegerText(g[3]) + "日";
         }},
        {R"((\d{4})年)", [](const NumberGroups& g) { return readDigits(g[1]) + "年"; }},
        {R"((\d{1,2}):(\d{2}):(\d{2}))",
         [](const NumberGroups& g) {
             // Each part is read as an integer, so a leading zero is dropped: 8:05:09 gives
             // 八点五分九秒.
             return readIntegerText(g[1]) + "点" + readIntegerText(g[2]) + "分" + readIntegerText(g[3]) + "秒";
         }},
        {R"((\d{1,2}):(\d{2}))",
         [](const NumberGroups& g) { return readIntegerText(g[1]) + "点" + readIntegerText(g[2]) + "分"; }},
        {"[¥￥]" + kAmount, [](const NumberGroups& g) { return amount(g[1]) + "元"; }},
        {R"(\$)" + kAmount, [](const NumberGroups& g) { return amount(g[1]) + "美元"; }},
        {"€" + kAmount, [](const NumberGroups& g) { return amount(g[1]) + "欧元"; }},
        {"£" + kAmount, [](const NumberGroups& g) { return amount(g[1]) + "英镑"; }},
        {kAmount + "%", [](const NumberGroups& g) { return "百分之" + amount(g[1]); }},
        {R"((\d+)/(\d+))",
         [](const NumberGroups& g) { return readIntegerText(g[2]) + "分之" + readIntegerText(g[1]); }},
        {kWhole + R"(\.\d+)", [](const NumberGroups& g) { return amount(g[0]); }},
        // A run led by a zero is a code ("007", "00399"): digit by digit, zeros said.
        {R"((?<![\d.,])0\d+)", [](const NumberGroups& g) { return readDigits(g[0]); }},
        {kWhole, [](const NumberGroups& g) { return readIntegerText(ungrouped(g[0])); }},
    };
    return rules;
}

// Compiled once per process; a pattern that does not compile is a defect of the list above.
const std::vector<std::unique_ptr<icu::RegexPattern>>& compiledNumberRules() {
    // Initialised by the first call, with the language guarding against two threads doing it at
    // once. If a pattern throws, the static stays uninitialised and the next call tries again.
    static const auto compiled = [] {
        std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
        for (const auto& rule : numberRules()) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rule.pattern), 0, parseError, status));
            if (U_FAILURE(status) || !pattern) {
                throw std::logic_error(std::string("MandarinNumberNormalizer: invalid regex ") + rule.pattern);
            }
            // Patterns are stored in the order of numberRules, because normalize pairs the two
            // lists by index.
            patterns.push_back(std::move(pattern));
        }
        return patterns;
    }();
    return compiled;
}

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Replaces every match in one pass from left to right. If the matcher cannot be made or nothing
// matches, the text comes back unchanged.
icu::UnicodeString applyNumberRule(const icu::RegexPattern& pattern, const NumberRule& rule,
                                   const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to text and does not copy it, so text must stay alive and unaltered until
    // the loop ends; the result is built in a separate string for that reason.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher) return text;
    icu::UnicodeString out;
    int32_t copiedUpTo = 0;
    bool matched = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        matched = true;
        const auto start = matcher->start(status);
        const auto end = matcher->end(status);
        NumberGroups groups;
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
            // A group that took no part in the match reads as "".
            groups.push_back(matcher->start(g, status) < 0 ? std::string() : utf8Of(matcher->group(g, status)));
        }
        // Carries over the stretch between the previous match and this one. Offsets count UTF-16
        // units, as the ICU string does, not bytes.
        out.append(text, copiedUpTo, start - copiedUpTo);
        out.append(icu::UnicodeString::fromUTF8(rule.reading(groups)));
        copiedUpTo = end;
    }
    if (!matched) return text;
    // The rest after the last match. If find fails midway, the unread remainder is kept here as
    // well.
    out.append(text, copiedUpTo, text.length() - copiedUpTo);
    return out;
}

}  // namespace

// The text is converted to UTF-16 once and back once, with all rules working on the ICU string in
// between. For 50% the percent rule yields 百分之五十, which leaves no digits for the later rules.
std::string normalize(std::string_view text) {
    const auto& rules = numberRules();
    const auto& patterns = compiledNumberRules();
    auto current = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (std::size_t i = 0; i < rules.size(); ++i) current = applyNumberRule(*patterns[i], rules[i], current);
    return utf8Of(current);
}

// Says the digits one by one, zeros included: 007 gives 零零七. Decimal digits of other scripts and
// widths count too, so a full-width ７ gives 七, and any other character is kept as it is.
std::string readDigits(std::string_view digits) {
    std::string out;
    for (const auto scalar : g2ptext::scalars(digits)) {
        const auto value = u_charDigitValue(static_cast<UChar32>(scalar));
        if (value >= 0 && value <= 9) out += numberDigit(value);
        else g2ptext::appendScalar(out, scalar);
    }
    return out;
}

// Leading zeros vanish in parsing, so 05 gives 五. A run too long for 64 bits, or one in full-width
// digits, does not parse and is returned as written.
std::string readIntegerText(std::string_view digits) {
    const auto value = parseNumberInt64(digits);
    return value ? readInteger(*value) : std::string(digits);
}

std::string readDecimal(std::string_view text) {
    const auto dot = text.find('.');
    // Without a point, dot is npos and this takes the whole text. An integer part that does not
    // parse is read digit by digit below, unlike in readIntegerText.
    const auto integerPart = text.substr(0, dot);
    const auto integerValue = parseNumberInt64(integerPart);
    std::string out = integerValue ? readInteger(*integerValue) : readDigits(integerPart);
    if (dot == std::string_view::npos) return out;
    // Every written digit after the point is said, trailing zeros too ("5.50"),
    // as the text normalizer and the inverse path read them.
    const auto fraction = text.substr(dot + 1);
    if (fraction.empty()) return out;
    return out + "点" + readDigits(fraction);
}

// Splits the value into groups of four digits, lowest first, and reads them from the top with
// their units: 120005 becomes the groups 5 and 12 and gives 十二万零五. Negative values come back as
// plain digits with their sign, and values of more than 16 digits are read digit by digit.
std::string readInteger(std::int64_t value) {
    if (value <= 0) return value == 0 ? std::string("零") : std::to_string(value);
    std::vector<std::int64_t> groups;
    for (auto rest = value; rest > 0; rest /= 10000) groups.push_back(rest % 10000);
    if (groups.size() > kNumberSectionUnits.size()) return readDigits(std::to_string(value));
    std::string out;
    for (std::size_t i = groups.size(); i-- > 0;) {
        const auto group = groups[i];
        // An empty group gets neither words nor a unit; otherwise 100000005 would say 万 after 亿
        // instead of 一亿零五.
        if (group == 0) continue;
        // A group below 1000 has an empty thousands place, which is spoken as 零 once something
        // stands before it.
        if (!out.empty() && group < 1000) out += "零";
        out += readNumberGroup(group, out.empty());
        out += kNumberSectionUnits[i];
    }
    return out;
}

}  // namespace ombrisonic::MandarinNumberNormalizer
