// Generated sentences, per language: numbers in the shapes below and in
// GeneratedNumbers.h's English shapes (scores
// before "in", inches glued, ratios, "N0s" among words about time and
// decades, days of two months, Chinese mobile numbers (glued to the characters around them too), digit runs with leading
// zeros, spans of years joined by a dash, short ranges ("5-10", "1981-89"),
// German numbers before the final full
// stop, German ordinals before words, numbers and abbreviations and after an
// article at the end of the text, German amounts in every currency, Chinese
// and Japanese numbers glued to the characters around them, amounts glued to
// their currency in groups of three, with decimals or as clock times, digits
// with commas that make no groups of three ("第1,2名", "12,34元"), English
// letters and digits glued in turns ("A4", "M30 bolts", "x86"), two numbers
// around "x" and quarters ("1920x1080", "2Q2024"), German days
// padded with a zero ("vom 03. bis 05.") and addresses after "3.", numbers and
// serials with more than one mark around them ("(12).", "(A4)!"), e-mail and
// web addresses, glued to the words around them in Chinese and Japanese) placed in
// sentence templates with
// words before and after them. Every sentence must meet properties, not rows:
//   - the rule path and the grammars give the same text;
//   - neither leaves an ASCII digit or a listed sign (° € $ £ ¥ % : @ # ½);
//   - the inverse path reads a number read aloud back to the same digits,
//     leading zeros included;
//   - a word that opens with a numeral character stays a word on the
//     inverse path;
//   - the words around an address stay on both paths.
// Codes of plain digits from a zero ("079") in every language are read
// digit by digit, and back with every zero, also when said in Chinese or
// Japanese numeral characters.
// Dictated web and e-mail addresses (tests/support/GeneratedNumbers.h), last,
// before a mark or before words: every word after one stays a word of its
// own on the inverse path, and the address reads back as written.
// German and Hindi sentences also hold numbers written with signs, which both
// paths must say in words alike.
// TV_TN_PROPERTIES_SEED picks the first seed (fixed by default) and
// TV_TN_PROPERTIES_COUNT the sentences per language; a failure prints the seed
// and the sentence.

#include "tn_sentence_table.h"

#include "GeneratedNumbers.h"

