/*
 * Says a signed integer through a speller of magnitudes: zero gets its own text, and
 * magnitude_words is called only with nonzero values, up to 2^63 for INT64_MIN.
 */
#include "textnorm/tn/signed_number_words.h"

namespace textnorm::tn {

std::string signed_number_words(std::int64_t value, std::string_view zero, std::string_view minus,
                                std::string (*magnitude_words)(std::uint64_t magnitude)) {
    if (value == 0) return std::string(zero);
    if (value > 0) return magnitude_words(static_cast<std::uint64_t>(value));
    // Negate in unsigned arithmetic so INT64_MIN has a magnitude.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    std::string out(minus);
    out += ' ';
    out += magnitude_words(magnitude);
    return out;
}

}  // namespace textnorm::tn
