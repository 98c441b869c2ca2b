#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

#include <array>

namespace textnorm::tn::de {

namespace {

constexpr std::array<std::string_view, 13> kOnes{
    "null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn", "elf", "zwölf",
};

// 13 to 19.
constexpr std::array<std::string_view, 7> kTeens{
    "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn",
};

// 20 to 90, indexed by tens digit minus 2.
constexpr std::array<std::string_view, 8> kTens{
    "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig",
};

// The unit as it stands before "und" and "hundert", indexed by value.
constexpr std::array<std::string_view, 10> kUnitPrefixes{
    "", "ein", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun",
};

// The ordinal stems that are not the number's words with "t" or "st".
constexpr std::array<std::string_view, 9> kOrdinalStems{
    "nullt", "erst", "zweit", "dritt", "viert", "fünft", "sechst", "siebt", "acht",
};

struct Scale {
    std::uint64_t value;
    std::string_view singular;
    std::string_view plural;
};

// Scales above tausend, largest first; they are nouns, so they keep their capital.
constexpr std::array<Scale, 5> kScales{{
    {1'000'000'000'000'000'000ULL, "Trillion", "Trillionen"},
    {1'000'000'000'000'000ULL, "Billiarde", "Billiarden"},
    {1'000'000'000'000ULL, "Billion", "Billionen"},
    {1'000'000'000ULL, "Milliarde", "Milliarden"},
    {1'000'000ULL, "Million", "Millionen"},
}};

constexpr std::array<std::string_view, 17> kScaleWords{
    "Billiarden", "billiarden", "Billiarde", "billiarde", "Billionen", "billionen", "Billion",  "billion", "Milliarden",
    "milliarden", "Milliarde",  "milliarde", "Millionen", "millionen", "Million",   "million", "tausend",
};

void append_part(std::string& out, std::string_view part) {
    if (!out.empty()) out += ' ';
    out += part;
}

}  // namespace

std::string words_under_hundred(std::uint32_t n) {
    if (n < 13) return std::string(kOnes[n]);
    if (n < 20) return std::string(kTeens[n - 13]);
    const std::uint32_t tens = n / 10;
    const std::uint32_t units = n % 10;
    if (units == 0) return std::string(kTens[tens - 2]);
    std::string out(kUnitPrefixes[units]);
    out += "und";
    out += kTens[tens - 2];
    return out;
}

std::string words_under_thousand(std::uint32_t n) {
    if (n >= 100) {
        std::string out(kUnitPrefixes[n / 100]);
        out += "hundert";
        if (n % 100 != 0) out += words_under_hundred(n % 100);
        return out;
    }
    if (n == 0) return {};
    return words_under_hundred(n);
}

std::string positive_number_words(std::uint64_t n) {
    std::string out;
    std::uint64_t rest = n;
    for (const Scale& scale : kScales) {
        if (rest < scale.value) continue;
        const auto count = static_cast<std::uint32_t>(rest / scale.value);
        rest %= scale.value;
        if (count == 1) {
            append_part(out, std::string("eine ") + std::string(scale.singular));
        } else {
            append_part(out, words_under_thousand(count) + " " + std::string(scale.plural));
        }
    }
    if (rest >= 1000) {
        const auto count = static_cast<std::uint32_t>(rest / 1000);
        rest %= 1000;
        std::string thousands = count == 1 ? std::string("eintausend") : words_under_thousand(count) + "tausend";
        // A remainder below one hundred joins the thousands word.
        if (rest >= 1 && rest <= 99) {
            thousands += words_under_hundred(static_cast<std::uint32_t>(rest));
            rest = 0;
        }
        append_part(out, thousands);
    }
    if (rest > 0) append_part(out, words_under_thousand(static_cast<std::uint32_t>(rest)));
    return out;
}

std::string number_to_words(std::int64_t n) {
    return signed_number_words(n, "null", "minus", positive_number_words);
}

const std::span<const std::string_view> SCALE_WORDS{kScaleWords};

std::string scale_word(std::string_view written) {
    std::string said(written);
    if (said != "tausend") said.front() = static_cast<char>(said.front() & ~0x20);
    return said;
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, kOnes);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

std::string ordinal_stem(std::uint32_t n) {
    if (n < kOrdinalStems.size()) return std::string(kOrdinalStems[n]);
    // One word: "millionste", without the capital the scale noun has alone.
    std::string words = n < 1'000'000 ? number_to_words(n) : text::ascii_lower(number_to_words(n));
    return words + (n < 20 ? "t" : "st");
}

std::string ordinal_word(std::uint32_t n) {
    return ordinal_stem(n) + "er";
}

std::string ordinal_words(std::uint32_t n) {
    return ordinal_word(n);
}

}  // namespace textnorm::tn::de