#include "textnorm/tn/de/date.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/es/date.h"
#include "textnorm/tn/fr/date.h"
#include "textnorm/tn/hi/date.h"
#include "textnorm/tn/ja/date.h"
#include "textnorm/tn/zh/date.h"
#include "textnorm/tn/zh/number_words.h"
#include "textnorm/tn/year_range.h"
#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace number_properties {
namespace {

using textnorm::test_support::take;
using tvtest::generated_numbers::shortRange;

unsigned long setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

unsigned long first_seed() { return setting("TV_TN_PROPERTIES_SEED", 20261229); }
unsigned long sentence_count() { return setting("TV_TN_PROPERTIES_COUNT", 150); }

using Random = std::mt19937;

int below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

template <std::size_t N>
std::string pick(Random& random, const std::string_view (&words)[N]) {
    return std::string(words[below(random, static_cast<int>(N))]);
}

std::string pick_from(Random& random, std::span<const std::string_view> words) {
    return std::string(words[static_cast<std::size_t>(below(random, static_cast<int>(words.size())))]);
}

// One generated sentence: a template's words around a number of one kind.
using Generator = std::function<std::string(Random&)>;

std::string fill(std::string_view pattern, const std::string& number) {
    std::string out(pattern);
    const std::size_t at = out.find('#');
    return at == std::string::npos ? out : out.replace(at, 1, number);
}

template <std::size_t N>
Generator templated(const std::string_view (&patterns)[N], std::function<std::string(Random&)> number) {
    return [&patterns, number](Random& random) { return fill(pick(random, patterns), number(random)); };
}

std::string ratio(Random& random) {
    const int left = below(random, 3) == 0 ? 10 + below(random, 90) : 1 + below(random, 9);
    return std::to_string(left) + ":" + std::to_string(below(random, 10));
}

std::string score(Random& random) { return std::to_string(below(random, 10)) + "-" + std::to_string(below(random, 10)); }

std::string tens_with_s(Random& random) { return std::to_string(10 * (1 + below(random, 9))) + "s"; }

// Spaced digit groups opening with a zero, as British numbers are written.
std::string zero_led_groups(Random& random) {
    static constexpr std::string_view kShapes[] = {"0### ### ####", "0## #### ####", "0#### ######", "0### ####"};
    std::string out = pick(random, kShapes);
    for (char& c : out) {
        if (c == '#') c = static_cast<char>('0' + below(random, 10));
    }
    return out;
}

// A code: plain digits that open with a zero, two to six of them ("079",
// "00399"), read digit by digit in every language.
std::string zero_led(Random& random) {
    std::string out = "0";
    const int more = 1 + below(random, 5);
    for (int i = 0; i < more; ++i) out += static_cast<char>('0' + below(random, 10));
    return out;
}

// Sentences around a code, with no telephone word before it and, in German,
// none last before the full stop (a day or an ordinal's place).
constexpr std::string_view kEnCodes[] = {"The code is # today.", "#", "Room # is free.", "It was #, then.", "Take (#) now."};
constexpr std::string_view kDeCodes[] = {"Der Code ist # heute.", "#", "Zimmer # ist frei.", "Es war #, dann.", "Nimm (#) jetzt."};
constexpr std::string_view kEsCodes[] = {"El código es # hoy.", "#", "La sala # está libre.", "Fue #, luego.", "Toma (#) ya."};
constexpr std::string_view kFrCodes[] = {"Le code est # ce soir.", "#", "La salle # est libre.", "C'était #, puis.", "Prends (#) vite."};
constexpr std::string_view kItCodes[] = {"Il codice è # oggi.", "#", "La stanza # è libera.", "Era #, poi.", "Prendi (#) ora."};
constexpr std::string_view kHiCodes[] = {"Code # hai.", "#", "Kamra # khali hai.", "Yeh # tha, phir.", "(#) lo."};
constexpr std::string_view kZhCodes[] = {"代码是 # 。", "#", "房间#空着。", "密码是#，谢谢", "请记下 # 吧"};
constexpr std::string_view kJaCodes[] = {"コードは # です。", "#", "部屋#は空いています。", "番号は#です。"};

// Words before and after "N0s"; which reading each sentence takes is for the
// paths to agree on, never left as digits.
constexpr std::string_view kBeforeTens[] = {
    "For",  "for",   "Give it", "give me", "Every", "every", "Another", "another", "Rest for", "Wait",
    "wait", "after", "in",      "in the",  "the",   "her",   "known for", "Hold it for", "Retry in", "Bake for",
};
constexpr std::string_view kAfterTens[] = {
    "", ".", "nothing happened.", "kid", "hit", "music", "then stop.", "and again.", "between sets.",
    "the light blinks.", "later.", "hits.", "fashion.", "or so.", "before the end.", "we waited.",
};

std::string tens_sentence(Random& random) {
    std::string out = pick(random, kBeforeTens) + " " + tens_with_s(random);
    const std::string after = pick(random, kAfterTens);
    if (after == ".") return out + after;
    return after.empty() ? out : out + " " + after;
}

constexpr std::string_view kEnScores[] = {
    "They won # in extra time.", "It ended # in the end.", "City lost # in the final.",
    "A # in overtime settled it.", "Final score # in front of fans.", "We drew # in a tense game.",
};
constexpr std::string_view kEnRatios[] = {
    "Mix them in a # ratio.", "The odds were # against us.", "A # split works.", "They won # at home.",
    "Scale the map #.", "It finished # today.",
};
constexpr std::string_view kEnDialled[] = {
    "Ring me on #.", "Call # after lunch.", "My number is # now.", "Phone # for details.",
};
constexpr std::string_view kEnDatesAfterPhoneWords[] = {
    "The call on # went well.", "Phone us on # please.", "We rang on # twice.", "Call me on # or later.",
};

std::string iso_date(Random& random) {
    const int month = 1 + below(random, 12);
    const int day = 1 + below(random, 28);
    return std::to_string(1990 + below(random, 40)) + (month < 10 ? "-0" : "-") + std::to_string(month) +
           (day < 10 ? "-0" : "-") + std::to_string(day);
}

// Letters and digits glued in turns: a paper size, a bolt, a chip, a
// model ("A4", "M30", "x86", "iPhone15", "B2B", "H2O", "4x4", "ab12cd",
// "A04", "B1000"), in sentences, alone, before marks. Capitals before one 0, 1
// or 2 ("A1", "CO2") stay as written on both paths and are not drawn here.
constexpr std::string_view kEnSerials[] = {
    "Use # paper.", "# is here.", "Buy # bolts.", "The # came today.", "It was #.", "(#)", "We took the #, then left.",
    "#", "See # now!", "Is it #?", "Order #; it ships.", "Take the # road.",
};

std::string serial(Random& random) { return tvtest::generated_numbers::serialWord(random, false); }

// Two numbers around a small "x" ("30000x63", "1920x1080"), and a quarter
// with its year ("2Q2024", "3q 24", "02q43") beside shapes that are none
// ("5q43", "2q4", "3Q 123").
std::string product_or_quarter(Random& random) {
    namespace gn = tvtest::generated_numbers;
    if (below(random, 2) == 0) return gn::gluedDigits(random) + "x" + gn::gluedDigits(random);
    std::string out = below(random, 4) == 0 ? "0" : "";
    out += std::to_string(1 + below(random, 5));
    out += below(random, 2) == 0 ? "Q" : "q";
    if (below(random, 4) == 0) out += " ";
    return out + gn::digits(random, 1 + below(random, 5));
}

// Words joined by "/" with no number: a unit per a unit ("km/h", "m/s"),
// other words ("yes/no"); both paths read them alike.
constexpr std::string_view kEnSlashed[] = {
    "The limit in # is low.", "Speed (#) rose.", "Say # now.", "#", "Is it #?", "We log # values.",
};
constexpr std::string_view kEnSlashedWords[] = {
    "km/h", "m/s", "mi/h", "km/s", "kg/m", "g/l", "mm/s", "yes/no", "on/off", "read/write", "Q/A", "in/out", "C/F",
};

std::string slashed_words(Random& random) { return pick(random, kEnSlashedWords); }

// A number or a serial with more than one mark around it, on one side or both.
constexpr std::string_view kMarked[] = {
    "See (#).", "(#)!", "It was [#], then.", "\"#\".", "Take ((#)).", "(#)?", "Then (#)... done.", "'#'!", "[#];",
};

std::string marked_number(Random& random) {
    switch (below(random, 3)) {
    case 0: return std::to_string(below(random, 1000));
    case 1: return tvtest::generated_numbers::serialWord(random, false, false);
    default: return std::to_string(below(random, 100)) + "." + std::to_string(1 + below(random, 9));
    }
}

std::string small_marked(Random& random) { return std::to_string(below(random, 1000)); }

// Small letters glued after a number of any size ("52115a", "2000000b",
// "69380o"): below a thousand none a Spanish ordinal's mark ("12a" is
// "duodécima", "21o" "veintiuno"), and no "er", a French ordinal's.
constexpr std::string_view kGluedLetters[] = {"a", "o", "b", "q", "z", "ab", "os", "as"};
constexpr std::string_view kLettersNoMark[] = {"b", "q", "z", "ab"};
constexpr std::string_view kEsLettered[] = {"Ver # hoy.", "El piso # queda libre.", "Es el #", "(#) y luego nada."};
constexpr std::string_view kDeLettered[] = {"Siehe # heute.", "Die Wohnung # ist frei.", "Es ist #", "(#) und dann nichts."};
constexpr std::string_view kFrLettered[] = {"Voir # ici.", "Le logement # est libre.", "C'est le #", "(#) et puis rien."};
constexpr std::string_view kItLettered[] = {"Vedi # qui.", "L'interno # è libero.", "È il #", "(#) e poi niente."};

struct LetteredNumber {
    std::string text;
    std::string letters;
};

LetteredNumber lettered_number(Random& random) {
    std::string digits;
    switch (below(random, 3)) {
    case 0: {
        const std::string letters = pick(random, kLettersNoMark);
        return {std::to_string(1 + below(random, 999)) + letters, letters};
    }
    case 1: digits = std::to_string(1 + below(random, 9)) + std::string(static_cast<std::size_t>(3 + below(random, 7)), '0'); break;
    default: {
        digits = std::to_string(1 + below(random, 9));
        const int more = 3 + below(random, 7);
        for (int i = 0; i < more; ++i) digits += static_cast<char>('0' + below(random, 10));
    }
    }
    const std::string letters = pick(random, kGluedLetters);
    return {digits + letters, letters};
}

constexpr std::string_view kFrRatios[] = {
    "Le score final est # ce soir.", "Ils ont gagné # à domicile.", "Un mélange # suffit.", "Match nul # hier.",
};
constexpr std::string_view kEsRatios[] = {
    "Ganaron # en casa.", "El resultado fue # al final.", "Una mezcla # basta.", "Perdimos # ayer.",
};
// Spanish telephone numbers in point-separated groups after content words,
// and amounts grouped the same way with their currency word, after a
// telephone word or not.
constexpr std::string_view kEsDialled[] = {
    "Llama a la oficina al #.", "Escribe al # mañana.", "Contacta con nosotros en el # hoy.", "Marca el # y espera.",
};
constexpr std::string_view kEsAmounts[] = {
    "El teléfono es # pesos más caro.", "El móvil cuesta # euros.", "Llama y paga # pesos.",
    "El teléfono nuevo vale # dólares.", "Pagamos # euros por la casa.", "Costó # pesos.",
};

std::string spanish_dialled(Random& random) {
    std::string digits = std::to_string(6 + below(random, 4));
    while (digits.size() < 9) digits += static_cast<char>('0' + below(random, 10));
    return digits.substr(0, 3) + "." + digits.substr(3, 3) + "." + digits.substr(6);
}

// Every amount has its currency name after it, which makes it an amount even
// in a telephone number's shape ("612.345.678 euros").
std::string grouped_amount(Random& random) {
    const int groups_after = 1 + below(random, 2);
    std::string out = std::to_string(1 + below(random, 999));
    for (int groups = groups_after; groups > 0; --groups) {
        const int group = below(random, 1000);
        out += "." + std::string(group < 100 ? (group < 10 ? "00" : "0") : "") + std::to_string(group);
    }
    return out;
}

constexpr std::string_view kDeRatios[] = {
    "Das Spiel endete # nach Verlängerung.", "Sie siegten # auswärts.", "Ein Verhältnis von # reicht.",
};
constexpr std::string_view kZhRatios[] = {
    "比赛结果是 # 。", "比例为 # 左右。", "他们以 # 获胜。", "最后 # 结束。",
};
// Numbers glued to the characters around them, no space on either side.
constexpr std::string_view kZhGlued[] = {
    "我有#个苹果。", "他跑了#公里。", "会议在#开始。", "今天#度", "他是第#名。", "一共#人来了", "第#名", "#",
};
constexpr std::string_view kJaGlued[] = {
    "りんごが#個ある。", "月曜日に#人が来ました。", "#です", "気温は#度でした。", "第#回です。", "第#名", "#",
};
// Amounts glued to their currency: counts and decimals.
constexpr std::string_view kZhGluedAmounts[] = {"价格是#元", "一共#元。"};
constexpr std::string_view kJaGluedAmounts[] = {"全部で#円", "これは#円です。"};

// Digits with commas that make no groups of three ("1,2", "12,34"):
// a list, a count or a decimal, which both paths read alike.
std::string lone_commas(Random& random) {
    std::string out = std::to_string(1 + below(random, 99));
    const int parts = below(random, 4) == 0 ? 2 : 1;
    for (int i = 0; i < parts; ++i) {
        const int length = below(random, 3) == 0 ? 4 : 1 + below(random, 2);
        out += "," + std::to_string(1 + below(random, 9));
        for (int k = 1; k < length; ++k) out += static_cast<char>('0' + below(random, 10));
    }
    return out;
}

std::string glued_number(Random& random) {
    if (below(random, 6) == 0) return lone_commas(random);
    switch (below(random, 5)) {
    case 0: return std::to_string(1 + below(random, 99));
    case 1: return std::to_string(below(random, 100)) + "." + std::to_string(1 + below(random, 9));
    case 2: return std::to_string(1990 + below(random, 40)) + "年" + std::to_string(1 + below(random, 12)) + "月" +
                   std::to_string(1 + below(random, 28)) + "日";
    case 3: return below(random, 2) == 0 ? std::to_string(below(random, 24)) + ":" + std::to_string(10 + below(random, 50))
                                         : std::to_string(100 + below(random, 900));
    default: return std::to_string(1000 + below(random, 9000));
    }
}

// An amount glued to its currency: a count, a decimal, a count in groups of
// three, or a clock time written before it ("5:17元").
std::string glued_amount(Random& random) {
    if (below(random, 5) == 0) return lone_commas(random);
    switch (below(random, 4)) {
    case 0: return std::to_string(1 + below(random, 9999));
    case 1: return std::to_string(below(random, 1000)) + "." + std::to_string(1 + below(random, 9));
    case 2: return std::to_string(1 + below(random, 999)) + "," + std::to_string(100 + below(random, 900));
    default: return std::to_string(below(random, 24)) + ":" + std::to_string(10 + below(random, 50));
    }
}

// Places after 第 in a list or a range, spaced or glued, with ASCII or
// full-width commas, 、, dashes, tildes, 到 or 至 ("第 1,2 名", "第1、2名",
// "第 1 - 3 名"), or one place set apart ("第 3 名").
constexpr std::string_view kZhPlaces[] = {
    "他是#名。", "他们获得#名", "#名", "请看#章。", "我们是 # 名，很好。", "#", "比赛#届开始了",
};
constexpr std::string_view kZhPlaceMarks[] = {",", "\uFF0C", "\u3001", "-", "\u2013", "~", "\uFF5E", "\u5230", "\u81F3"};

struct WrittenPlaces {
    std::string text;
    std::vector<int> places;
};

// One place in thousands ("第 2,139", "第2,139,000") or of five digits or
// more set apart ("第 12345"), read as one ordinal.
WrittenPlaces chinese_large_place(Random& random) {
    const int thousands = 1 + below(random, 999);
    int place = thousands;
    std::string written = std::to_string(thousands);
    const bool grouped = below(random, 3) != 0;
    const int groups = below(random, 4) == 0 ? 2 : 1;
    for (int g = 0; g < groups; ++g) {
        const int group = below(random, 1000);
        place = place * 1000 + group;
        const std::string three = std::to_string(1000 + group).substr(1);
        written += grouped ? "," + three : three;
    }
    const std::string before = grouped && below(random, 3) == 0 ? "" : below(random, 4) == 0 ? "\u3000" : " ";
    return {"\u7B2C" + before + written + (below(random, 2) == 0 ? " " : ""), {place}};
}

WrittenPlaces chinese_places(Random& random) {
    if (below(random, 5) == 0) return chinese_large_place(random);
    const auto space = [&random] { return below(random, 3) == 0 ? std::string(below(random, 4) == 0 ? "\u3000" : " ") : std::string(); };
    const std::string mark = pick(random, kZhPlaceMarks);
    const int count = below(random, 4) == 0 ? 1 : 2 + (mark.size() > 1 || mark == "," ? below(random, 2) : 0);
    WrittenPlaces out{"\u7B2C" + (count == 1 ? std::string(" ") : space()), {}};
    const bool spaced = below(random, 2) == 0;
    for (int i = 0; i < count; ++i) {
        // Three digits after a comma would group thousands ("2,139").
        const int place = 1 + below(random, below(random, 4) == 0 ? (mark == "," ? 99 : 200) : 20);
        // A space before "-" and none after makes a sign ("3 -3%"), so a spaced "-" takes both.
        const std::string before = spaced ? space() : "";
        if (i > 0) out.text += before + mark + (!spaced ? "" : mark == "-" && !before.empty() ? before : space());
        out.text += std::to_string(place);
        out.places.push_back(place);
    }
    return {out.text + space(), out.places};
}

constexpr std::string_view kJaRatios[] = {
    "比率は # です。", "試合は # で終わった。", "結果は # だった。",
};

constexpr std::string_view kHiRatios[] = {
    "Match # se khatm hua.", "Unhone # se jeeta.", "Anupaat # rakhen.", "Nateeja # raha aaj.",
};

// Mobiles after words glued to a phone word ("我的电话") and after words alone.
constexpr std::string_view kZhMobiles[] = {
    "我的手机是 # 。", "我的新号是 # 。", "号码 # 已停用。", "新号 # ，请记下。", "我的电话 # 。", "请拨打电话 # 找我。",
    // Glued to the characters around it, its groups apart.
    "我的电话是#。", "请拨打#", "答案是#，没有别的。", "新号#已启用。",
};
constexpr std::string_view kEnRates[] = {"Is it #?", "The dose was # today.", "They pay # now.", "It ran at # (max).", "#"};
constexpr std::string_view kEnInches[] = {
    "The screen is #in wide.", "A #in pipe fits.", "Cut it to #in and stop.",
};

// A Chinese mobile number: 1, then 3 to 9, then nine digits, in its groups or not.
std::string mandarin_mobile(Random& random) {
    std::string digits = "1" + std::to_string(3 + below(random, 7));
    while (digits.size() < 11) digits += static_cast<char>('0' + below(random, 10));
    switch (below(random, 3)) {
    case 0: return digits;
    case 1: return digits.substr(0, 3) + " " + digits.substr(3, 4) + " " + digits.substr(7);
    default: return digits.substr(0, 3) + "-" + digits.substr(3, 4) + "-" + digits.substr(7);
    }
}

std::string small_count(Random& random) { return std::to_string(1 + below(random, 60)); }

constexpr std::string_view kDeMonths[] = {
    "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Dezember",
};
constexpr std::string_view kDeArticles[] = {"vom", "am", "Vom", "Am"};
constexpr std::string_view kDeJoiners[] = {"bis", "und", "oder"};
constexpr std::string_view kDeAround[] = {
    "Die Messe läuft # in Berlin.", "Wir sind # weg.", "Geöffnet # täglich.", "# bleibt alles zu.",
};

// A day of a month with its full stop, "05." as often as "5." below ten.
std::string german_day(Random& random) {
    const int day = 1 + below(random, 28);
    return (day < 10 && below(random, 2) == 0 ? "0" : "") + std::to_string(day) + ".";
}

std::string german_days(Random& random) {
    const std::string day1 = german_day(random);
    const std::string day2 = german_day(random);
    const std::string month1 = pick(random, kDeMonths);
    const std::string month2 = pick(random, kDeMonths);
    std::string out = pick(random, kDeArticles) + " " + day1;
    if (below(random, 2) == 0) out += " " + month1;
    out += " " + pick(random, kDeJoiners) + " " + day2;
    // The second day ends the text as often as a month follows it.
    if (below(random, 3) == 0) return out;
    out += " " + month2;
    if (below(random, 3) == 0) out += " " + std::to_string(1990 + below(random, 40));
    return out;
}

// Two years from 1000 to 2999 joined by a hyphen or an en dash, never a
// telephone number's two groups.
std::string year_range(Random& random) {
    const int from = 1000 + below(random, 2000);
    const int to = below(random, 4) == 0 ? 1000 + below(random, 2000) : std::min(2999, from + 1 + below(random, 40));
    return std::to_string(from) + (below(random, 3) == 0 ? "\u2013" : "-") + std::to_string(to);
}

constexpr std::string_view kDeYearRanges[] = {
    "Die Jahre # waren gut.", "Er lebte # in Wien.", "Von # galt das.", "Sie regierte #", "#, eine Zeit des Wandels.",
};
constexpr std::string_view kEsYearRanges[] = {
    "Los años # fueron duros.", "Vivió en Madrid #.", "Durante # gobernó.", "Fue así #", "#, una época.",
};
constexpr std::string_view kFrYearRanges[] = {
    "Les années # furent dures.", "Il vécut à Paris #.", "Pendant # il régna.", "Ce fut ainsi #", "#, une époque.",
};
constexpr std::string_view kHiYearRanges[] = {
    "Ve # tak rahe.", "Saal # achhe the.", "Unhone # raj kiya.", "Yeh # hua", "#, ek daur.",
};
constexpr std::string_view kZhYearRanges[] = {
    "他在 # 年间工作。", "时期 # 很重要。", "从 # ，一切都变了。", "# 是一个时代。",
};
constexpr std::string_view kJaYearRanges[] = {
    "彼は # に働いた。", "期間は # です。", "# は大事な時代だった。",
};

// German numbers last before the full stop: the stop ends the sentence, so
// the number is a count, as on the grammar path; before a word, "3." is an
// ordinal on both.
constexpr std::string_view kDeLastNumbers[] = {
    "Die Antwort ist #.", "Es waren #.", "Er zählte bis #.", "Wir brauchen #. Dann gehen wir.", "Das macht #.",
};

std::string german_count(Random& random) {
    switch (below(random, 4)) {
    case 0: return std::to_string(below(random, 10));
    case 1: return std::to_string(below(random, 100));
    case 2: return std::to_string(1 + below(random, 999)) + "." + std::to_string(100 + below(random, 900));
    default: return std::to_string(below(random, 10000));
    }
}

constexpr std::string_view kDeOrdinals[] = {
    "Er wurde # Sieger.", "Sie kam als # ins Ziel.", "Das # Spiel war gut.", "Der # Platz reicht.",
};

std::string german_ordinal(Random& random) { return std::to_string(1 + below(random, 40)) + "."; }

// After "N." a word makes an ordinal; a number or an abbreviation after it
// ends a sentence after a count ("3. 5 Leute", "3. Dr. Meier").
constexpr std::string_view kDeAfterPoint[] = {
    "5 Leute kamen.", "Dr. Meier kam.", "Platz reicht.", "Prof. Kurz sprach.", "12 Tage vergingen.",
    "Mal klappte es.", "Nr. 5 fehlt.", "z.B. heute.", "Tel. 089 123", "Runde lief gut.", "1.000 Gäste.",
    "www.talvero.de ist neu.", "www.talvero.com.", "talvero.de kam.", "info@talvero.de schrieb.",
    "https://talvero.de/hilfe", "www.beispiel.de!", "(www.talvero.de)", "talvero.de.",
};
constexpr std::string_view kDeBeforePoint[] = {"Es waren #", "Er wurde #", "Danach kam #", "# "};

std::string german_point_then(Random& random) {
    const std::string point = below(random, 4) == 0 ? german_day(random) : german_ordinal(random);
    return fill(pick(random, kDeBeforePoint), point + " " + pick(random, kDeAfterPoint));
}

// A day after its article where the text ends ("am 8."), alone or after
// another day.
constexpr std::string_view kDeArticleLast[] = {
    "Wir sehen uns am #", "Er kam am #", "Das war der #", "Bis zum #", "Geöffnet vom 3. bis #", "Es geschah beim #!",
    "Sie kam den #", "Seit dem #",
};

// Amounts in every currency German writes, in front or behind, below one
// often: said and read back, an amount never changes its currency.
constexpr std::string_view kDeCurrencySigns[] = {"$", "\u20AC", "\u00A3", "\u00A5", "EUR", "USD", "GBP", "JPY"};
constexpr std::string_view kDeAmountSentences[] = {
    "Es kostet # heute.", "Er zahlte # bar.", "Das macht #.", "Nur # pro Stück.", "Für # gab es nichts.",
};

struct WrittenAmount {
    std::string text;
    std::string symbol;  // the sign the inverse path writes for its currency
};

WrittenAmount german_amount(Random& random) {
    const std::string sign = pick(random, kDeCurrencySigns);
    std::string number = below(random, 2) == 0 ? "0" : std::to_string(1 + below(random, 500));
    if (below(random, 4) != 0) {
        const int cents = below(random, 100);
        number += "," + (below(random, 3) == 0 ? std::to_string(cents / 10) : (cents < 10 ? "0" : "") + std::to_string(cents));
    }
    const bool front = !(sign[0] >= 'A' && sign[0] <= 'Z') && below(random, 2) == 0;
    const std::string symbol = sign == "EUR" ? "\u20AC" : sign == "USD" ? "$" : sign == "GBP" ? "\u00A3" : sign == "JPY" ? "\u00A5" : sign;
    return {front ? sign + number : number + (below(random, 3) == 0 ? "" : " ") + sign, symbol};
}

// Written e-mail and web addresses, a digit or two in some ("anna13@mail.com",
// "https://www.velora.io/blog").
std::string written_address(Random& random) {
    static constexpr std::string_view kNames[] = {"anna", "bob.smith", "info", "kontakt", "velora", "nordwind"};
    static constexpr std::string_view kHosts[] = {"mail.com", "ex.de", "talvero.org", "velora.io", "firma.net"};
    static constexpr std::string_view kPaths[] = {"", "/blog", "/hilfe", "/preise"};
    const std::string digits = below(random, 2) == 0 ? std::to_string(below(random, 100)) : "";
    switch (below(random, 4)) {
    case 0: return "www." + pick(random, kHosts) + pick(random, kPaths);
    case 1: return std::string(below(random, 2) == 0 ? "https://" : "http://") + pick(random, kHosts) + pick(random, kPaths);
    default: return pick(random, kNames) + digits + "@" + pick(random, kHosts);
    }
}

// Addresses among the words of a sentence, glued to them where the language
// writes no spaces between words.
constexpr std::string_view kEnAddresses[] = {"The answer is # today.", "Write to # and wait.", "We saw # yesterday."};
constexpr std::string_view kDeAddresses[] = {"Die Antwort ist # und sonst nichts.", "Schreib an # bitte.", "Geh auf # heute."};
constexpr std::string_view kEsAddresses[] = {"La respuesta es # y nada más.", "Escribe a # mañana.", "Mira en # hoy."};
constexpr std::string_view kFrAddresses[] = {"La réponse est # et rien d'autre.", "Écris à # demain.", "Va sur # ce soir."};
constexpr std::string_view kHiAddresses[] = {"Jawab # hai.", "Kal # dekho.", "Site # par jao."};
constexpr std::string_view kZhAddresses[] = {"我们昨天看到了#。", "请写信到#，谢谢", "网址是#", "答案是 # 。"};
constexpr std::string_view kJaAddresses[] = {"答えは#です。", "今日#を見て", "サイトは # です。", "#です"};

struct GeneratedLanguage {
    const char* code;
    std::vector<Generator> generators;
};

const std::vector<GeneratedLanguage>& generated_languages() {
    static const std::vector<GeneratedLanguage> all = {
        {"en", {templated(kEnCodes, zero_led), templated(kEnScores, score), templated(kEnRatios, ratio), tens_sentence, templated(kEnInches, small_count),
                templated(kEnDatesAfterPhoneWords, iso_date), templated(kEnSerials, serial), templated(kMarked, marked_number), templated(kEnSlashed, slashed_words),
                templated(kEnSerials, product_or_quarter), templated(kEnAddresses, written_address),
                templated(kEnRates, tvtest::generated_numbers::unitRate)}},
        {"fr", {templated(kFrCodes, zero_led), templated(kMarked, small_marked), templated(kFrRatios, ratio), templated(kFrYearRanges, year_range), templated(kFrYearRanges, shortRange),
                templated(kFrAddresses, written_address),
                templated(kFrLettered, [](Random& random) { return lettered_number(random).text; })}},
        {"es", {templated(kEsCodes, zero_led), templated(kMarked, small_marked), templated(kEsRatios, ratio), templated(kEsDialled, spanish_dialled),
                templated(kEsAmounts, grouped_amount), templated(kEsYearRanges, year_range), templated(kEsYearRanges, shortRange),
                templated(kEsAddresses, written_address),
                templated(kEsLettered, [](Random& random) { return lettered_number(random).text; })}},
        {"de", {templated(kDeCodes, zero_led), templated(kMarked, small_marked), templated(kDeRatios, ratio), [](Random& random) { return fill(pick(random, kDeAround), german_days(random)); },
                templated(kDeYearRanges, year_range), templated(kDeYearRanges, shortRange), templated(kDeLastNumbers, german_count),
                templated(kDeOrdinals, german_ordinal), german_point_then, templated(kDeArticleLast, german_ordinal), templated(kDeArticleLast, german_day),
                [](Random& random) { return fill(pick(random, kDeAmountSentences), german_amount(random).text); },
                templated(kDeAddresses, written_address),
                templated(kDeLettered, [](Random& random) { return lettered_number(random).text; })}},
        {"zh", {templated(kZhCodes, zero_led), [](Random& random) { return fill(pick(random, kZhPlaces), chinese_places(random).text); }, templated(kZhRatios, ratio), templated(kZhMobiles, mandarin_mobile), templated(kZhYearRanges, year_range), templated(kZhYearRanges, shortRange),
                templated(kZhGlued, glued_number), templated(kZhGluedAmounts, glued_amount), templated(kZhAddresses, written_address)}},
        {"ja", {templated(kJaCodes, zero_led), templated(kJaRatios, ratio), templated(kJaYearRanges, year_range), templated(kJaYearRanges, shortRange), templated(kJaGlued, glued_number),
                templated(kJaGluedAmounts, glued_amount), templated(kJaAddresses, written_address)}},
        {"hi", {templated(kHiCodes, zero_led), templated(kMarked, small_marked), templated(kHiRatios, ratio), templated(kHiYearRanges, year_range), templated(kHiYearRanges, shortRange),
                templated(kHiAddresses, written_address)}},
    };
    return all;
}

// The first listed sign or ASCII digit in `text`, or empty.
std::string raw_left(std::string_view text) {
    static constexpr std::string_view kSigns[] = {"\u00B0", "\u20AC", "$", "\u00A3", "\u00A5", "%", ":", "@", "#", "\u00BD"};
    for (const char c : text) {
        if (c >= '0' && c <= '9') return std::string(1, c);
    }
    for (const std::string_view sign : kSigns) {
        if (text.find(sign) != std::string_view::npos) return std::string(sign);
    }
    return {};
}

std::string digits_of(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

TEST(NumberProperties, BothPathsReadEveryGeneratedNumberAlikeAndInFull) {
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const GeneratedLanguage& language : generated_languages()) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const auto& generate = language.generators[i % language.generators.size()];
            const std::string input = generate(random);
            const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
            const std::string grammar = take(ruvo_tn_fst(input.c_str(), language.code));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = true;
            ok &= rules == grammar;
            EXPECT_EQ(rules, grammar) << where;
            const std::string left = raw_left(rules);
            ok &= left.empty();
            EXPECT_EQ(left, "") << where << " -> " << rules;
            if (!ok) ++failures;
        }
        std::printf("%s: %lu sentences from seed %lu\n", language.code, count, seed);
    }
}

