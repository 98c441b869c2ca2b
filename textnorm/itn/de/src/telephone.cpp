#include "textnorm/itn/de/telephone.h"

#include "de_text.h"
#include "digit_words.h"

namespace textnorm::itn::de::telephone {

namespace {

// Fewer digits than a telephone number's are a code only from a zero ("null
// sieben neun").
constexpr std::size_t kTelephoneWords = 7;

bool opens_with_zero(std::string_view text) {
    return text.size() > 5 && (text[0] == 'n' || text[0] == 'N') && text.substr(1, 4) == "ull ";
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    // Counting words is free over a sentence: most spans end here unread.
    const std::size_t words = span.word_count();
    if (words < 2 || (words < kTelephoneWords && !opens_with_zero(span.text()))) return std::nullopt;
    const std::string t = detail::lowered(span);
    const auto digits = detail::digits_of_words(t, detail::kTelephoneDigits);
    if (!digits) return std::nullopt;

    const std::string_view d = *digits;
    const std::size_t n = d.size();
    // A code's digits as they were said, every zero kept.
    if (n < kTelephoneWords) return std::string(d);
    if (n < 10) {
        const std::size_t first = n / 2;
        return std::string(d.substr(0, first)) + "-" + std::string(d.substr(first));
    }
    const std::string_view rest = d.substr(4);
    const std::size_t first = rest.size() / 2;
    return "(" + std::string(d.substr(0, 4)) + ") " + std::string(rest.substr(0, first)) + "-" +
           std::string(rest.substr(first));
}

namespace {

bool is_de_telephone_digit(std::string_view token_lower) {
    return detail::digit_of(token_lower, detail::kTelephoneDigits).has_value();
}

bool is_de_zero(std::string_view token_lower) { return token_lower == "null"; }

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // Seven digit words at least, each a token of its own, or two from a zero.
    const std::size_t end = sentence.reach(start, limit, TokenFilter{.all = is_de_telephone_digit});
    if (end - start >= kTelephoneWords) return end;
    return end - start >= 2 && sentence.tokens_passing(start, start + 1, is_de_zero) == 1 ? end : start;
}

}  // namespace textnorm::itn::de::telephone
