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

}  // namespace textnorm::itn::de::telephone