// An address among words, glued to them in Chinese and Japanese: both paths
// speak the address and keep every word before and after it.
TEST(NumberProperties, BothPathsKeepTheWordsAroundAnAddress) {
    struct Language {
        const char* code;
        std::span<const std::string_view> patterns;
    };
    const Language languages[] = {{"en", kEnAddresses}, {"de", kDeAddresses}, {"es", kEsAddresses}, {"fr", kFrAddresses},
                                  {"hi", kHiAddresses}, {"zh", kZhAddresses}, {"ja", kJaAddresses}};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const std::string_view pattern = language.patterns[below(random, static_cast<int>(language.patterns.size()))];
            const std::size_t hole = pattern.find('#');
            const std::string before(textnorm::text::trim(pattern.substr(0, hole)));
            const std::string after(textnorm::text::trim(pattern.substr(hole + 1)));
            const std::string input = fill(pattern, written_address(random));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            for (const char* path : {"rule", "grammar"}) {
                const std::string out = std::string_view(path) == "rule"
                                            ? take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code))
                                            : take(ruvo_tn_fst(input.c_str(), language.code));
                const std::size_t lead = out.find(before);
                const bool ok = lead != std::string::npos && out.find(after, lead + before.size()) != std::string::npos &&
                                out.find('@') == std::string::npos && out.find("://") == std::string::npos;
                EXPECT_TRUE(ok) << path << " " << where << " -> " << out;
                if (!ok) ++failures;
            }
        }
        std::printf("%s: %lu addresses among words from seed %lu\n", language.code, count, seed);
    }
}

