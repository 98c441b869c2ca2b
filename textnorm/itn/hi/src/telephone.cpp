/*
 * Joins spoken or split digits of a telephone number into one string of Devanagari digits. process
 * tries a plus word with digits behind it, then a run of Devanagari digit words, then a run of
 * English digit words, and copies the word when none fits. Runs shorter than four digits are left
 * as they are. Lengths are measured in bytes, which works because each Devanagari digit takes
 * three.
 */
#include "textnorm/itn/hi/telephone.h"

#include "hi_text.h"

#include <array>

namespace textnorm::itn::hi::telephone {

namespace {

constexpr std::size_t kMinDigits = 4;
constexpr std::size_t kDigitBytes = 3;  // U+0966..U+096F in UTF-8

constexpr std::array<std::string_view, 10> kEnglishDigits = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool is_digit_word(std::string_view word) {
    // The length check also keeps the reads at k + 1 and k + 2 inside the word.
    if (word.empty() || word.size() % kDigitBytes != 0) return false;
    for (std::size_t k = 0; k < word.size(); k += kDigitBytes) {
        // The casts are needed because plain char may be signed, and these bytes would then
        // compare as negative numbers.
        if (static_cast<unsigned char>(word[k]) != 0xE0 ||
            static_cast<unsigned char>(word[k + 1]) != 0xA5 ||
            static_cast<unsigned char>(word[k + 2]) < 0xA6 ||
            static_cast<unsigned char>(word[k + 2]) > 0xAF) {
            return false;
        }
    }
    return true;
}

bool is_plus_word(std::string_view word) {
    return word == "+" || word == "plus" || word == "प्लस";
}

}  // namespace

// Returns the joined digits and the number of words used, not an end position. The minimum counts
// digits, so two words are enough if they hold four: ९१ २३ gives ९१२३ and 2. A start at the end of
// the words gives no result.
std::optional<std::pair<std::string, std::size_t>> join_digit_words(cardinal::Words words,
                                                                    std::size_t start) {
    std::string digits;
    std::size_t k = start;
    while (k < words.size() && is_digit_word(words[k])) digits += words[k++];
    if (digits.size() < kMinDigits * kDigitBytes) return std::nullopt;
    return std::pair{std::move(digits), k - start};
}

// Matches lower-case words exactly; the index in the table is the digit's value.
std::optional<std::string> english_digit(std::string_view word) {
    for (std::size_t d = 0; d < kEnglishDigits.size(); ++d) {
        if (kEnglishDigits[d] == word) return cardinal::to_devanagari_digit(static_cast<int>(d));
    }
    return std::nullopt;
}

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const cardinal::Words words(all);
    const std::size_t n = words.size();

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        if (is_plus_word(words[i])) {
            if (const auto joined = join_digit_words(words, i + 1)) {
                const std::string& d = joined->first;
                // The first two digits after the plus are set apart as the code: + ९१ ९८७६५
                // becomes +९१ ९८७६५. The cut is always within the string, since join_digit_words
                // returns at least four digits.
                const std::size_t code = 2 * kDigitBytes;
                pieces.push_back("+" + d.substr(0, code) + " " + d.substr(code));
                i += 1 + joined->second;
                continue;
            }
        }
        if (is_digit_word(words[i])) {
            if (auto joined = join_digit_words(words, i)) {
                pieces.push_back(std::move(joined->first));
                i += joined->second;
                continue;
            }
        }
        if (english_digit(words[i])) {
            std::string digits;
            std::size_t k = i;
            while (k < n) {
                const auto d = english_digit(words[k]);
                if (!d) break;
                digits += *d;
                ++k;
            }
            // With a shorter run only its first word is copied below, and the next word is tried
            // afresh. Thus one two stays as spoken, while one two three four becomes १२३४.
            if (digits.size() >= kMinDigits * kDigitBytes) {
                pieces.push_back(std::move(digits));
                i = k;
                continue;
            }
        }
        pieces.emplace_back(words[i]);
        ++i;
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::telephone
