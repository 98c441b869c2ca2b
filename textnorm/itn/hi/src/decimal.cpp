/*
 * Turns number words, the point word and the digit words after it into a decimal number in
 * Devanagari digits. process copies words until it meets the point, then looks back for the
 * integer part and ahead for digits; both must be found, or the point word is copied too.
 */
#include "textnorm/itn/hi/decimal.h"

#include "hi_text.h"

namespace textnorm::itn::hi::decimal {

namespace {

constexpr std::string_view kPoint = "दशमलव";

}  // namespace

std::string process(std::string_view input) {
    const auto words = detail::split_words(input);
    if (words.empty()) return std::string(input);

    const std::size_t n = words.size();
    std::vector<std::string> pieces;
    // Words before this index were taken by an earlier decimal: the look-back
    // stops there so each word ends in exactly one piece.
    std::size_t free_from = 0;
    std::size_t i = 0;
    std::vector<int> digits;
    while (i < n) {
        if (words[i] != kPoint) {
            pieces.emplace_back(words[i]);
            ++i;
            continue;
        }
        const std::size_t p = i;
        std::size_t k = p;
        // The look-back may take one word more than the limit, which lets run_fits reject an
        // overlong run.
        while (k > free_from && p - k <= cardinal::kMaxNumberWords &&
               detail::is_number_word(words[k - 1])) {
            --k;
        }
        std::optional<std::int64_t> integer;
        if (k < p && detail::run_fits(k, p)) {
            integer = cardinal::words_to_number(detail::slice(words, k, p));
        }
        digits.clear();
        std::size_t e = p + 1;
        while (integer && e < n) {
            const auto d = detail::digit_value(words[e]);
            if (!d) break;
            // Digits are kept one by one, so leading zeros survive: 3, point, 0, 5 gives "३.०५".
            digits.push_back(*d);
            ++e;
        }
        if (integer && !digits.empty()) {
            // The integer words were already copied as one piece per word, so dropping p - k
            // pieces removes exactly those before the decimal replaces them.
            pieces.resize(pieces.size() - (p - k));
            pieces.push_back(cardinal::to_devanagari(*integer) + "." +
                             cardinal::digits_to_devanagari(digits));
            i = e;
            free_from = e;
        } else {
            pieces.emplace_back(words[p]);
            i = p + 1;
        }
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::decimal