// English numbers whose reading hangs on their shape or the words beside them
// (tests/support/GeneratedNumbers.h): both paths alike, nothing left as
// digits, a sign or a bare dash, and the inverse path reads the spoken
// sentence back to its digits.
TEST(NumberProperties, EnglishShapesReadAlikeAndBack) {
    namespace gn = tvtest::generated_numbers;
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 8; ++i) {
        const gn::EnglishSentence sentence = gn::englishSentence(random);
        const std::string& input = sentence.text;
        const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), "en"));
        const std::string grammar = take(ruvo_tn_fst(input.c_str(), "en"));
        const std::string back = take(ruvo_normalize_sentence_lang(rules.c_str(), "en"));
        const std::string where = "seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + input;
        bool ok = rules == grammar;
        EXPECT_EQ(rules, grammar) << where;
        std::string left = gn::rawLeft(rules, gn::Digits::spoken);
        for (const std::string_view dash : {" - ", " \u2013 "}) {
            if (left.empty() && rules.find(dash) != std::string::npos) left = std::string(dash);
        }
        ok &= left.empty();
        EXPECT_EQ(left, "") << where << " -> " << rules;
        if (sentence.digitsReadBack) {
            ok &= digits_of(back) == digits_of(input);
            EXPECT_EQ(digits_of(back), digits_of(input)) << where << " -> " << rules << " -> " << back;
        }
        if (!ok) ++failures;
    }
    std::printf("en: %lu shaped sentences from seed %lu\n", count, seed);
}

