#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include "MorvaneScalars.h"

#include <array>
#include <optional>

// Decimals, clock times and amounts of money in words of the voice's language,
// with their numbers left as digits for the number words. Without this the
// separators ("," ":") vanish as punctuation and "3,14" is said "three fourteen".

namespace ombrisonic {
namespace {

using namespace morvane_detail;

struct Currency {
    char32_t sign;
    std::array<std::u32string_view, 3> one;    // French, Spanish, Hindi: one unit
    std::array<std::u32string_view, 3> many;   // more units
    bool spanishMasculine;                     // "un euro", but "una libra"
};

constexpr std::array<Currency, 4> kCurrencies{{
    {U'€', {U"euro", U"euro", U"यूरो"}, {U"euros", U"euros", U"यूरो"}, true},
    {U'$', {U"dollar", U"dólar", U"डॉलर"}, {U"dollars", U"dólares", U"डॉलर"}, true},
    {U'£', {U"livre", U"libra", U"पाउंड"}, {U"livres", U"libras", U"पाउंड"}, false},
    {U'₹', {U"roupie", U"rupia", U"रुपया"}, {U"roupies", U"rupias", U"रुपये"}, false},
}};

struct LanguageWords {
    std::u32string_view decimal;  // between the whole part and the fraction
    std::u32string_view hour;     // after the hours ("10 heures 30")
    std::u32string_view hours;
    std::u32string_view fullHour; // after the hours when the minutes are 00
    std::u32string_view minutes;  // after the minutes
    std::u32string_view cents;    // between the units and the cents
    bool fractionDigitByDigit;
};

std::optional<std::size_t> languageIndex(MorvaneLanguage language) {
    switch (language) {
        case MorvaneLanguage::french: return 0;
        case MorvaneLanguage::spanish: return 1;
        case MorvaneLanguage::hindi: return 2;
        default: return std::nullopt;
    }
}

const LanguageWords& wordsOf(std::size_t index) {
    static const std::array<LanguageWords, 3> words{{
        {U"virgule", U"heure", U"heures", U"heures", U"", U"", false},
        {U"coma", U"y", U"y", U"en punto", U"", U"con", false},
        {U"दशमलव", U"बजकर", U"बजकर", U"बजे", U"मिनट", U"और", true},
    }};
    return words[index];
}

bool isDigit(const std::u32string& a, std::size_t i) { return i < a.size() && isDecimalDigit(a[i]); }

const Currency* currencyOf(char32_t c) {
    for (const auto& currency : kCurrencies) {
        if (currency.sign == c) return &currency;
    }
    return nullptr;
}

std::size_t digitsFrom(const std::u32string& a, std::size_t i) {
    while (isDigit(a, i)) ++i;
    return i;
}

void appendWord(std::u32string& out, std::u32string_view word) {
    if (word.empty()) return;
    if (!out.empty() && !isSpaceScalar(out.back())) out.push_back(U' ');
    out += word;
}

void appendDigits(std::u32string& out, std::u32string_view digits) { appendWord(out, digits); }

// Cents are the first two places: 5,5 € is five euros fifty.
std::u32string centsOf(std::u32string_view fraction) {
    std::u32string cents(fraction);
    if (cents.size() == 1) cents.push_back(U'0');
    return cents;
}

bool isOne(std::u32string_view digits) {
    std::size_t i = 0;
    while (i + 1 < digits.size() && digitValue(digits[i]) == 0) ++i;
    return digits.size() - i == 1 && digitValue(digits[i]) == 1;
}

bool allZero(std::u32string_view digits) {
    for (const char32_t d : digits) {
        if (digitValue(d) != 0) return false;
    }
    return true;
}

void appendFraction(std::u32string& out, std::u32string_view fraction, const LanguageWords& words) {
    // A leading zero is said, so 3,05 is not 3,5: digit by digit then, as in Hindi always.
    if (words.fractionDigitByDigit || (fraction.size() > 1 && digitValue(fraction.front()) == 0)) {
        for (const char32_t d : fraction) appendDigits(out, std::u32string(1, d));
        return;
    }
    appendDigits(out, fraction);
}

// Thousands grouped by "." in Spanish ("1.000.000"), by "," in Hindi, in lakhs
// ("1,00,000") or in thousands ("1,000,000"): the end of the grouped number, or
// `end` when no such grouping follows the first digits.
std::size_t groupedEnd(const std::u32string& a, std::size_t start, std::size_t end, MorvaneLanguage language) {
    const bool spanish = language == MorvaneLanguage::spanish;
    if (!spanish && language != MorvaneLanguage::hindi) return end;
    if (end == start || end - start > 3) return end;
    const char32_t separator = spanish ? U'.' : U',';
    std::size_t j = end;
    std::size_t groups = 0;
    std::size_t lakhGroups = 0;
    std::size_t lastSize = 0;
    while (j + 1 < a.size() && a[j] == separator && isDigit(a, j + 1)) {
        const std::size_t next = digitsFrom(a, j + 1);
        lastSize = next - j - 1;
        if (lastSize != 3 && (spanish || lastSize != 2)) return end;
        ++groups;
        if (lastSize == 2) ++lakhGroups;
        j = next;
    }
    if (groups == 0 || lastSize != 3) return end;
    // Lakh grouping: every group but the last has two digits.
    if (lakhGroups != 0 && lakhGroups != groups - 1) return end;
    return j;
}

std::u32string digitsOnly(const std::u32string& a, std::size_t start, std::size_t end) {
    std::u32string digits;
    for (std::size_t i = start; i < end; ++i) {
        if (isDecimalDigit(a[i])) digits.push_back(a[i]);
    }
    return digits;
}

// A whole number of millions: "un millón de euros".
bool wholeMillions(std::u32string_view units) {
    if (units.size() < 7) return false;
    return allZero(units.substr(units.size() - 6)) && !allZero(units);
}

void appendAmount(std::u32string& out, std::u32string_view units, std::u32string_view cents, const Currency& currency,
                  std::size_t language) {
    const auto& words = wordsOf(language);
    appendDigits(out, units);
    const std::u32string_view unit = isOne(units) ? currency.one[language] : currency.many[language];
    if (language == 0 && wholeMillions(units)) {
        // French elides "de" before a vowel: "deux millions d'euros", "de dollars".
        const bool vowel = std::u32string_view(U"aeiou").find(unit.front()) != std::u32string_view::npos;
        appendWord(out, (vowel ? U"d'" : U"de ") + std::u32string(unit));
    } else {
        if (language == 1 && wholeMillions(units)) appendWord(out, U"de");
        appendWord(out, unit);
    }
    if (cents.empty() || allZero(cents)) return;
    appendWord(out, words.cents);
    appendDigits(out, cents);
    if (currency.sign == U'₹' && language == 2) appendWord(out, U"पैसे");
}

}  // namespace

bool MorvaneNumberWords::shortensOneBefore(std::u32string_view word) {
    for (const auto& currency : kCurrencies) {
        if (currency.spanishMasculine && (word == currency.one[1] || word == currency.many[1])) return true;
    }
    return false;
}

std::u32string MorvaneG2P::speakNumberForms(const std::u32string& a, MorvaneLanguage language) {
    const auto index = languageIndex(language);
    if (!index) return a;
    const auto& words = wordsOf(*index);
    const bool commaDecimal = language != MorvaneLanguage::hindi;
    std::u32string out;
    std::size_t i = 0;
    while (i < a.size()) {
        const bool numberStart = isDigit(a, i) && !(i > 0 && (isDigit(a, i - 1) || isWordScalar(a[i - 1])));
        const Currency* before = currencyOf(a[i]);
        const std::size_t start = before ? (isDigit(a, i + 1) ? i + 1 : a.size()) : i;
        if (!(numberStart || (before && start < a.size()))) {
            out.push_back(a[i++]);
            continue;
        }
        std::size_t end = groupedEnd(a, start, digitsFrom(a, start), language);
        const std::u32string wholeDigits = digitsOnly(a, start, end);
        const std::u32string_view whole(wholeDigits);

        // Clock time: H:MM, or French 10h30 and 10h.
        const bool colonTime = !before && end - start <= 2 && end + 2 < a.size() && a[end] == U':' &&
                               isDigit(a, end + 1) && isDigit(a, end + 2) && !isDigit(a, end + 3);
        const bool frenchTime = !before && language == MorvaneLanguage::french && end - start <= 2 &&
                                end < a.size() && a[end] == U'h' && !(end + 1 < a.size() && isWordScalar(a[end + 1]) &&
                                                                       !isDigit(a, end + 1));
        if (colonTime || frenchTime) {
            std::u32string_view minutes;
            std::size_t after = end + 1;
            if (colonTime || (isDigit(a, end + 1) && isDigit(a, end + 2) && !isDigit(a, end + 3))) {
                minutes = std::u32string_view(a.data() + end + 1, 2);
                after = end + 3;
            }
            const int hourValue = digitValue(whole.front()) * (whole.size() == 2 ? 10 : 1) +
                                  (whole.size() == 2 ? digitValue(whole[1]) : 0);
            const int minuteValue = minutes.empty() ? 0 : digitValue(minutes[0]) * 10 + digitValue(minutes[1]);
            if (hourValue <= 24 && minuteValue <= 59) {
                std::u32string spoken;
                appendDigits(spoken, whole);
                if (minuteValue == 0) {
                    const bool oneHour = hourValue == 1 && language == MorvaneLanguage::french;
                    appendWord(spoken, oneHour ? words.hour : words.fullHour);
                } else {
                    appendWord(spoken, hourValue == 1 ? words.hour : words.hours);
                    appendDigits(spoken, minuteValue < 10 ? minutes.substr(1) : minutes);
                    appendWord(spoken, words.minutes);
                }
                out += spoken;
                i = after;
                continue;
            }
        }

        // Decimal separator followed by digits.
        std::u32string_view fraction;
        std::size_t next = end;
        if (end + 1 < a.size() && isDigit(a, end + 1) &&
            ((commaDecimal && a[end] == U',') || (!commaDecimal && a[end] == U'.'))) {
            next = digitsFrom(a, end + 1);
            fraction = std::u32string_view(a.data() + end + 1, next - end - 1);
        }

        // A currency sign after the amount, with or without a space.
        const Currency* after = nullptr;
        std::size_t signEnd = next;
        if (!before) {
            std::size_t j = next;
            if (j < a.size() && isSpaceScalar(a[j])) ++j;
            if (j < a.size() && (after = currencyOf(a[j]))) signEnd = j + 1;
        }
        if (const Currency* currency = before ? before : after; currency && fraction.size() <= 2) {
            std::u32string spoken;
            appendAmount(spoken, whole, centsOf(fraction), *currency, *index);
            out += spoken;
            i = before ? next : signEnd;
            continue;
        }
        if (!fraction.empty()) {
            std::u32string spoken;
            appendDigits(spoken, whole);
            appendWord(spoken, words.decimal);
            appendFraction(spoken, fraction, words);
            if (before) out.push_back(*(a.begin() + static_cast<std::ptrdiff_t>(i)));  // a sign we cannot say stays
            out += spoken;
            i = next;
            continue;
        }
        // Nothing to say here: copy the number as it stands.
        if (before) out.push_back(a[i++]);
        out += wholeDigits;
        i = end;
    }
    return out;
}

}  // namespace ombrisonic
