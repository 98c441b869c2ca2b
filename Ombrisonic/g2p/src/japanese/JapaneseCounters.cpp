/*
 * Replaces numbers in Japanese text with kana and copies the rest. readCountedNumbers scans from
 * left to right and tries, at each number, a clock time, then a decimal, then a currency amount,
 * then a counter mark behind it; a number that fits none stays in digits. Counted values go
 * through countedReading, which takes its irregular forms from one constant table. The helpers
 * that take an end position move it past what they consumed, and the scan continues there.
 */
#include "G2PText.h"
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"

#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <unordered_map>

// Numbers with what they count, in kana: the counter changes the number's
// sound (3本 さんぼん, 8個 はっこ), and dates, times and money have readings
// of their own (5日 いつか, 4時 よじ).

namespace ombrisonic::JapaneseCutlet {

namespace {

// How a counter joins the number before it.
struct Counter {
    // The views must refer to string literals, since the table lives as long as the program. Slot
    // 0 of the two digit arrays is not read, because numbers ending in 0 take another path.
    std::string_view mark;
    std::string_view unit;                      // after most digits (本 ほん)
    std::array<std::string_view, 10> digit{};   // the last digit's own form (1 いっ), empty: its usual word
    std::array<std::string_view, 10> unitAfter{};  // the unit after that last digit (ぽん), empty: unit
    std::string_view afterTens;                 // after a number ending in じゅう/ひゃく, which then geminate; empty: no change
    std::string_view afterN;                    // after a number ending in ん (せん, まん); empty: unit
    std::unordered_map<std::int64_t, std::string_view> whole{};  // whole readings (1日 ついたち)
    std::int64_t largest = 0;                   // above this the mark is not this counter; 0: no limit
};

// Leaves everything but mark and unit empty, which means a regular counter with no sound changes.
Counter counter(std::string_view mark, std::string_view unit) {
    Counter c;
    c.mark = mark;
    c.unit = unit;
    return c;
}

constexpr std::string_view kIch = "いっ", kRok = "ろっ", kHac = "はっ";

// Built once on first use. Order matters: counterAt takes the first mark that fits, so a mark must
// stand before any shorter one it begins with.
const std::vector<Counter>& counters() {
    static const std::vector<Counter> table = [] {
        std::vector<Counter> t;
        // For units starting with an h sound: 1, 6 and 8 shorten and take the p form, 3 takes the
        // voiced one. 本 gives いっぽん for 1, さんぼん for 3, じゅっぽん for 10 and せんぼん for 1000.
        const auto hRow = [&](std::string_view mark, std::string_view plain, std::string_view voiced,
                              std::string_view half) {
            Counter c = counter(mark, plain);
            c.digit[1] = kIch, c.digit[6] = kRok, c.digit[8] = kHac;
            c.unitAfter[1] = half, c.unitAfter[3] = voiced, c.unitAfter[6] = half, c.unitAfter[8] = half;
            c.afterTens = half;
            c.afterN = voiced;
            t.push_back(c);
        };
        // The unit keeps its sound and only the number shortens. The flag six tells whether 6 does
        // so too: 6個 is ろっこ, but 6歳 is ろくさい.
        const auto kRow = [&](std::string_view mark, std::string_view unit, bool six) {
            Counter c = counter(mark, unit);
            c.digit[1] = kIch, c.digit[8] = kHac;
            if (six) c.digit[6] = kRok;
            c.afterTens = unit;
            t.push_back(c);
        };
        // Longer marks first: 時間 before 時.
        for (const auto mark : {"時間", "時"}) {
            // The mark is a plain character pointer, so it is wrapped in a view to compare text
            // and not addresses. The digit forms also serve larger hours: 14時 is じゅうよじ.
            Counter c = counter(mark, std::string_view(mark) == "時" ? "じ" : "じかん");
            c.digit[4] = "よ", c.digit[7] = "しち", c.digit[9] = "く";
            c.whole = {{0, "れい"}};
            t.push_back(c);
        }
        for (const auto mark : {"分間", "分"}) {
            const bool span = std::string_view(mark) == "分間";
            Counter c = counter(mark, span ? "ふんかん" : "ふん");
            const std::string_view p = span ? "ぷんかん" : "ぷん";
            c.digit[1] = kIch, c.digit[6] = kRok, c.digit[8] = kHac;
            // Unlike the other h units, 4 takes the p form here as well: よんぷん.
            c.unitAfter[1] = p, c.unitAfter[3] = p, c.unitAfter[4] = p, c.unitAfter[6] = p, c.unitAfter[8] = p;
            c.afterTens = p;
            c.afterN = p;
            t.push_back(c);
        }
        t.push_back(counter("秒", "びょう"));
        for (const auto mark : {"か月", "ヶ月", "カ月", "ヵ月"}) kRow(mark, "かげつ", true);
        {
            Counter month = counter("月", "がつ");
            month.whole = {{1, "いち"}, {2, "に"}, {3, "さん"}, {4, "し"}, {5, "ご"}, {6, "ろく"},
                           {7, "しち"}, {8, "はち"}, {9, "く"}, {10, "じゅう"}, {11, "じゅういち"}, {12, "じゅうに"}};
            // Values above 12 are not months, so 13月 keeps its digits.
            month.largest = 12;
            t.push_back(month);
        }
        {
            Counter day = counter("日", "にち");
            // Serves 14 and 24, giving じゅうよっか and にじゅうよっか; 4 itself is answered by the whole
            // readings first.
            day.digit[4] = "よっ", day.unitAfter[4] = "か";
            day.whole = {{1, "ついたち"}, {2, "ふつか"}, {3, "みっか"}, {4, "よっか"}, {5, "いつか"},
                         {6, "むいか"}, {7, "なのか"}, {8, "ようか"}, {9, "ここのか"}, {10, "とおか"},
                         {20, "はつか"}};
            day.digit[7] = "しち", day.digit[9] = "く";
            t.push_back(day);
        }
        {
            Counter year = counter("年", "ねん");
            year.digit[4] = "よ";
            t.push_back(year);
        }
        {
            Counter yen = counter("円", "えん");
            yen.digit[4] = "よ";
            t.push_back(yen);
        }
        {
            Counter people = counter("人", "にん");
            people.digit[4] = "よ", people.digit[7] = "しち";
            people.whole = {{1, "ひとり"}, {2, "ふたり"}};
            t.push_back(people);
        }
        kRow("個", "こ", true);
        kRow("回", "かい", true);
        for (const auto mark : {"歳", "才"}) {
            kRow(mark, "さい", false);
            // Adds to the counter that kRow has just pushed, so it must directly follow that call.
            t.back().whole = {{20, "はたち"}};
        }
        kRow("冊", "さつ", false);
        hRow("本", "ほん", "ぼん", "ぽん");
        hRow("匹", "ひき", "びき", "ぴき");
        hRow("杯", "はい", "ばい", "ぱい");
        t.push_back(counter("枚", "まい"));
        t.push_back(counter("%", "パーセント"));
        t.push_back(counter("ドル", "ドル"));
        return t;
    }();
    return table;
}

// Whole readings of days, people and ages hold their unit; those of months and hours only the number.
bool wholeHoldsUnit(const Counter& c) { return c.mark != "月" && c.mark != "時" && c.mark != "時間"; }

// Gives no value for empty input, for anything but a complete integer, and for numbers too large
// for 64 bits.
std::optional<std::int64_t> valueOf(std::string_view digits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool endsWith(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// Tries a whole reading first, then the last digit's forms, then the changes for round numbers.
// 123本 is the reading of 120, さん and ぼん.
std::string countedReading(std::string_view digits, const Counter& c) {
    const auto value = valueOf(digits);
    // Numbers of more than nine digits, or without a value, get the plain reading and the regular
    // unit.
    if (!value || digits.size() > 9) return readNumber(digits) + std::string(c.unit);
    const std::int64_t n = *value;
    if (const auto found = c.whole.find(n); found != c.whole.end()) {
        return std::string(found->second) + (wholeHoldsUnit(c) ? "" : std::string(c.unit));
    }
    const auto last = static_cast<std::size_t>(n % 10);
    if (last != 0) {
        // The head is the number with its last digit set to zero, so 23 is read as 20 and 3. Below
        // ten there is no head.
        const std::string head = n >= 10 ? readNumber(std::to_string(n - static_cast<std::int64_t>(last))) : "";
        const std::string digit = c.digit[last].empty() ? readNumber(std::to_string(last)) : std::string(c.digit[last]);
        return head + digit + std::string(c.unitAfter[last].empty() ? c.unit : c.unitAfter[last]);
    }
    std::string reading = readNumber(digits);
    if (!c.afterTens.empty()) {
        for (const std::string_view tens : {"じゅう", "ひゃく"}) {
            if (!endsWith(reading, tens)) continue;
            // Three bytes are one kana in UTF-8: the final う or く gives way to っ, so 100個 is ひゃっこ.
            reading.replace(reading.size() - 3, 3, "っ");
            return reading + std::string(c.afterTens);
        }
    }
    if (!c.afterN.empty() && endsWith(reading, "ん")) return reading + std::string(c.afterN);
    return reading + std::string(c.unit);
}

// Accepts a single ASCII byte, so full-width digits are not taken as numbers.
bool isAsciiDigit(std::string_view character) { return character.size() == 1 && character[0] >= '0' && character[0] <= '9'; }

using Characters = std::vector<std::string>;

// The digit run at i, with thousands separators (1,000) dropped; its end in end.
std::string digitRun(const Characters& text, std::size_t i, std::size_t& end) {
    std::string digits;
    end = i;
    while (end < text.size() && isAsciiDigit(text[end])) digits += text[end++];
    // More than three leading digits can't be the first group of a grouped number: "2024,100" ends
    // at 2024. In "1,2345" the comma isn't taken either, as four digits follow it.
    if (digits.size() > 3) return digits;
    // Groups of exactly three digits after a comma.
    while (end + 3 < text.size() && text[end] == "," && isAsciiDigit(text[end + 1]) && isAsciiDigit(text[end + 2]) &&
           isAsciiDigit(text[end + 3]) && (end + 4 >= text.size() || !isAsciiDigit(text[end + 4]))) {
        digits += text[end + 1] + text[end + 2] + text[end + 3];
        end += 4;
    }
    return digits;
}

// Digits after the point are read one by one: 14 as 1 and 4, not as fourteen.
std::string readFraction(std::string_view digits) {
    std::string out;
    for (const char d : digits) out += readNumber(std::string(1, d));
    return out;
}

// Throws when the table lacks the mark, so marks named in this code must stay in the table.
const Counter& counterNamed(std::string_view mark) {
    for (const auto& c : counters()) {
        if (c.mark == mark) return c;
    }
    throw std::logic_error("no Japanese counter " + std::string(mark));
}

// The counter whose mark starts at i, or null.
const Counter* counterAt(const Characters& text, std::size_t i, std::size_t& end) {
    for (const auto& c : counters()) {
        // Characters are gathered until they reach the mark's byte length and then compared. end
        // is written only on a match, so callers can preset it.
        std::string joined;
        std::size_t at = i;
        while (at < text.size() && joined.size() < c.mark.size()) joined += text[at++];
        if (joined == c.mark) {
            end = at;
            return &c;
        }
    }
    return nullptr;
}

// H:MM or H:MM:SS as a clock time, or none.
std::optional<std::string> clockTime(const Characters& text, std::string_view hours, std::size_t& end) {
    // at is the position of the first digit, and the colon must stand right before it. A third
    // digit rules the group out, so "1:234" is no time.
    const auto twoDigits = [&](std::size_t at) -> std::optional<std::string> {
        if (at + 2 > text.size() || text[at - 1] != ":" || !isAsciiDigit(text[at]) || !isAsciiDigit(text[at + 1])) {
            return std::nullopt;
        }
        if (at + 2 < text.size() && isAsciiDigit(text[at + 2])) return std::nullopt;
        return text[at] + text[at + 1];
    };
    const auto hour = valueOf(hours);
    // Up to two digits and at most 24 pass as an hour. On failure end is untouched, and the caller
    // goes on reading the number from there.
    if (hours.size() > 2 || !hour || *hour > 24 || end >= text.size()) return std::nullopt;
    const auto minutes = twoDigits(end + 1);
    if (!minutes || *valueOf(*minutes) > 59) return std::nullopt;
    std::size_t at = end + 3;
    std::optional<std::string> seconds;
    if (at < text.size()) {
        seconds = twoDigits(at + 1);
        // Seconds above 59 reject the whole time, not just the seconds.
        if (seconds && *valueOf(*seconds) > 59) return std::nullopt;
    }
    std::string out = countedReading(hours, counterNamed("時"));
    const auto minuteValue = *valueOf(*minutes);
    // Zero minutes are dropped unless seconds follow, so 9:00 is just くじ. Converting through the
    // value removes a leading zero: 05 is read as 5.
    if (minuteValue != 0 || seconds) out += countedReading(std::to_string(minuteValue), counterNamed("分"));
    if (seconds) {
        out += readNumber(std::to_string(*valueOf(*seconds))) + "びょう";
        at += 3;
    }
    end = at;
    return out;
}

}  // namespace

std::string readCountedNumbers(std::string_view text) {
    const Characters characters = g2ptext::graphemes(text);
    std::string out;
    std::size_t i = 0;
    while (i < characters.size()) {
        // True for the dollar sign as well; the name covers both currency signs, and the sign
        // itself is tested again where the two differ.
        const bool yen = characters[i] == "¥" || characters[i] == "$";
        const std::size_t start = yen ? i + 1 : i;
        // A digit behind another digit or a point is copied, so reading can't start inside a
        // number. In "1.2.34" the part 1.2 is read and ".34" stays.
        if (start >= characters.size() || !isAsciiDigit(characters[start]) ||
            (i > 0 && (isAsciiDigit(characters[i - 1]) || characters[i - 1] == "."))) {
            out += characters[i++];
            continue;
        }
        std::size_t end = start;
        const std::string digits = digitRun(characters, start, end);
        std::string reading;
        // An amount with a currency sign is not tried as a clock time.
        if (!yen) {
            if (const auto time = clockTime(characters, digits, end)) {
                out += *time + " ";
                i = end;
                continue;
            }
        }
        if (end + 1 < characters.size() && characters[end] == "." && isAsciiDigit(characters[end + 1])) {
            std::size_t fractionEnd = end + 1;
            std::string fraction;
            while (fractionEnd < characters.size() && isAsciiDigit(characters[fractionEnd])) fraction += characters[fractionEnd++];
            end = fractionEnd;
            if (characters[i] == "$" && fraction.size() == 2) {
                // $5.20: dollars and cents.
                out += countedReading(digits, counterNamed("ドル"));
                // The cents are read as one number, 20 as にじゅう, and a fraction of 00 leaves just
                // the dollars. Other lengths, as in $5.5, are read as a decimal with the unit
                // last.
                if (fraction != "00") out += readNumber(fraction) + "セント";
                out += " ";
                i = end;
                continue;
            }
            reading = readNumber(digits) + "てん" + readFraction(fraction);
            std::size_t markEnd = end;
            // Behind a decimal only the percent sign is read along: 2.5% is にてんごパーセント. Other marks
            // stay in the text behind the reading.
            if (const Counter* c = counterAt(characters, end, markEnd); c && c->mark == "%") {
                reading += std::string(c->unit);
                end = markEnd;
            }
            if (yen) reading += std::string(counterNamed(characters[i] == "$" ? "ドル" : "円").unit);
        } else if (yen) {
            reading = countedReading(digits, counterNamed(characters[i] == "$" ? "ドル" : "円"));
        } else {
            std::size_t markEnd = end;
            const Counter* c = counterAt(characters, end, markEnd);
            const auto value = valueOf(digits);
            // The value check applies only to counters with a limit, the months: 0月 and 13月 are
            // refused, and the mark is then copied like other text.
            if (!c || (c->largest != 0 && (!value || *value < 1 || *value > c->largest))) {
                // Plain numbers stay digits for the run reader; grouped ones lose their commas.
                out += digits;
                i = end;
                continue;
            }
            reading = countedReading(digits, *c);
            end = markEnd;
        }
        // The space separates the kana from the text that follows; numbers left as digits get
        // none.
        out += reading + " ";
        i = end;
    }
    return out;
}

}  // namespace ombrisonic::JapaneseCutlet