std::string english_words(int n) {
    static constexpr std::string_view kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                                 "five",    "six",     "seven",     "eight",    "nine",
                                                 "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                                 "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static constexpr std::string_view kTens[] = {"", "", "twenty", "thirty", "forty", "fifty"};
    if (n < 20) return std::string(kOnes[n]);
    return std::string(kTens[n / 10]) + (n % 10 == 0 ? "" : " " + std::string(kOnes[n % 10]));
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Dictated "N to M" and "second" read by the words around them: after "at",
// "until"... a clock time; after "won", "lost"... a score; after other words
// two numbers; "one second" and "a second" a span of time, "the second" the
// ordinal.
TEST(NumberProperties, InversePathReadsToAndSecondByTheWordsAround) {
    static constexpr std::string_view kTimeLeads[] = {"at", "by", "until", "till", "before", "around", "about"};
    static constexpr std::string_view kScoreLeads[] = {"won", "lost", "drew", "beat", "led", "trailed", "finished"};
    static constexpr std::string_view kOtherLeads[] = {"it was", "from", "maybe", "count", "roughly"};
    static constexpr std::string_view kBefore[] = {"", "We ", "They ", "I said we ", "Then they "};
    static constexpr std::string_view kAfter[] = {"", ".", " today.", " in the end", " at home.", " again"};
    static constexpr std::string_view kDurations[] = {"wait one second", "give me a second", "just a second",
                                                      "one second later", "hold on a second", "for a second"};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 8; ++i) {
        const int kind = below(random, 5);
        // A lone "zero" stays a word outside a score.
        const int a = kind == 0 ? 1 + below(random, 29) : (kind == 1 ? 0 : 1) + below(random, 20);
        const int b = kind == 0 ? 1 + below(random, 12) : (kind == 1 ? 0 : 1) + below(random, 20);
        const std::string pair = english_words(a) + " to " + english_words(b);
        std::string input = pick(random, kBefore);
        std::string expected;
        switch (kind) {
        case 0:
            input += pick(random, kTimeLeads) + " " + pair;
            expected = two_digits(b == 1 ? 12 : b - 1) + ":" + two_digits(60 - a);
            break;
        case 1:
            input += pick(random, kScoreLeads) + " " + pair;
            expected = std::to_string(a) + "-" + std::to_string(b);
            break;
        case 2:
            input += pick(random, kOtherLeads) + " " + pair;
            expected = std::to_string(a) + " to " + std::to_string(b);
            break;
        case 3: input += pick(random, kDurations); break;
        default: input += "the second time"; break;
        }
        input += pick(random, kAfter);
        const std::string back = take(ruvo_normalize_sentence_lang(input.c_str(), "en"));
        bool ok = true;
        if (kind <= 2) ok = back.find(expected) != std::string::npos && (kind == 0 || back.find(':') == std::string::npos);
        if (kind == 3) ok = back.find("2nd") == std::string::npos;
        if (kind == 4) ok = back.find("the 2nd time") != std::string::npos;
        EXPECT_TRUE(ok) << "seed " << seed << " #" << i << ": " << input << " -> " << back << " (want " << expected << ")";
        if (!ok) ++failures;
    }
}

// A span of years is read as its two years on both paths, never as a
// telephone number's digit groups; where the inverse path reads the
// language's words (de, es, fr), it gives the same digits back.
TEST(NumberProperties, SpansOfYearsReadAsTwoYears) {
    struct Language {
        const char* code;
        std::span<const std::string_view> sentences;
        const textnorm::tn::YearRangeWords& words;
        bool read_back;
    };
    const Language languages[] = {
        {"de", kDeYearRanges, textnorm::tn::de::date::YEAR_RANGE, true},
        {"es", kEsYearRanges, textnorm::tn::es::date::YEAR_RANGE, true},
        {"fr", kFrYearRanges, textnorm::tn::fr::date::YEAR_RANGE, true},
        {"hi", kHiYearRanges, textnorm::tn::hi::date::YEAR_RANGE, false},
        {"zh", kZhYearRanges, textnorm::tn::zh::date::YEAR_RANGE, false},
        {"ja", kJaYearRanges, textnorm::tn::ja::date::YEAR_RANGE, false},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const std::string years = year_range(random);
            const std::string input = fill(language.sentences[static_cast<std::size_t>(below(random, static_cast<int>(language.sentences.size())))], years);
            const std::string said = language.words.year(static_cast<std::uint32_t>(std::stoi(years.substr(0, 4)))) + " " +
                                     std::string(language.words.between) + " " +
                                     language.words.year(static_cast<std::uint32_t>(std::stoi(years.substr(years.size() - 4))));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = true;
            for (const bool grammar : {false, true}) {
                const std::string spoken = take(grammar ? ruvo_tn_fst(input.c_str(), language.code)
                                                        : ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
                const bool read = spoken.find(said) != std::string::npos;
                EXPECT_TRUE(read) << where << (grammar ? " grammar: " : " rules: ") << spoken;
                ok &= read;
                if (language.read_back && !grammar) {
                    const std::string back = take(ruvo_normalize_sentence_lang(spoken.c_str(), language.code));
                    const bool same = digits_of(back) == digits_of(years);
                    EXPECT_TRUE(same) << where << " -> " << spoken << " -> " << back;
                    ok &= same;
                }
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu spans of years from seed %lu\n", language.code, count, seed);
    }
}

// Every place after 第 is read as a number of its own, in its order, on both
// paths alike: "第 1,2 名" is places one and two, never twelve.
TEST(NumberProperties, ChinesePlacesReadOneByOneAlike) {
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 8; ++i) {
        const WrittenPlaces places = chinese_places(random);
        const std::string input = fill(pick(random, kZhPlaces), places.text);
        const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), "zh"));
        const std::string grammar = take(ruvo_tn_fst(input.c_str(), "zh"));
        const std::string where = "zh seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + input;
        bool ok = rules == grammar;
        EXPECT_EQ(rules, grammar) << where;
        // "di", then each place's words in order, each a whole run of words.
        std::size_t at = rules.find("di ");
        std::string missing = at == std::string::npos ? "di" : "";
        for (const int place : places.places) {
            const std::string said = " " + textnorm::tn::zh::number_to_words(place);
            const std::size_t found = at == std::string::npos ? at : rules.find(said, at + 2);
            const std::size_t end = found + said.size();
            const bool whole = found != std::string::npos &&
                               (end == rules.size() || rules[end] == ' ' || rules[end] == ',');
            if (missing.empty() && !whole) missing = said;
            at = whole ? end - 1 : std::string::npos;
        }
        ok &= missing.empty() && raw_left(rules).empty();
        EXPECT_EQ(missing + raw_left(rules), "") << where << " -> " << rules;
        if (!ok) ++failures;
    }
    std::printf("zh: %lu places from seed %lu\n", count, seed);
}

// `word` in `text` as a whole word, marks around it aside.
bool holds_word(std::string_view text, std::string_view word) {
    const auto apart = [](char c) { return std::string_view(" .,;:!?()").find(c) != std::string_view::npos; };
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || apart(text[at - 1])) && (end == text.size() || apart(text[end]))) return true;
    }
    return false;
}

// Letters glued after a number of any size are kept as written after the
// number's words, alike on both paths, in Spanish, German and French; the
// Italian grammar (its rule path reads as the English one) says them too.
TEST(NumberProperties, LettersAfterANumberAreKept) {
    struct Case {
        const char* code;
        std::span<const std::string_view> sentences;
        bool rules;
    };
    const Case cases[] = {{"es", kEsLettered, true}, {"de", kDeLettered, true}, {"fr", kFrLettered, true}, {"it", kItLettered, false}};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Case& language : cases) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 8; ++i) {
            const LetteredNumber number = lettered_number(random);
            const std::string input = fill(language.sentences[static_cast<std::size_t>(below(random, static_cast<int>(language.sentences.size())))], number.text);
            const std::string grammar = take(ruvo_tn_fst(input.c_str(), language.code));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + input;
            bool ok = true;
            if (language.rules) {
                const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
                ok &= rules == grammar;
                EXPECT_EQ(rules, grammar) << where;
            }
            const bool kept = holds_word(grammar, number.letters);
            ok &= kept && raw_left(grammar).empty();
            EXPECT_TRUE(kept && raw_left(grammar).empty()) << where << " -> " << grammar;
            if (!ok) ++failures;
        }
        std::printf("%s: %lu lettered numbers from seed %lu\n", language.code, count, seed);
    }
}

// A German amount said by either path and read back by the inverse path
// names the currency it was written in, or none, never another one.
TEST(NumberProperties, GermanAmountsKeepTheirCurrency) {
    static constexpr std::string_view kSymbols[] = {"$", "\u20AC", "\u00A3", "\u00A5"};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 5; ++i) {
        const WrittenAmount amount = german_amount(random);
        const std::string input = fill(pick(random, kDeAmountSentences), amount.text);
        for (const bool grammar : {false, true}) {
            const std::string spoken =
                take(grammar ? ruvo_tn_fst(input.c_str(), "de") : ruvo_tn_normalize_sentence_lang(input.c_str(), "de"));
            const std::string back = take(ruvo_normalize_sentence_lang(spoken.c_str(), "de"));
            std::string other;
            for (const std::string_view symbol : kSymbols) {
                if (symbol != amount.symbol && back.find(symbol) != std::string::npos) other = std::string(symbol);
            }
            EXPECT_EQ(other, "") << "seed " << seed << " #" << i << (grammar ? " grammar: " : " rules: ") << input
                                 << " -> " << spoken << " -> " << back;
            if (!other.empty()) ++failures;
        }
    }
    std::printf("de: %lu amounts from seed %lu\n", count, seed);
}

