/*
 * Speaks telephone numbers digit by digit, with a comma and space between groups. A span can be
 * read as separated digit groups, as an eleven-digit mobile number, or as a number that follows a
 * phone word such as 电话. The last reading is the most lenient, since the word vouches for digit
 * runs that would be ambiguous alone. after_word_reach works on tokens instead of text and tells
 * how far such a word and its number extend.
 */
#include "textnorm/tn/zh/telephone.h"

#include "textnorm/tn/zh/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/telephone_groups.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::zh::telephone {

namespace {

constexpr std::array<std::string_view, 14> kPhoneWords{
    "\u7535\u8BDD",                  // 电话
    "\u624B\u673A",                  // 手机
    "\u53F7\u7801",                  // 号码
    "\u7535\u8BDD\u53F7\u7801",    // 电话号码
    "\u624B\u673A\u53F7",           // 手机号
    "\u624B\u673A\u53F7\u7801",    // 手机号码
    "\u8054\u7CFB\u7535\u8BDD",    // 联系电话
    "\u62E8\u6253",                  // 拨打
    "\u81F4\u7535",                  // 致电
    "\u70ED\u7EBF",                  // 热线
    "\u5BA2\u670D",                  // 客服
    "\u5EA7\u673A",                  // 座机
    "\u4F20\u771F",                  // 传真
    "tel",
};

// Colons a phone word may carry: ASCII and full width.
constexpr std::string_view kColon = ":";
constexpr std::string_view kWideColon = "\uFF1A";

// Drops one full-width colon, or else a whole tail of ASCII colons and full stops, so "tel.:"
// becomes "tel".
std::string_view without_colon(std::string_view word) {
    if (word.ends_with(kWideColon)) return word.substr(0, word.size() - kWideColon.size());
    while (word.ends_with(kColon) || word.ends_with('.')) word.remove_suffix(1);
    return word;
}

// Lowering the case lets "Tel:" match the table, whose one Latin entry is in lower case.
bool is_phone_word(std::string_view word) {
    const std::string lower = text::ascii_lower(without_colon(word));
    return std::find(kPhoneWords.begin(), kPhoneWords.end(), lower) != kPhoneWords.end();
}

std::string spoken_run(std::string_view digits) {
    return join_words(digit_words(digits));
}

// A run of digits alone: five to twelve of them, no separator.
std::optional<std::string> plain_run(std::string_view t) {
    if (t.size() < 5 || t.size() > 12 || !all_ascii_digits(t)) return std::nullopt;
    return spoken_run(t);
}

}  // namespace

const std::span<const std::string_view> PHONE_WORDS{kPhoneWords};

std::vector<std::string> digit_groups(std::string_view text) {
    return tn::telephone::split_digit_groups(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "jia ");
}

std::optional<std::string> parse_mobile(std::string_view span) {
    std::string_view t = text::trim(span);
    // Written in its groups too: "139 1234 5678", "139-1234-5678".
    std::string joined;
    // Three, four and four digits plus two separators make 13 bytes, which puts the separators at
    // indexes 3 and 8.
    if (t.size() == 13 && (t[3] == ' ' || t[3] == '-') && (t[8] == ' ' || t[8] == '-')) {
        joined = std::string(t.substr(0, 3)) + std::string(t.substr(4, 4)) + std::string(t.substr(9));
        // t now views joined, which is why joined is declared outside this block: it has to live
        // until the final return.
        t = joined;
    }
    // The length test comes first so that t[0] and t[1] exist. The second digit must be 3 to 9.
    if (t.size() != 11 || !all_ascii_digits(t) || t[0] != '1' || t[1] < '3') return std::nullopt;
    return spoken_run(t.substr(0, 3)) + ", " + spoken_run(t.substr(3, 4)) + ", " + spoken_run(t.substr(7));
}

std::optional<std::string> parse_after_word(std::string_view span) {
    const std::string_view t = text::trim(span);
    const std::size_t gap = t.find(' ');
    if (gap == std::string_view::npos || !is_phone_word(t.substr(0, gap))) return std::nullopt;
    const std::string_view number = text::trim(t.substr(gap + 1));
    // The mobile form goes first because plain_run would also take its eleven digits, but without
    // the pauses: "13800138000" should read "yi san ba, ling ling yi san, ba ling ling ling".
    auto spoken = parse_mobile(number);
    if (!spoken) spoken = plain_run(number);
    if (!spoken) spoken = tn::telephone::speak_announced_digit_groups(number, digit_words, "jia ");
    if (!spoken) return std::nullopt;
    // The phone word and its space are kept as written: "tel 12345" gives "tel yi er san si wu".
    return std::string(t.substr(0, gap + 1)) + *spoken;
}

// Returns start itself when there is no phone word or nothing follows it. Needs start < last,
// because the scan begins at start + 1 and the end is tested by equality. Tokens are glued to the
// word until one is marked as spaced, and the number begins there.
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    std::string word(tokens.text(start));
    std::size_t number = start + 1;
    while (number < last && !tokens.spaced(number)) word += tokens.text(number++);
    if (number == last || !is_phone_word(word)) return start;
    return tn::digit_groups(tokens, number, last);
}

}  // namespace textnorm::tn::zh::telephone
