/*
 * Writes spoken German ordinals as a number with a full stop, such as "der zwanzigste" as "der
 * 20.". parse returns the words in SMALL_ORDINALS in lower case, and otherwise sets an article
 * aside, strips an ordinal ending and reads the rest as a cardinal.
 */
#include "textnorm/itn/de/ordinal.h"

#include "de_text.h"
#include "textnorm/itn/de/cardinal.h"

#include <algorithm>
#include <utility>

namespace textnorm::itn::de::ordinal {

namespace {

// The trailing space makes each entry match a whole word only.
constexpr std::array<std::string_view, 11> kArticles = {
    "dem ", "der ", "des ", "die ", "das ", "den ", "am ", "im ", "vom ", "zum ", "beim "};

// Longer endings come first: "zwanzigste" must lose "ste" to leave "zwanzig", not "te".
constexpr std::array<std::string_view, 8> kSuffixes = {"stem", "stes", "ster", "ste",
                                                       "tem",  "tes",  "ter",  "te"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kStemRepairs = {{
    {"er", "eins"}, {"ers", "eins"}, {"ach", "acht"}, {"drit", "drei"}, {"sieb", "sieben"}}};

std::string_view repaired(std::string_view stem) {
    for (const auto& [from, to] : kStemRepairs) {
        if (stem == from) return to;
    }
    return stem;
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    if (std::find(SMALL_ORDINALS.begin(), SMALL_ORDINALS.end(), t) != SMALL_ORDINALS.end()) return t;

    std::string_view article;
    std::string_view rest = t;
    for (const auto candidate : kArticles) {
        if (rest.starts_with(candidate)) {
            article = detail::trim(candidate);
            rest.remove_prefix(candidate.size());
            break;
        }
    }

    for (const auto suffix : kSuffixes) {
        if (!rest.ends_with(suffix)) continue;
        const std::string_view stem = repaired(rest.substr(0, rest.size() - suffix.size()));
        const auto value = cardinal::words_to_number(stem);
        // A failed stem moves on to a shorter ending: "hundert sechste" without "ste" leaves
        // "hundert sech", but without "te" it leaves "hundert sechs" and gives "106.". Values up
        // to 9 are not written as digits.
        if (!value || *value <= 9) continue;
        std::string written = detail::to_decimal(*value) + ".";
        if (!article.empty()) written = std::string(article) + " " + written;
        return written;
    }
    return std::nullopt;
}

namespace {

// Every reading ends with an ordinal ending, and each of them holds "te".
bool holds_de_ordinal_ending(std::string_view token_lower) {
    return token_lower.find("te") != std::string_view::npos;
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_de_ordinal_ending);
}

}  // namespace textnorm::itn::de::ordinal