// A Spanish telephone number in point groups is read digit by digit even with
// content words before it, and read back to its digits; an amount grouped the
// same way after a telephone word is read as thousands or millions. Both paths.
TEST(NumberProperties, SpanishPointGroupsReadAsWhatTheyAre) {
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 5; ++i) {
        const bool dialled = i % 2 == 0;
        const std::string input = dialled ? fill(pick(random, kEsDialled), spanish_dialled(random))
                                          : fill(pick(random, kEsAmounts), grouped_amount(random));
        for (const bool grammar : {false, true}) {
            const std::string spoken =
                take(grammar ? ruvo_tn_fst(input.c_str(), "es") : ruvo_tn_normalize_sentence_lang(input.c_str(), "es"));
            const bool scaled = spoken.find(" mil") != std::string::npos || spoken.find("mill") != std::string::npos;
            bool ok = dialled ? !scaled : scaled;
            EXPECT_TRUE(ok) << "seed " << seed << " #" << i << (grammar ? " grammar: " : " rules: ") << input << " -> "
                            << spoken;
            // Digit groups said one by one read back to their digits.
            if (dialled && !grammar) {
                const std::string back = take(ruvo_normalize_sentence_lang(spoken.c_str(), "es"));
                const bool same = digits_of(back) == digits_of(input);
                EXPECT_TRUE(same) << "seed " << seed << " #" << i << ": " << input << " -> " << spoken << " -> " << back;
                ok &= same;
            }
            if (!ok) ++failures;
        }
    }
}

TEST(NumberProperties, InversePathKeepsTheDigitsOfANumberReadAloud) {
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 5; ++i) {
        const std::string number = zero_led_groups(random);
        const std::string input = fill(pick(random, kEnDialled), number);
        const std::string where = "seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + input;
        for (const bool grammar : {false, true}) {
            const std::string spoken =
                take(grammar ? ruvo_tn_fst(input.c_str(), "en") : ruvo_tn_normalize_sentence_lang(input.c_str(), "en"));
            const std::string back = take(ruvo_normalize_sentence_lang(spoken.c_str(), "en"));
            const bool ok = digits_of(back) == digits_of(number) && digits_of(spoken).empty();
            EXPECT_TRUE(ok) << where << " -> " << spoken << " -> " << back;
            if (!ok) ++failures;
        }
    }
}

// Chinese and Japanese numerals said as characters, 1 to 99.
std::string han_number(int n) {
    static constexpr std::string_view kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string out;
    if (n >= 20) out += kDigits[n / 10];
    if (n >= 10) out += "十";
    out += kDigits[n % 10];
    return out;
}

TEST(NumberProperties, InversePathLeavesWordsThatOpenWithANumeral) {
    struct Word {
        const char* code;
        std::string_view word;
        std::string_view pattern;  // "@" is the word, "#" a number
    };
    static constexpr Word kWords[] = {
        {"zh", "一起", "我们@去，带#个包。"},     {"zh", "一共", "@有#个人。"},       {"zh", "零下", "气温@#度。"},
        {"zh", "一样", "两个都@，买了#本。"},     {"zh", "一直", "他@等了#天。"},     {"ja", "一緒", "@に#人で行った。"},
        {"ja", "一番", "@好きなのは#番目だ。"},   {"ja", "一応", "@#個買った。"},
        // 幺 outside digits, and zeros that leave a name out.
        {"zh", "幺妹", "@买了#本书。"},           {"zh", "〇〇", "@先生来了#次。"},   {"ja", "〇〇", "@さんが#人来た。"},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    for (unsigned long i = 0; i < count; ++i) {
        const Word& word = kWords[below(random, static_cast<int>(std::size(kWords)))];
        const int n = 2 + below(random, 98);
        std::string input(word.pattern);
        input.replace(input.find('@'), 1, word.word);
        input.replace(input.find('#'), 1, han_number(n));
        const std::string back = take(ruvo_normalize_sentence_lang(input.c_str(), word.code));
        EXPECT_NE(back.find(word.word), std::string::npos) << "seed " << seed << " #" << i << ": " << input << " -> " << back;
        EXPECT_NE(back.find(std::to_string(n)), std::string::npos) << "seed " << seed << " #" << i << ": " << input << " -> " << back;
        if (HasFailure()) return;
    }
}

// No German or Hindi class reads fractions, nor a Hindi one a version glued
// to its "v", and a number glued to letters no unit has ("7B", "829K") is a
// word: the paths leave them as written, alike.
bool kept_as_written(std::string_view number, std::string_view code) {
    if (code == "hi" && number.front() == 'v') return true;
    if (number.size() >= 2 && (number.back() == 'B' || number.back() == 'K') && number[number.size() - 2] >= '0' &&
        number[number.size() - 2] <= '9') {
        return true;
    }
    for (const std::string_view fraction : {"/", "\u00BD", "\u2153", "\u00BC", "\u00BE", "\u2154"}) {
        if (number.find(fraction) != std::string_view::npos) return true;
    }
    return false;
}

// Numbers written with signs (temperatures, currencies before and after,
// percentages, unit symbols, ratios, addresses with ports, IPv6, handles,
// hashtags, versions, sums) in German and Hindi sentences: both paths read
// them alike and leave no digit or listed sign, but for what they keep as
// written.
TEST(NumberProperties, GermanAndHindiSayEverySignedNumber) {
    namespace gn = tvtest::generated_numbers;
    // A number last before the full stop ends the sentence on both paths.
    static constexpr std::string_view kGerman[] = {
        "Er sagte # und ging.", "Schau dir # an.", "Dann kam #", "# war alles.", "Wir sahen # heute.", "Das war #.",
    };
    static constexpr std::string_view kHindi[] = {
        "Usne # kaha.", "# dekho.", "Nateeja # tha.", "Phir # aaya", "Humne # dekha.",
    };
    struct Language {
        const char* code;
        std::span<const std::string_view> sentences;
        char decimalMark;  // German decimals take a comma; "42.27" is no German number
    };
    const Language languages[] = {{"de", kGerman, ','}, {"hi", kHindi, '.'}};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 8; ++i) {
            const std::string number = gn::withSign(random, language.decimalMark);
            const std::string input = gn::fill(gn::pick(random, language.sentences), number);
            const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
            const std::string grammar = take(ruvo_tn_fst(input.c_str(), language.code));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = rules == grammar;
            EXPECT_EQ(rules, grammar) << where;
            if (!kept_as_written(number, language.code)) {
                const std::string left = gn::rawLeft(grammar, gn::Digits::spoken);
                ok &= left.empty();
                EXPECT_EQ(left, "") << where << " -> " << grammar;
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu signed sentences from seed %lu\n", language.code, count, seed);
    }
}

// Signs no class reads alone before a number or between letters ("−41",
// "+616", "~50", "R&D", "Tom & Jerry") in every language's sentences: both
// paths read them alike and leave no digit, listed sign, minus sign or "~".
TEST(NumberProperties, BothPathsSayLoneSigns) {
    namespace gn = tvtest::generated_numbers;
    struct Language {
        const char* code;
        std::vector<std::string_view> sentences;
    };
    const Language languages[] = {
        {"en", {"We saw # yesterday.", "It was # at noon.", "#", "Then # came."}},
        {"de", {"Wir sahen # gestern.", "Es war # am Mittag.", "#", "Dann kam # heute."}},
        {"es", {"Vimos # ayer.", "Eran # al mediodía.", "#", "Luego vino # hoy."}},
        {"fr", {"Nous avons vu # hier.", "Il faisait # à midi.", "#", "Puis # est venu."}},
        {"hi", {"Humne # dekha.", "Nateeja # tha.", "#"}},
        {"zh", {"我们昨天看到了#。", "比赛结果是#。", "#"}},
        {"ja", {"答えは#です。", "昨日#を見ました。", "#"}},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 8; ++i) {
            const std::string input = gn::fill(gn::pick(random, language.sentences), gn::loneSign(random));
            const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
            const std::string grammar = take(ruvo_tn_fst(input.c_str(), language.code));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            const std::string left = gn::rawLeft(grammar, gn::Digits::spoken);
            EXPECT_EQ(rules, grammar) << where;
            EXPECT_EQ(left, "") << where << " -> " << grammar;
            if (rules != grammar || !left.empty()) ++failures;
        }
        std::printf("%s: %lu lone-sign sentences from seed %lu\n", language.code, count, seed);
    }
}

