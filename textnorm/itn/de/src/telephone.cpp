#include "textnorm/itn/de/telephone.h"

#include "de_text.h"
#include "digit_words.h"

namespace textnorm::itn::de::telephone {

std::optional<std::string> parse(const SpanText& span) {
    // Counting words is free over a sentence: most spans end here unread.
    if (span.word_count() < 7) return std::nullopt;
    const std::string t = detail::lowered(span);
    const auto digits = detail::digits_of_words(t, detail::kTelephoneDigits);
    if (!digits) return std::nullopt;

    const std::string_view d = *digits;
    const std::size_t n = d.size();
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

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // Seven digit words at least, each a token of its own.
    const std::size_t end = sentence.reach(start, limit, TokenFilter{.all = is_de_telephone_digit});
    return end - start >= 7 ? end : start;
}

}  // namespace textnorm::itn::de::telephone
