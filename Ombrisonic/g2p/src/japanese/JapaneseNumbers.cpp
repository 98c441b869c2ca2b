/*
 * Rewrites digits in Japanese text as kana number words. prepareText replaces range marks and
 * small katakana, normalizes the text, passes it through readCountedNumbers and gives the digit
 * runs that remain to readNumber. That picks a reader by length through readDigits; the longer
 * readers cut the digits into slices and hand them to the shorter ones, with numberWord as the
 * shared table. The readers put spaces between words, and readNumber removes them at the end.
 * normalizeText is a separate, narrower pass that leaves digits as they are.
 */
#include "G2PText.h"
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unordered_map>

namespace ombrisonic::JapaneseCutlet {

namespace {

// Falls back to the unchanged input when ICU reports an error. The normalizer is a shared instance
// owned by ICU and must not be deleted.
std::string nfkcText(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString normalized = normalizer->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    std::string out;
    if (U_FAILURE(status)) return std::string(text);
    normalized.toUTF8String(out);
    return out;
}

// True for positional digits of any script, such as ５, but not for ² or 三, which have other
// Unicode numeric types.
bool isDecimalScalar(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_DECIMAL;
}

// t(x) of the number readers: the reading of a digit string, empty without a row.
std::string numberWord(const std::string& digits) {
    // The key "01000" is a marker, not a written number: readFourDigits uses it to ask for いっせん,
    // the form 1000 takes inside a larger number, as against plain せん.
    static const std::unordered_map<std::string, std::string> readings = {
        {"0", "ゼロ"},     {"1", "いち"},   {"2", "に"},       {"3", "さん"},         {"4", "よん"},
        {"5", "ご"},       {"6", "ろく"},   {"7", "なな"},     {"8", "はち"},         {"9", "きゅう"},
        {"10", "じゅう"},  {"100", "ひゃく"}, {"300", "さんびゃく"}, {"600", "ろっぴゃく"}, {"800", "はっぴゃく"},
        {"1000", "せん"},  {"01000", "いっせん"}, {"3000", "さんぜん"}, {"8000", "はっせん"}, {"10000", "まん"},
        {"100000000", "おく"},
    };
    const auto found = readings.find(digits);
    return found == readings.end() ? std::string() : found->second;
}

std::string joinedNumberWords(std::initializer_list<std::string> words) {
    std::string out;
    for (const auto& word : words) {
        // An empty word stands for a silent part, such as the zero tail of 20000, and must not
        // leave a double space.
        if (word.empty()) continue;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::vector<std::string> digitSlice(const std::vector<std::string>& digits, std::size_t from, std::size_t to) {
    return {digits.begin() + static_cast<std::ptrdiff_t>(from), digits.begin() + static_cast<std::ptrdiff_t>(to)};
}

bool allZero(const std::vector<std::string>& digits, std::size_t from) {
    for (std::size_t i = from; i < digits.size(); ++i) {
        if (digits[i] != "0") return false;
    }
    return true;
}

}  // namespace

bool isDecimalDigit(std::string_view character) {
    const std::u32string scalars = g2ptext::scalars(character);
    return scalars.size() == 1 && isDecimalScalar(scalars[0]);
}

std::string normalizeText(std::string_view text) {
    const std::u32string scalars = g2ptext::scalars(text);
    std::string out;
    std::string pending;
    const auto flush = [&] {
        if (!pending.empty()) out += nfkcText(pending);
        pending.clear();
    };
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        // Half-width kana wait in pending so that a letter and its voicing mark are normalized
        // together: ｶ and ﾞ become ガ. The other branches flush first, which keeps the text in
        // order.
        if (c >= 0xFF61 && c <= 0xFF9F) {
            g2ptext::appendScalar(pending, c);
        } else if (c == 0xFF5E && i + 1 < scalars.size() && isDecimalScalar(scalars[i + 1])) {
            flush();
            g2ptext::appendScalar(out, U'\u301C');
        } else {
            flush();
            g2ptext::appendScalar(out, c);
        }
    }
    flush();
    return out;
}

std::string prepareText(std::string_view text) {
    static const std::unordered_map<std::string, std::string> smallKatakana = {
        {"ㇰ", "ク"}, {"ㇱ", "シ"}, {"ㇲ", "ス"}, {"ㇳ", "ト"}, {"ㇴ", "ヌ"}, {"ㇵ", "ハ"}, {"ㇶ", "ヒ"}, {"ㇷ", "フ"},
        {"ㇸ", "ヘ"}, {"ㇹ", "ホ"}, {"ㇺ", "ム"}, {"ㇻ", "ラ"}, {"ㇼ", "リ"}, {"ㇽ", "ル"}, {"ㇾ", "レ"}, {"ㇿ", "ロ"}};
    const auto characters = g2ptext::graphemes(text);
    std::string first;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string& c = characters[i];
        // Has to run before NFKC, which turns ～ into an ASCII tilde that this test would miss.
        // "3～5" becomes "3から5"; without a digit after it the mark is passed on.
        if ((c == "〜" || c == "～") && i + 1 < characters.size() && isDecimalDigit(characters[i + 1])) {
            first += "から";
        } else if (const auto found = smallKatakana.find(c); found != smallKatakana.end()) {
            first += found->second;
        } else {
            first += c;
        }
    }
    // NFKC folds full-width digits to ASCII, the form the loop below tests for. Counted numbers
    // come first, because the loop would otherwise consume their digits as plain numbers.
    const std::string normalized = readCountedNumbers(nfkcText(first));
    std::string out;
    std::string digits;
    const auto endRun = [&] {
        if (digits.empty()) return;
        out += readNumber(digits) + " ";
        digits.clear();
    };
    for (const auto& c : g2ptext::graphemes(normalized)) {
        if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') {
            digits += c;
            continue;
        }
        endRun();
        out += c;
    }
    // Reads a number that ends the text, since no later character closes its run.
    endRun();
    return out;
}