// Dictated web and e-mail addresses, spoken in the language's words where its
// inverse path reads them and written where it leaves them, last, before a
// mark or before more words: every word after an address stays a word of its
// own, and the address reads back as written.
TEST(NumberProperties, InversePathKeepsTheWordsAfterAnAddressApart) {
    namespace gn = tvtest::generated_numbers;
    struct Language {
        const char* code;
        gn::AddressWords words;
        std::span<const std::string_view> leads;   // before a web address
        std::span<const std::string_view> mails;   // before an e-mail address
        std::span<const std::string_view> after;   // after either: "" ends the text
    };
    static constexpr std::string_view kDeLeads[] = {"Am dritten", "Geh auf", "Die Seite ist", "Schau auf"};
    static constexpr std::string_view kDeMails[] = {"Schreib an", "Die Adresse ist", "Am dritten an"};
    static constexpr std::string_view kDeAfter[] = {"", ".", "!", "?", ", danach", " lesen.", " lesen", " und lies",
                                                    " heute noch.", " bitte", " ansehen und melden"};
    static constexpr std::string_view kEnLeads[] = {"Go to", "The page is", "Look at", "On the third go to"};
    // A word before the name that ends no sentence part ("mail info at ...") stays apart.
    static constexpr std::string_view kEnMails[] = {"Write to", "Mail it to", "The address is", "Mail", "Contact sales or mail"};
    static constexpr std::string_view kEnAfter[] = {"", ".", "!", "?", ", then stop", " read it.", " now", " and read",
                                                    " today please.", " later"};
    static constexpr std::string_view kEsLeads[] = {"Entra en", "La página es", "Mira en"};
    static constexpr std::string_view kEsMails[] = {"Escribe a", "El correo es"};
    static constexpr std::string_view kEsAfter[] = {"", ".", "!", ", luego", " mañana.", " mañana", " y lee",
                                                    " ahora mismo", " hoy por favor."};
    static constexpr std::string_view kFrLeads[] = {"Va sur", "La page est", "Regarde sur"};
    static constexpr std::string_view kFrMails[] = {"Écris à", "L'adresse est"};
    static constexpr std::string_view kFrAfter[] = {"", ".", "!", ", puis", " demain.", " demain", " ce soir",
                                                    " et lis", " merci."};
    static constexpr std::string_view kHiLeads[] = {"Dekho", "Site hai", "Kal"};
    static constexpr std::string_view kHiAfter[] = {"", ".", " aaj", " par jao", " dekho."};
    static constexpr std::string_view kZhLeads[] = {"请看", "网址是", "访问"};
    static constexpr std::string_view kZhAfter[] = {"", "。", " 网站", " 今天", "，谢谢"};
    static constexpr std::string_view kJaLeads[] = {"見て", "サイトは", "今日"};
    static constexpr std::string_view kJaAfter[] = {"", "。", " を見て", " です。", "、どうぞ"};
    // hi, zh and ja read no spoken address and fr no spoken web address: they
    // come as written ("dot" words never reach those readers).
    const Language languages[] = {
        {"de", {"punkt", "at", "slash", "w w w", true, 1, gn::kAddressDomains}, kDeLeads, kDeMails, kDeAfter},
        {"en", {"dot", "at", "slash", "w w w", true, 1, gn::kAddressDomains}, kEnLeads, kEnMails, kEnAfter},
        {"es", {"punto", "arroba", "barra", "w w w", true, 2, gn::kSpanishAddressDomains}, kEsLeads, kEsMails, kEsAfter},
        {"fr", {"point", "arobase", "slash", "w w w", false, 1, gn::kAddressDomains}, kFrLeads, kFrMails, kFrAfter},
        {"hi", {"dot", "", "slash", "www", true, 1, gn::kAddressDomains}, kHiLeads, kHiLeads, kHiAfter},
        {"zh", {"dot", "", "slash", "www", true, 1, gn::kAddressDomains}, kZhLeads, kZhLeads, kZhAfter},
        {"ja", {"dot", "", "slash", "www", true, 1, gn::kAddressDomains}, kJaLeads, kJaLeads, kJaAfter},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        const bool reads_spoken = language.words.dottedNames && !std::string_view(language.words.at).empty();
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 8; ++i) {
            const gn::GeneratedAddress address = gn::address(random, language.words);
            const bool email = address.written.find('@') != std::string::npos;
            const bool spoken = (reads_spoken || (email && std::string_view(language.code) == "fr")) && below(random, 4) != 0;
            const std::string lead = gn::pick(random, email ? language.mails : language.leads);
            const std::string after = gn::pick(random, language.after);
            const std::string input = lead + " " + (spoken ? address.spoken : address.written) + after;
            const std::string back = take(ruvo_normalize_sentence_lang(input.c_str(), language.code));
            // The address as written, then what was said after it, or the end.
            const std::string want = address.written + after;
            const std::size_t at = back.find(want);
            const bool ok = at != std::string::npos && (!after.empty() || at + want.size() == back.size());
            EXPECT_TRUE(ok) << language.code << " seed " << seed << " #" << i << ": " << input << " -> " << back
                            << " (want \"" << want << "\")";
            if (!ok) ++failures;
        }
        std::printf("%s: %lu addresses from seed %lu\n", language.code, count, seed);
    }
}

// A code (plain digits from a zero) is read digit by digit in every language,
// each digit as the path says it alone, on both paths alike (the Italian
// rule path reads as the English one); where the inverse path reads the
// language's number words it gives the code back, every zero kept.
TEST(NumberProperties, CodesFromAZeroReadDigitByDigit) {
    struct Language {
        const char* code;
        std::span<const std::string_view> sentences;
        bool sameRules;
        bool readBack;
    };
    const Language languages[] = {
        {"en", kEnCodes, true, true},  {"de", kDeCodes, true, true},  {"es", kEsCodes, true, true},
        {"fr", kFrCodes, true, true},  {"it", kItCodes, false, false}, {"hi", kHiCodes, true, false},
        {"zh", kZhCodes, true, false}, {"ja", kJaCodes, true, false},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const std::string digits = zero_led(random);
            const std::string input = fill(pick_from(random, language.sentences), digits);
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = true;
            std::string outputs[2];
            for (const bool grammar : {false, true}) {
                const auto say = [&](const std::string& text) {
                    return take(grammar ? ruvo_tn_fst(text.c_str(), language.code)
                                        : ruvo_tn_normalize_sentence_lang(text.c_str(), language.code));
                };
                const std::string spoken = say(input);
                outputs[grammar ? 1 : 0] = spoken;
                std::string one_by_one;
                for (const char digit : digits) one_by_one += (one_by_one.empty() ? "" : " ") + say(std::string(1, digit));
                const bool said = spoken.find(one_by_one) != std::string::npos && raw_left(spoken).empty();
                EXPECT_TRUE(said) << where << (grammar ? " grammar: " : " rules: ") << spoken << " (want \""
                                  << one_by_one << "\")";
                ok &= said;
                if (language.readBack) {
                    const std::string back = take(ruvo_normalize_sentence_lang(spoken.c_str(), language.code));
                    const bool same = digits_of(back) == digits;
                    EXPECT_TRUE(same) << where << " -> " << spoken << " -> " << back;
                    ok &= same;
                }
            }
            if (language.sameRules) {
                EXPECT_EQ(outputs[0], outputs[1]) << where;
                ok &= outputs[0] == outputs[1];
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu codes from seed %lu\n", language.code, count, seed);
    }
}

// Chinese and Japanese codes said in numeral characters from a zero
// ("零零三九九", "〇七九"), Chinese with 幺 for one as telephone numbers say
// it, also where no zero leads ("幺三九"): the inverse path writes their
// digits, every zero kept, and leaves the words around them. Zeros alone
// are no code ("〇〇さん" leaves a name out).
TEST(NumberProperties, InversePathKeepsTheZerosOfACodeInCharacters) {
    static constexpr std::string_view kZhDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static constexpr std::string_view kJaDigits[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static constexpr std::string_view kZhSaid[] = {"号码是#。", "#", "密码#，谢谢", "请记下#吧", "房间#空着。"};
    static constexpr std::string_view kJaSaid[] = {"番号は#です。", "#", "コード#を入力", "部屋#は空いています。"};
    struct Language {
        const char* code;
        std::span<const std::string_view> digitWords;
        std::span<const std::string_view> sentences;
        bool yao;
    };
    const Language languages[] = {{"zh", kZhDigits, kZhSaid, true}, {"ja", kJaDigits, kJaSaid, false}};
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            // From a zero, or (Chinese) a run that holds 幺.
            const bool fromZero = !language.yao || below(random, 3) != 0;
            std::string digits = fromZero ? "0" : "1";
            const int more = (fromZero ? 1 : 2) + below(random, fromZero ? 6 : 9);
            for (int k = 0; k < more; ++k) digits += static_cast<char>('0' + below(random, 10));
            // Zeros alone ("〇〇さん") stand for a name left out.
            if (digits.find_first_not_of('0') == std::string::npos) digits.back() = static_cast<char>('1' + below(random, 9));
            std::string said;
            for (const char digit : digits) {
                const bool yao = language.yao && digit == '1' && (!fromZero || below(random, 2) == 0);
                said += yao ? std::string("幺")
                            : digit == '0' && below(random, 3) == 0 ? std::string("零")
                                                                     : std::string(language.digitWords[static_cast<std::size_t>(digit - '0')]);
            }
            const std::string pattern = pick_from(random, language.sentences);
            const std::string input = fill(pattern, said);
            const std::string back = take(ruvo_normalize_sentence_lang(input.c_str(), language.code));
            const std::string want = fill(pattern, digits);
            const bool ok = back == want;
            EXPECT_EQ(back, want) << language.code << " seed " << seed << " #" << i << ": " << input;
            if (!ok) ++failures;
        }
        std::printf("%s: %lu codes in characters from seed %lu\n", language.code, count, seed);
    }
}

// A version, short ("3.5.17", "v2.10"), or with a build's long part
// ("10.0.19045", "6.1.7601", "v10.0.22631.4602"), is read part by part with
// "point" between on both paths, never as the digits of a telephone number
// or a date.
TEST(NumberProperties, VersionsReadPartByPart) {
    static constexpr std::string_view kSentences[] = {
        "Update to # now.", "The build is # today.", "# fixed it.", "Windows # shipped in May.", "It needs #.",
        "Since # the bug is gone.", "We run #", "Is # out yet?",
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    Random random(static_cast<Random::result_type>(seed));
    unsigned long failures = 0;
    for (unsigned long i = 0; i < count && failures < 8; ++i) {
        const bool named = below(random, 3) == 0;
        std::vector<int> parts;
        if (below(random, 3) == 0) {
            // Short: three parts, or two after a "v".
            const int n = named && below(random, 2) == 0 ? 2 : 3;
            for (int k = 0; k < n; ++k) parts.push_back(below(random, 3) == 0 ? below(random, 30) : below(random, 10));
        } else {
            // A build: a first part of one or two digits, then one long part of four or five among three or four.
            const int n = 3 + below(random, 2);
            const int long_at = 1 + below(random, n - 1);
            parts.push_back(below(random, 3) == 0 ? 10 + below(random, 90) : below(random, 10));
            for (int k = 1; k < n; ++k) {
                const bool longer = k == long_at || (k > long_at && below(random, 2) == 0);
                // No year of a dotted date ("5.1.2016" is a day).
                parts.push_back(longer ? (below(random, 2) == 0 ? 2100 + below(random, 7900) : 10000 + below(random, 90000))
                                       : below(random, 10));
            }
        }
        std::string written = named ? (below(random, 4) == 0 ? "V" : "v") : "";
        std::string said = named ? "version " : "";
        for (std::size_t k = 0; k < parts.size(); ++k) {
            written += (k == 0 ? "" : ".") + std::to_string(parts[k]);
            said += (k == 0 ? "" : " point ") + textnorm::tn::en::number_to_words(parts[k]);
        }
        const std::string input = fill(pick(random, kSentences), written);
        const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), "en"));
        const std::string grammar = take(ruvo_tn_fst(input.c_str(), "en"));
        const std::string where = "en seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + input;
        const bool ok = rules == grammar && rules.find(said) != std::string::npos;
        EXPECT_EQ(rules, grammar) << where;
        EXPECT_NE(rules.find(said), std::string::npos) << where << " -> " << rules << " (want \"" << said << "\")";
        if (!ok) ++failures;
    }
    std::printf("en: %lu versions from seed %lu\n", count, seed);
}