std::string readNumber(std::string_view digitText) {
    if (digitText.empty()) return {};
    std::vector<std::string> digits = g2ptext::graphemes(digitText);
    // Ten digits or more are read one by one, leading zeros included, as the place-value readers
    // go no higher than おく with a single digit before it.
    if (digits.size() > 9) {
        std::string out;
        for (const auto& d : digits) out += numberWord(d);
        return out;
    }
    while (digits.size() > 1 && digits.front() == "0") digits.erase(digits.begin());
    // Leading zeros are gone by now, but one digit is kept: "007" reads なな and "000" reads ゼロ.
    std::string out = readDigits(digits);
    std::erase(out, ' ');
    return out;
}

std::string readDigits(const std::vector<std::string>& digits) {
    switch (digits.size()) {
        case 0: return {};
        case 1: return numberWord(digits[0]);
        case 2: return readTwoDigits(digits);
        case 3: return readThreeDigits(digits);
        case 4: return readFourDigits(digits, true);
        default: return readLargeNumber(digits);
    }
}

std::string readTwoDigits(const std::vector<std::string>& d) {
    // A leading zero arrives here from the longer readers: 2005 passes on "05", which reads ご.
    if (d[0] == "0") return numberWord(d[1]);
    if (d[0] == "1" && d[1] == "0") return "じゅう";
    if (d[0] == "1") return joinedNumberWords({"じゅう", numberWord(d[1])});
    if (d[1] == "0") return joinedNumberWords({numberWord(d[0]), "じゅう"});
    return joinedNumberWords({numberWord(d[0]), "じゅう", numberWord(d[1])});
}

// 300, 600 and 800 change their sound and come whole from the table, and 100 takes no いち. The
// other hundreds are composed, so 205 gives に ひゃく ご.
std::string readThreeDigits(const std::vector<std::string>& d) {
    std::string hundreds;
    if (d[0] == "1") {
        hundreds = numberWord("100");
    } else if (d[0] == "3") {
        hundreds = numberWord("300");
    } else if (d[0] == "6") {
        hundreds = numberWord("600");
    } else if (d[0] == "8") {
        hundreds = numberWord("800");
    } else {
        hundreds = joinedNumberWords({numberWord(d[0]), "ひゃく"});
    }
    if (d[1] == "0" && d[2] == "0") return hundreds;
    if (d[1] == "0") return joinedNumberWords({hundreds, numberWord(d[2])});
    return joinedNumberWords({hundreds, readTwoDigits(digitSlice(d, 1, 3))});
}

// Expects exactly four digits, leading zeros allowed, because it also reads the slices of larger
// numbers. In 10045 the tail "0045" has two leading zeros and goes on as "45". Four zeros give an
// empty string, so the caller adds nothing for them.
std::string readFourDigits(const std::vector<std::string>& d, bool standAlone) {
    if (allZero(d, 0)) return {};
    std::size_t lead = 0;
    while (lead < d.size() && d[lead] == "0") ++lead;
    if (lead == 1) return readThreeDigits(digitSlice(d, 1, 4));
    if (lead == 2) return readTwoDigits(digitSlice(d, 2, 4));
    if (lead == 3) return numberWord(d[3]);
    std::string thousands;
    if (d[0] == "1") {
        // 1000 alone is せん, but within 11000 it is いっせん: いちまんいっせん.
        thousands = standAlone ? numberWord("1000") : numberWord("01000");
    } else if (d[0] == "3") {
        thousands = numberWord("3000");
    } else if (d[0] == "8") {
        thousands = numberWord("8000");
    } else {
        thousands = joinedNumberWords({numberWord(d[0]), "せん"});
    }
    if (allZero(d, 1)) return thousands;
    if (d[1] == "0") return joinedNumberWords({thousands, readTwoDigits(digitSlice(d, 2, 4))});
    return joinedNumberWords({thousands, readThreeDigits(digitSlice(d, 1, 4))});
}

// Splits off the last four digits and reads the rest as a count of まん. Needs at least five digits,
// or the subtraction would wrap; readNumber's limit of nine keeps the head to five at most.
std::string readLargeNumber(const std::vector<std::string>& d) {
    const std::size_t headLength = d.size() - 4;
    const auto head = digitSlice(d, 0, headLength);
    const auto tail = digitSlice(d, headLength, d.size());
    std::string first;
    switch (headLength) {
        case 1: first = joinedNumberWords({numberWord(head[0]), "まん"}); break;
        case 2: first = joinedNumberWords({readTwoDigits(head), "まん"}); break;
        case 3: first = joinedNumberWords({readThreeDigits(head), "まん"}); break;
        case 4: first = joinedNumberWords({readFourDigits(head, false), "まん"}); break;
        default: {
            // The first of nine digits counts おく and the next four count まん, which is dropped when
            // they are all zero. So 100020000 reads いちおくにまん, while 100000005 reads いちおくご.
            const auto myriads = digitSlice(head, 1, 5);
            first = joinedNumberWords({numberWord(head[0]), "おく", readFourDigits(myriads, false),
                                       allZero(myriads, 0) ? std::string() : std::string("まん")});
        }
    }
    return joinedNumberWords({first, readFourDigits(tail, false)});
}

}  // namespace ombrisonic::JapaneseCutlet