// Milliseconds after a number, spaced or glued ("100 ms", "250ms"), are
// said as milliseconds in every language on both paths alike (the Italian
// rule path reads as the English one), never as metres and seconds.
TEST(NumberProperties, MillisecondsSaidInEveryLanguage) {
    struct Language {
        const char* code;
        std::string_view word;
        std::vector<std::string_view> sentences;
        bool sameRules;
    };
    const Language languages[] = {
        {"en", "millisecond", {"The reply took # today.", "Wait #.", "#", "A delay of # is fine."}, true},
        {"de", "Millisekunden", {"Die Antwort dauerte # heute.", "Warte #.", "#", "Eine Verzögerung von # reicht."}, true},
        {"es", "milisegundo", {"La respuesta tardó # hoy.", "Espera #.", "#", "Un retraso de # basta."}, true},
        {"fr", "milliseconde", {"La réponse a pris # hier.", "Attends #.", "#", "Un délai de # suffit."}, true},
        {"it", "millisecond", {"La risposta ha impiegato # oggi.", "Aspetta #.", "#", "Un ritardo di # basta."}, false},
        {"hi", "millisecond", {"Jawab # mein aaya.", "# ruko.", "#"}, true},
        {"zh", "毫秒", {"延迟是 # 。", "等了#。", "#", "响应时间为#左右"}, true},
        {"ja", "ミリ秒", {"遅延は # です。", "#かかった。", "#", "応答は#でした"}, true},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const int amount = below(random, 4) == 0 ? 1 + below(random, 9999) : 1 + below(random, 999);
            const std::string number = std::to_string(amount) + (below(random, 2) == 0 ? " ms" : "ms");
            const std::string input = fill(pick_from(random, language.sentences), number);
            const std::string rules = take(ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
            const std::string grammar = take(ruvo_tn_fst(input.c_str(), language.code));
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = grammar.find(language.word) != std::string::npos && raw_left(grammar).empty();
            EXPECT_TRUE(ok) << where << " grammar: " << grammar << " (want \"" << language.word << "\")";
            if (language.sameRules) {
                EXPECT_EQ(rules, grammar) << where;
                ok &= rules == grammar;
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu milliseconds from seed %lu\n", language.code, count, seed);
    }
}

// An IPv4 address with its port ("192.168.0.1:8080") and an IPv6 address
// in brackets with its port ("[2001:db8::1]:8080"), among words: both paths
// say the port after the language's word (English "colon", as its web
// addresses say one) and leave no digit, colon or bracket.
TEST(NumberProperties, AddressesWithPortsSayThePort) {
    struct Language {
        const char* code;
        std::string_view port;
        std::vector<std::string_view> sentences;
        bool sameRules;
    };
    const Language languages[] = {
        {"en", "colon", {"Open # now.", "The server is at # today.", "#", "Connect to #, then wait."}, true},
        {"de", "Port", {"Öffne # jetzt.", "Der Server läuft auf # heute.", "#", "Verbinde mit #, dann warte."}, true},
        {"es", "puerto", {"Abre # ahora.", "El servidor está en # hoy.", "#", "Conecta a #, luego espera."}, true},
        {"fr", "port", {"Ouvre # maintenant.", "Le serveur est sur # ce soir.", "#", "Connecte-toi à #, puis attends."}, true},
        {"it", "porta", {"Apri # ora.", "Il server è su # oggi.", "#", "Collegati a #, poi aspetta."}, false},
        {"hi", "port", {"Kholo # abhi.", "Server # par hai.", "#"}, true},
        {"zh", "端口", {"打开 # 吧。", "服务器在 # 上。", "#", "请连接#，谢谢"}, true},
        {"ja", "ポート", {"# を開く。", "サーバーは # です。", "#", "接続先は#です"}, true},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const std::string port = std::to_string(below(random, 3) == 0 ? 1 + below(random, 999) : 1000 + below(random, 64000));
            std::string address;
            if (below(random, 2) == 0) {
                for (int k = 0; k < 4; ++k) address += (k == 0 ? "" : ".") + std::to_string(below(random, 256));
            } else {
                static constexpr std::string_view kHexParts[] = {"2001", "db8", "fe80", "a", "0", "1f", "ffff", "85a3"};
                address = pick(random, kHexParts) + ":" + pick(random, kHexParts);
                address += below(random, 2) == 0 ? "::" + std::to_string(1 + below(random, 99))
                                                 : ":" + pick(random, kHexParts) + ":" + pick(random, kHexParts);
            }
            const bool ipv6 = address.find(':') != std::string::npos;
            const std::string written = (ipv6 ? "[" + address + "]" : address) + ":" + port;
            const std::string input = fill(pick_from(random, language.sentences), written);
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            std::string outputs[2];
            bool ok = true;
            for (const bool grammar : {false, true}) {
                const std::string out = take(grammar ? ruvo_tn_fst(input.c_str(), language.code)
                                                     : ruvo_tn_normalize_sentence_lang(input.c_str(), language.code));
                outputs[grammar ? 1 : 0] = out;
                if (!grammar && !language.sameRules) continue;
                const bool said = out.find(language.port) != std::string::npos && raw_left(out).empty() &&
                                  out.find_first_of("[]") == std::string::npos;
                EXPECT_TRUE(said) << where << (grammar ? " grammar: " : " rules: ") << out;
                ok &= said;
            }
            if (language.sameRules) {
                EXPECT_EQ(outputs[0], outputs[1]) << where;
                ok &= outputs[0] == outputs[1];
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu addresses with ports from seed %lu\n", language.code, count, seed);
    }
}

// Thousands grouped by apostrophes ("3'000", "1'250'000", "12’500.50"),
// where German, French and Italian writers use them: both paths read the
// number as they read it written without them, and no apostrophe or digit
// is left (the Italian rule path reads as the English one).
TEST(NumberProperties, ApostropheGroupsReadAsTheirNumber) {
    struct Language {
        const char* code;
        std::string_view decimalMark;
        std::vector<std::string_view> sentences;
        bool sameRules;
    };
    const Language languages[] = {
        {"de", ",", {"Es kostet # Franken.", "Es kamen # Leute.", "#", "Wir zahlten #, dann gingen wir."}, true},
        {"fr", ",", {"Il coûte # francs.", "Il y avait # personnes.", "#", "Nous avons payé #, puis nous sommes partis."}, true},
        {"it", ",", {"Costa # franchi.", "Sono venute # persone.", "#", "Abbiamo pagato #, poi siamo andati."}, false},
    };
    const unsigned long seed = first_seed();
    const unsigned long count = sentence_count();
    for (const Language& language : languages) {
        Random random(static_cast<Random::result_type>(seed));
        unsigned long failures = 0;
        for (unsigned long i = 0; i < count && failures < 5; ++i) {
            const std::string mark = below(random, 3) == 0 ? "\u2019" : "'";
            std::string grouped = std::to_string(1 + below(random, 999));
            std::string plain = grouped;
            const int groups = 1 + below(random, 3);
            for (int g = 0; g < groups; ++g) {
                const std::string three = std::to_string(1000 + below(random, 1000)).substr(1);
                grouped += mark + three;
                plain += three;
            }
            if (below(random, 4) == 0) {
                const std::string cents = std::to_string(10 + below(random, 90));
                grouped += "." + cents;
                plain += std::string(language.decimalMark) + cents;
            }
            const std::string pattern = pick_from(random, language.sentences);
            const std::string input = fill(pattern, grouped);
            const std::string as_plain = fill(pattern, plain);
            const std::string where = std::string(language.code) + " seed " + std::to_string(seed) + " #" +
                                      std::to_string(i) + ": " + input;
            bool ok = true;
            for (const bool grammar : {false, true}) {
                if (!grammar && !language.sameRules) continue;
                const auto say = [&](const std::string& text) {
                    return take(grammar ? ruvo_tn_fst(text.c_str(), language.code)
                                        : ruvo_tn_normalize_sentence_lang(text.c_str(), language.code));
                };
                const std::string out = say(input);
                const std::string want = say(as_plain);
                const bool same = out == want && raw_left(out).empty() && out.find(mark) == std::string::npos;
                EXPECT_TRUE(same) << where << (grammar ? " grammar: " : " rules: ") << out << " (want \"" << want << "\")";
                ok &= same;
            }
            if (!ok) ++failures;
        }
        std::printf("%s: %lu apostrophe groups from seed %lu\n", language.code, count, seed);
    }
}

}  // namespace
}  // namespace number_properties
