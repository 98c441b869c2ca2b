// Japanese and Chinese classifier, put together from the tables the rule-based
// normalizer writes (tables/EastAsianTables.cpp): its number words in groups of
// four digits with their scale words, units, currencies, whitelist and the
// readings of clock times and dates, spoken in romaji or pinyin as the rule
// path speaks them.
//
// These languages join spoken tokens without a separator, so each token
// carries its own spaces: a word or mark keeps one space where whitespace
// follows it in the text, and a class is spoken with a space on both sides, so
// its words stand apart from the characters around it ("第3名" becomes
// "di san 名"). Text runs without spaces are cut into tokens where a class
// starts: a number glued to CJK characters is read ("3个" is "san 个"); a
// number glued to Latin letters is part of that word and stays as written
// ("12B", "A4"), unless a class reads the whole ("5km", "3rd").

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "SpelledClasses.h"
#include "Roles.h"

namespace textnorm::grammargen {
namespace {

// Costs follow the rule path's priorities; a word costs 1, a mark 0.15.
constexpr float kEaWhitelistCost = 0.50f;
constexpr float kEaMoneyCost = 0.52f;
constexpr float kEaMeasureCost = 0.55f;
constexpr float kEaDateCost = 0.56f;
constexpr float kEaTimeCost = 0.57f;
// "3:1", one digit on the right: a ratio or score, below a clock time.
constexpr float kEaRatioCost = 0.565f;
constexpr float kEaElectronicCost = 0.58f;
constexpr float kEaTelephoneCost = 0.60f;
// Two years joined by a dash ("1981-1989"), below a telephone number's groups.
constexpr float kEaYearRangeCost = 0.595f;
// A number after a word that announces it, below the number alone.
constexpr float kEaTelephoneAfterWordCost = 0.58f;
constexpr float kEaPlainRunCost = 0.001f;
constexpr float kEaOrdinalCost = 0.62f;
constexpr float kEaDecimalCost = 0.63f;
constexpr float kEaCardinalCost = 0.65f;
constexpr float kEaWordCost = 1.0f;
constexpr float kEaMarkCost = 0.15f;
// Leaving out a day or minute mark that could be read ("5日", "5分") costs a
// little, so the class takes the mark rather than leaving it to the next word.
constexpr float kEaMarkLeftOutCost = 0.01f;

constexpr std::string_view kEaMarks = "()[].,!?;:'\"";
// Thousands separators of a written number: comma, space, no-break space.
constexpr const char* kEaGroupSeparators[] = {",", " ", "\xC2\xA0"};

Fst eaWhitespace() { return plus(byteClass(bytesOf(kWhitespace), false)); }

// Whitespace after a token: one space inside the token, or nothing.
Fst eaTrailingSpace() {
    Fst space = insert(" ");
    Fst whitespace = eaWhitespace();
    return optional(concat({&whitespace, &space}));
}

// tokens { name: "<bytes as read>[ ]" }; `trail` reads what follows the body.
Fst eaNameToken(const Fst& body, const Fst& trail) {
    Fst open = insert("tokens { name: \"");
    Fst close = insert("\" } ");
    Fst withTrail = concat({&body, &trail});
    Fst token = openAfterFirstByte(open, withTrail);
    return concat({&token, &close});
}

// A word token that whitespace follows (read, one space written), and one that ends
// where a token of another kind starts.
struct EaWord {
    Fst spaced;
    Fst bare;
};

EaWord eaWord(const std::vector<unsigned char>& bytes) {
    Fst first = byteClass(bytes, true, kEaWordCost);
    Fst more = star(byteClass(bytes, true));
    Fst body = concat({&first, &more});
    Fst whitespace = eaWhitespace();
    Fst space = insert(" ");
    Fst spaceAfter = concat({&whitespace, &space});
    return {eaNameToken(body, spaceAfter), eaNameToken(body, insert({}))};
}

// tokens { <cls> { words: " <spoken> " preserve_order: true } }
Fst eaClassToken(std::string_view cls, const Fst& body, float cost) {
    Fst open = insert("tokens { " + std::string(cls) + " { words: \" ", cost);
    Fst space = insert(" ");
    Fst whitespace = eaWhitespace();
    Fst dropped = optional(whitespace);
    Fst close = insert("\" preserve_order: true } } ");
    Fst spoken = compact(body);
    Fst withSpace = concat({&spoken, &space, &dropped});
    Fst token = openAfterFirstByte(open, withSpace);
    return concat({&token, &close});
}

Pairs rowsOf(const Rows& rows, std::size_t in, std::size_t out, const std::string& before = {}) {
    Pairs pairs;
    for (const auto& row : rows) pairs.emplace_back(row.at(in), before + row.at(out));
    return pairs;
}

struct EastAsian {
    const LanguageRules& rules;
    Pairs words;
    Fst digit;
    Fst positive;  // plain digits without leading zero, above zero
    // Built once, copied into the classes that read a number.
    Fst plain;
    Fst amount;
    Fst whole;
    Fst withPoint;

    explicit EastAsian(const LanguageRules& r)
        : rules(r), words(r.map("number_words")), digit(stringMap(r.map("digit"))) {
        positive = buildPositive();
        plain = buildPlainNumber();
        amount = buildPositiveAmount();
        Fst both = unite({&amount, &plain});
        whole = compact(both);
        withPoint = buildDecimalNumber();
    }

    // Four digits ("0000" says nothing): the two high digits, then the two low
    // ones as said after the high ones' kind.
    Fst buildGroup() const {
        const Rows high = rules.table("number_high", 3);
        const Rows low = rules.table("number_low", 3);
        std::vector<Fst> kinds;
        for (const auto& kindRow : high) {
            const std::string& kind = kindRow[2];
            bool seen = false;
            for (const auto& row : high) seen = seen || (&row < &kindRow && row[2] == kind);
            if (seen) continue;
            Pairs highRows;
            for (const auto& row : high) {
                if (row[2] == kind) highRows.emplace_back(row[0], row[1].empty() ? std::string() : " " + row[1]);
            }
            Pairs lowRows;
            for (const auto& row : low) {
                if (row[0] == kind) lowRows.emplace_back(row[1], row[2].empty() ? std::string() : " " + row[2]);
            }
            Fst highMap = mapOrDrop(highRows, "");
            Fst lowMap = mapOrDrop(lowRows, "");
            kinds.push_back(concat({&highMap, &lowMap}));
        }
        return compact(uniteAll(kinds));
    }

    // Ten-thousand groups from the top: the leading group as written, then four
    // digits per lower group (all zeros said as nothing), each followed by its
    // scale word; the last group may take a word after a scale ("ling").
    Fst buildPositive() const {
        const Pairs scales = rules.map("number_scale");
        const Fst group = buildGroup();
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst nonZeroDigit = byteClass(bytesOf("123456789"), true);
        Fst zeroDigit = byteClass(bytesOf("0"), true);
        // Four digits but "0000", and the same below a thousand.
        Fst anyThree = repeat(d, 3, 3);
        Fst fromThousand = concat({&nonZeroDigit, &anyThree});
        Fst hundreds = concat({&nonZeroDigit, &d, &d});
        Fst tens = concat({&zeroDigit, &nonZeroDigit, &d});
        Fst units = concat({&zeroDigit, &zeroDigit, &nonZeroDigit});
        Fst belowThousandDigits = uniteAll({hundreds, tens, units});
        Fst zeroThen = concat({&zeroDigit, &belowThousandDigits});
        Fst nonZero = unite({&fromThousand, &zeroThen});
        Fst saidGroup = restrictInput(nonZero, group);
        // The leading group: one to four digits, the first not zero, padded to four.
        std::vector<Fst> leads;
        for (int length = 1; length <= 4; ++length) {
            Fst pad = insert(std::string(static_cast<std::size_t>(4 - length), '0'));
            Fst rest = repeat(d, length - 1, length - 1);
            leads.push_back(concat({&pad, &nonZeroDigit, &rest}));
        }
        Fst lead = compact(restrictInput(uniteAll(leads), group));
        Fst zeros = remove("0000");
        const std::string afterScale = word("after_scale");
        Fst belowThousand = restrictInput(zeroThen, group);
        Fst ling = insert(afterScale.empty() ? std::string() : " " + afterScale);
        Fst small = concat({&ling, &belowThousand});
        Fst large = restrictInput(fromThousand, group);
        Fst last = compact(uniteAll({zeros, small, large}));
        Fst result = lead;
        for (std::size_t k = 1; k <= scales.size(); ++k) {
            // A number of k+1 groups: lead, scale k, groups k-1 .. 1 with their scales, the last group.
            Fst scaleK = insert(" " + scales[k - 1].second);
            Fst number = concat({&lead, &scaleK});
            for (std::size_t j = k - 1; j >= 1; --j) {
                Fst scaleJ = insert(" " + scales[j - 1].second);
                Fst said = concat({&saidGroup, &scaleJ});
                Fst inner = compact(unite({&said, &zeros}));
                number = concat({&number, &inner});
            }
            number = concat({&number, &last});
            result = unite({&result, &number});
        }
        return compact(result);
    }

    std::string word(const std::string& key) const { return lookupValue(words, key); }

    // Digits with leading zeros read and dropped: the number, or zero.
    Fst buildPlainNumber() const {
        Fst zeros = star(remove("0"));
        Fst number = concat({&zeros, &positive});
        Fst lastZero = rewrite("0", word("0"));
        Fst onlyZeros = concat({&zeros, &lastZero});
        return compact(unite({&number, &onlyZeros}));
    }

    // A number above zero, plain or in groups of three by one kind of separator.
    Fst buildPositiveAmount() const {
        Fst zeros = star(remove("0"));
        Fst plainDigits = concat({&zeros, &positive});
        std::vector<Fst> parts{plainDigits};
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst lead = repeat(d, 1, 3);
        Fst three = repeat(d, 3, 3);
        for (const char* sep : kEaGroupSeparators) {
            Fst mark = remove(sep);
            Fst group = concat({&mark, &three});
            Fst groups = plus(group);
            Fst grouped = concat({&lead, &groups});
            parts.push_back(restrictInput(grouped, plainDigits));
        }
        return compact(uniteAll(parts));
    }

    Fst signedOf(const Fst& body) const {
        Fst sign = rewrite("-", word("-") + " ");
        Fst negative = concat({&sign, &body});
        return unite({&body, &negative});
    }

    Fst spelled() const { return spelledDigits(digit); }

    // Plain digits (none reads as zero), a full stop, the digits one by one.
    Fst buildDecimalNumber() const {
        Fst none = insert(word("0"));
        Fst wholeOrNone = unite({&plain, &none});
        Fst point = rewrite(".", " " + word(".") + " ");
        Fst fraction = spelled();
        return concat({&wholeOrNone, &point, &fraction});
    }

    // Digits with commas that make no groups of three ("1,2", "12,34").
    Fst loneCommas() const {
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst digits = plus(d);
        Fst comma = remove(",");
        Fst next = concat({&comma, &digits});
        Fst more = plus(next);
        return concat({&digits, &more});
    }

    // Lone commas are dropped, as in the rule path's cardinal ("12,34" is 1234
    // in Chinese, "1,2,3" 123 in Japanese, where one comma is a decimal
    // mark first), never in an amount.
    Fst cardinal() const {
        Fst dropped = restrictInput(loneCommas(), plain);
        Fst number = unite({&whole, &dropped});
        Fst sign = rewrite("-", word("-") + " ");
        Fst negative = concat({&sign, &number});
        Fst kept = zeroLedKept(number, digit);
        return eaClassToken("cardinal", unite({&kept, &negative}), kEaCardinalCost);
    }

    // Japanese reads one comma that groups no thousands as a decimal mark
    // ("1,2", "12,3456"), as the rule path's decimal does.
    Fst decimal() const {
        if (rules.code != "ja") return eaClassToken("decimal", signedOf(withPoint), kEaDecimalCost);
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst digits = plus(d);
        Fst comma = byteClass(bytesOf(","), true);
        Fst shape = concat({&digits, &comma, &digits});
        Fst lead = repeat(d, 1, 3);
        Fst three = repeat(d, 3, 3);
        Fst thousands = concat({&lead, &comma, &three});
        Fst decimalShape = restrictInputExcept(thousands, shape);
        Fst none = insert(word("0"));
        Fst wholeOrNone = unite({&plain, &none});
        Fst mark = rewrite(",", " " + word(".") + " ");
        Fst fraction = spelled();
        Fst withComma = restrictInput(decimalShape, concat({&wholeOrNone, &mark, &fraction}));
        Fst number = unite({&withPoint, &withComma});
        return eaClassToken("decimal", signedOf(number), kEaDecimalCost);
    }

    // "第3" and "3rd": the ordinal word, then the number (above zero).
    Fst ordinal() const {
        std::vector<Fst> forms;
        Fst zeros = star(remove("0"));
        Fst number = concat({&zeros, &positive});
        // "第1,2": places one and two, pieces of one or two digits joined by commas.
        Fst lead = byteClass(bytesOf("123456789"), true);
        Fst second = repeat(byteClass(bytesOf(kDigits), true), 0, 1);
        Fst shortShape = concat({&lead, &second});
        Fst place = restrictInput(shortShape, positive);
        Fst listComma = rewrite(",", ", ");
        Fst nextPlace = concat({&listComma, &place});
        Fst morePlaces = plus(nextPlace);
        Fst places = concat({&place, &morePlaces});
        for (const auto& row : rules.table("ordinal", 3)) {
            if (row[1] == "before") {
                Fst mark = rewrite(row[0], row[2] + " ");
                forms.push_back(concat({&mark, &number}));
                Fst listMark = rewrite(row[0], row[2] + " ");
                forms.push_back(concat({&listMark, &places}));
            } else {
                Fst said = insert(row[2] + " ");
                Fst mark = remove(row[0]);
                forms.push_back(concat({&said, &number, &mark}));
            }
        }
        return eaClassToken("ordinal", uniteAll(forms), kEaOrdinalCost);
    }

    // Sign in front ("$3.50", "¥ 500") or behind ("500円"); the whole amount's
    // words, then what the rule path says after them for the fraction as written.
    Fst money() const {
        const Rows rows = rules.table("money", 5);
        std::vector<std::string> signs;
        for (const auto& row : rows) {
            if (std::find(signs.begin(), signs.end(), row[0] + "\t" + row[1]) == signs.end()) signs.push_back(row[0] + "\t" + row[1]);
        }
        Fst gap = star(byteClass(bytesOf(kWhitespace), false));
        std::vector<Fst> forms;
        for (const std::string& key : signs) {
            const std::string sign = key.substr(0, key.find('\t'));
            const bool front = key.substr(key.find('\t') + 1) == "front";
            std::vector<Fst> many;
            std::vector<Fst> none;
            Pairs manyRows;
            Pairs noneRows;
            for (const auto& row : rows) {
                if (row[0] != sign || (row[1] == "front") != front) continue;
                if (row[2].empty()) {
                    many.push_back(insert(" " + row[3]));
                    none.push_back(insert(row[4]));
                } else {
                    manyRows.emplace_back(row[2], " " + row[3]);
                    noneRows.emplace_back(row[2], row[4]);
                }
            }
            if (!manyRows.empty()) many.push_back(stringMap(manyRows));
            if (!noneRows.empty()) none.push_back(stringMap(noneRows));
            Fst tail = uniteAll(many);
            Fst zeroTail = uniteAll(none);
            Fst withWhole = concat({&amount, &tail});
            Fst zero = remove("0");
            Fst withZero = concat({&zero, &zeroTail});
            Fst amounts = unite({&withWhole, &withZero});
            Fst mark = remove(sign);
            forms.push_back(front ? concat({&mark, &gap, &amounts}) : concat({&amounts, &gap, &mark}));
        }
        // A scale word after the amount, sign in front ("$5man", "\u00A51.5 wan"):
        // the amount's words (a decimal's fraction digit by digit), then the
        // scale and the unit as the table says.
        if (rules.hasTable("money_scale")) {
            Fst point = rewrite(".", " " + word(".") + " ");
            Fst fraction = spelled();
            Fst withFraction = concat({&plain, &point, &fraction});
            Fst scaledAmount = unite({&amount, &withFraction});
            const Rows scaleRows = rules.table("money_scale", 3);
            std::vector<std::string> scaleSigns;
            for (const auto& row : scaleRows) {
                if (std::find(scaleSigns.begin(), scaleSigns.end(), row[0]) == scaleSigns.end()) scaleSigns.push_back(row[0]);
            }
            for (const std::string& sign : scaleSigns) {
                Pairs said;
                for (const auto& row : scaleRows) {
                    if (row[0] == sign) said.emplace_back(row[1], " " + row[2]);
                }
                Fst mark = remove(sign);
                Fst scale = stringMap(said);
                forms.push_back(concat({&mark, &gap, &scaledAmount, &gap, &scale}));
            }
        }
        return eaClassToken("money", uniteAll(forms), kEaMoneyCost);
    }

    // A number and a unit: a one-letter symbol after a space, any other after
    // the digits or a space. Chinese says a percentage before the number.
    Fst measure() const {
        const Rows units = rules.table("unit", 2);
        Rows letters;
        Rows others;
        for (const auto& row : units) {
            const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
            (oneLetter ? letters : others).push_back(row);
        }
        Fst withMark = withPoint;
        Fst number = signedOf(unite({&whole, &withMark}));
        std::vector<Fst> parts;
        for (int side = 0; side < 2; ++side) {
            const Rows& rows = side == 0 ? letters : others;
            if (rows.empty()) continue;
            Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
            Fst unit = stringMap(rowsOf(rows, 0, 1));
            parts.push_back(concat({&number, &gap, &unit}));
        }
        if (rules.hasTable("percent")) {
            for (const auto& row : rules.table("percent", 3)) {
                Fst unsignedNumber = unite({&whole, &withMark});
                Fst said = insert(row[1] + " ");
                Fst mark = remove(row[0]);
                parts.push_back(concat({&said, &unsignedNumber, &mark}));
                Fst minus = rewrite("-", row[2] + " ");
                parts.push_back(concat({&minus, &unsignedNumber, &mark}));
            }
        }
        return eaClassToken("measure", uniteAll(parts), kEaMeasureCost);
    }

    Fst mark(const std::string& kind) const {
        std::vector<Fst> marks;
        for (const auto& [written, what] : rules.map("date_marks")) {
            if (what == kind) marks.push_back(remove(written));
        }
        return uniteAll(marks);
    }

    // A year of four digits from 1000 to 2999 and its word (the decade's word too).
    Fst year(bool decade) const {
        const Pairs said = rules.map("date_year");
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst first = byteClass(bytesOf("12"), true);
        Fst fourDigits = concat({&first, &d, &d, &d});
        Fst number = lookupValue(said, "said") == "number" ? plain : spelled();
        Fst digits = restrictInput(fourDigits, number);
        Fst word = insert(" " + lookupValue(said, "year"));
        if (!decade) return compact(concat({&digits, &word}));
        Fst zero = byteClass(bytesOf("0"), true);
        Fst tens = concat({&first, &d, &d, &zero});
        Fst decadeDigits = restrictInput(tens, number);
        Fst s = remove("s");
        Fst decadeWord = insert(" " + lookupValue(said, "decade"));
        return compact(concat({&decadeDigits, &word, &s, &decadeWord}));
    }

    // "June 3" (name as written, or lower case).
    Fst monthNameDay() const {
        const Pairs months = rules.map("date_month");
        std::vector<Fst> forms;
        for (const auto& [name, number] : rules.map("date_month_name")) {
            forms.push_back(rewrite(name + " ", lookupValue(months, number) + " "));
        }
        Fst names = uniteAll(forms);
        Fst day = stringMap(rules.map("date_day"));
        return compact(concat({&names, &day}));
    }

    // "2024年3月15日" (the day mark may be left out), "2024/3/15",
    // "2024-03-15", decades ("1990s") and "June 3".
    Fst date() const {
        Fst space = insert(" ");
        Fst year = this->year(false);
        Fst month = stringMap(rules.map("date_month"));
        Fst day = stringMap(rules.map("date_day"));
        Fst yearMark = mark("year");
        Fst monthMark = mark("month");
        Fst dayMarkRead = mark("day");
        Fst dayMarkLeftOut = insert({}, kEaMarkLeftOutCost);
        Fst dayMark = unite({&dayMarkRead, &dayMarkLeftOut});
        Fst kanji = concat({&year, &yearMark, &space, &month, &monthMark, &space, &day, &dayMark});
        std::vector<Fst> forms{kanji};
        for (const char* sep : {"/", "-"}) {
            Fst cut = remove(sep);
            forms.push_back(concat({&year, &cut, &space, &month, &cut, &space, &day}));
        }
        forms.push_back(this->year(true));
        forms.push_back(monthNameDay());
        return eaClassToken("date", uniteAll(forms), kEaDateCost);
    }

    Fst ratio() const { return eaClassToken("score", stringMap(rules.map("ratio")), kEaRatioCost); }

    // "9:30", and the hour mark with or without minutes ("9時30分", "14点").
    Fst time() const {
        Fst hour = stringMap(rules.map("time_hour"));
        Pairs minuteRows = rules.map("time_minute");
        std::string onTheHour;
        for (auto& row : minuteRows) {
            if (row.first == "00") onTheHour = row.second;
            if (!row.second.empty()) row.second = " " + row.second;
        }
        Fst minute = mapOrDrop(minuteRows, "");
        Fst colon = remove(":");
        Fst clock = concat({&hour, &colon, &minute});
        std::vector<Fst> hourMarks;
        std::vector<Fst> minuteMarks;
        for (const auto& [written, what] : rules.map("time_marks")) {
            (what == "hour" ? hourMarks : minuteMarks).push_back(remove(written));
        }
        Fst hourMark = uniteAll(hourMarks);
        Fst minuteMarkRead = uniteAll(minuteMarks);
        Fst minuteMarkLeftOut = insert({}, kEaMarkLeftOutCost);
        Fst minuteMark = unite({&minuteMarkRead, &minuteMarkLeftOut});
        Fst withMinute = concat({&minute, &minuteMark});
        Fst bare = insert(onTheHour.empty() ? std::string() : " " + onTheHour);
        Fst after = unite({&withMinute, &bare});
        Fst marked = concat({&hour, &hourMark, &after});
        return eaClassToken("time", unite({&clock, &marked}), kEaTimeCost);
    }

    // Digit groups between separators, at least seven digits and one
    // separator; each group said digit by digit, the groups joined by a comma.
    Fst telephone() const { return eaClassToken("telephone", telephoneReading(rules, digit), kEaTelephoneCost); }

    // `count` digits said one by one.
    Fst digitsSaid(int count) const {
        Fst space = insert(" ");
        Fst next = concat({&space, &digit});
        Fst rest = repeat(next, count - 1, count - 1);
        return concat({&digit, &rest});
    }

    // "13812345678": eleven digits, 1 then 3 to 9, said in groups of three,
    // four and four, as a reader says a mobile number.
    Fst mobileReading() const {
        Fst one = byteClass(bytesOf("1"), true);
        Fst second = byteClass(bytesOf("3456789"), true);
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst nine = repeat(digitByte, 9, 9);
        Fst shape = concat({&one, &second, &nine});
        Fst joiner = insert(lookupValue(rules.map("telephone_words"), "group") + " ");
        Fst head = digitsSaid(3);
        Fst middle = digitsSaid(4);
        Fst tail = digitsSaid(4);
        Fst said = concat({&head, &joiner, &middle, &joiner, &tail});
        Fst ungrouped = restrictInput(shape, said);
        // Written in its groups: "139 1234 5678", "139-1234-5678".
        Fst mark = byteClass(bytesOf(" -"), true);
        Fst headDigit = repeat(digitByte, 1, 1);
        Fst fours = repeat(digitByte, 4, 4);
        Fst groupedShape = concat({&one, &second, &headDigit, &mark, &fours, &mark, &fours});
        Fst drop = uniteAll({remove(" "), remove("-")});
        Fst groupedSaid = concat({&head, &drop, &joiner, &middle, &drop, &joiner, &tail});
        Fst grouped = restrictInput(groupedShape, groupedSaid);
        return unite({&ungrouped, &grouped});
    }

    Fst mobile() const { return eaClassToken("telephone", mobileReading(), kEaTelephoneCost); }

    // "电话：88886666", "拨打 13812345678": a word of phone_word.tsv as written, a
    // colon glued to it or not, then a mobile number in its groups, any other run
    // of five to twelve digits one by one, or digit groups. The text glued before
    // the word stays glued to it ("我的电话 139…"), as one word of its own would
    // be set apart by a space.
    Fst telephoneAfterWord() const {
        std::vector<Fst> announcing;
        for (const auto& row : rules.map("phone_word")) announcing.push_back(rewrite(row.first, row.first));
        std::vector<unsigned char> otherBytes;
        for (int b = 0x80; b < 0x100; ++b) otherBytes.push_back(static_cast<unsigned char>(b));
        Fst gluedBefore = star(byteClass(otherBytes, true));
        Fst phoneWord = uniteAll(announcing);
        Fst word = concat({&gluedBefore, &phoneWord});
        Fst colon = optional(uniteAll({rewrite(":", ":"), rewrite("\uFF1A", "\uFF1A")}));
        Fst space = insert(" ");
        Fst whitespace = optional(eaWhitespace());
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst run = repeat(digitByte, 5, 12);
        // Dearer than a mobile number's groups, which the same digits may be.
        Fst dearer = insert({}, kEaPlainRunCost);
        Fst runSaid = restrictInput(run, spelled());
        Fst spelledRun = concat({&runSaid, &dearer});
        Fst number = uniteAll({mobileReading(), spelledRun, telephoneReading(rules, digit, true)});
        Fst body = concat({&word, &colon, &space, &whitespace, &number});
        return eaClassToken("telephone", body, kEaTelephoneAfterWordCost);
    }

    // E-mail addresses and web addresses ("http://", "https://", "www."),
    // spelled character by character; a letter or digit at either end.
    Fst electronic() const { return eaClassToken("electronic", electronicReading(rules), kEaElectronicCost); }

    // "June 3, 2024": said year first. The verbalizer speaks a `year` field
    // last and offers every field order when preserve_order is absent, so the
    // month and day go in `year` and the year's words in `words`.
    Fst dateYearLast() const {
        Fst open = insert("tokens { date { year: \" ", kEaDateCost);
        Fst monthDay = monthNameDay();
        Fst between = insert(" \" words: \" ");
        Fst comma = optional(remove(","));
        Fst gap = plus(byteClass(bytesOf(kWhitespace), false));
        Fst year = this->year(false);
        Fst space = insert(" ");
        Fst dropped = optional(eaWhitespace());
        Fst body = concat({&monthDay, &between, &comma, &gap, &year, &space, &dropped});
        Fst close = insert("\" } } ");
        Fst token = openAfterFirstByte(open, compact(body));
        return concat({&token, &close});
    }

    Fst whitelist() const { return eaClassToken("abbreviation", stringMap(rules.map("whitelist")), kEaWhitelistCost); }
};

// The classes by the edges of their text: ending in a digit or not; of
// those, the ones that open no number (no digit, nor a mark that joins digits
// before one) and the ones that open with no digit; and a joining mark alone.
struct NumberEdges {
    Fst endsInDigit;
    Fst endsFree;
    Fst opensNoNumberEndsInDigit;
    Fst opensNoNumberEndsFree;
    Fst opensNoDigitEndsInDigit;
    Fst opensNoDigitEndsFree;
    Fst markAlone;
    Fst noNumberStart;  // acceptors of the texts that open with no number,
    Fst noDigitStart;   // and with no digit
};

NumberEdges numberEdges(const Fst& classes) {
    std::vector<unsigned char> all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
    constexpr std::string_view kJoiners = ":.,/-";
    std::vector<unsigned char> notDigit;
    std::vector<unsigned char> notOpening;
    for (const unsigned char b : all) {
        const bool digitByte = kDigits.find(static_cast<char>(b)) != std::string_view::npos;
        if (!digitByte) notDigit.push_back(b);
        if (!digitByte && kJoiners.find(static_cast<char>(b)) == std::string_view::npos) notOpening.push_back(b);
    }
    // Unambiguous acceptors: one path for each text they take.
    Fst anyText = star(byteClass(all, true));
    Fst digit = byteClass(bytesOf(kDigits), true);
    Fst otherByte = byteClass(notDigit, true);
    Fst digitEnd = concat({&anyText, &digit});
    Fst otherEnd = concat({&anyText, &otherByte});
    Fst freeEnd = optional(otherEnd);
    Fst joiner = byteClass(bytesOf(kJoiners), true);
    Fst opener = byteClass(notOpening, true);
    Fst plainStart = concat({&opener, &anyText});
    Fst noDigitStart = concat({&otherByte, &anyText});
    Fst joinerThenNoDigit = concat({&joiner, &noDigitStart});
    Fst noNumberStart = unite({&plainStart, &joinerThenNoDigit});
    Fst opensNoNumber = restrictInput(noNumberStart, classes);
    Fst opensNoDigit = restrictInput(noDigitStart, classes);
    return {restrictInput(digitEnd, classes),        restrictInput(freeEnd, classes),
            restrictInput(digitEnd, opensNoNumber),  restrictInput(freeEnd, opensNoNumber),
            restrictInput(digitEnd, opensNoDigit),   restrictInput(freeEnd, opensNoDigit),
            restrictInput(joiner, classes),          noNumberStart,
            noDigitStart};
}

}  // namespace

Fst buildEastAsianClassifier(const LanguageRules& rules) {
    const EastAsian ea(rules);
    std::vector<Fst> tokens{ea.whitelist(), ea.money(),     ea.measure(), ea.date(),     ea.ratio(),    ea.time(),
                            ea.electronic(), eaClassToken("date", yearRangeReading(rules), kEaYearRangeCost), ea.telephone(), ea.ordinal(), ea.decimal(), ea.cardinal(), ea.dateYearLast()};
    // Chinese reads a mobile number alone and a number after a word that announces it.
    if (rules.hasTable("phone_word")) {
        tokens.push_back(ea.mobile());
        tokens.push_back(ea.telephoneAfterWord());
    }
    tokens.push_back(eaNameToken(byteClass(bytesOf(kEaMarks), true, kEaMarkCost), eaTrailingSpace()));
    Fst classes = uniteAll(tokens);
    // A reading never ends inside a number: after a class whose text ends in a
    // digit, the next class starts with neither a digit nor a mark that joins
    // digits, as the rule path never ends a span there ("5:17元" is no ratio
    // "5:1" before "7元", "44.2円" no "44" and "." before "2円").
    const NumberEdges edges = numberEdges(classes);
    // Words: a run of printable ASCII (letters with any digits or marks glued to
    // them), or a run of other characters (CJK text). A word is never followed
    // directly by another of its kind (one longer word always costs less), so
    // composition does not start a new word at every byte of a run.
    std::vector<unsigned char> latinBytes;
    for (int b = 0x21; b < 0x7F; ++b) latinBytes.push_back(static_cast<unsigned char>(b));
    std::vector<unsigned char> otherBytes;
    for (int b = 0x80; b < 0x100; ++b) otherBytes.push_back(static_cast<unsigned char>(b));
    const EaWord latin = eaWord(latinBytes);
    const EaWord other = eaWord(otherBytes);
    // Runs of bare words of alternating kinds, by the kind they end with.
    Fst latinThenOther = concat({&latin.bare, &other.bare});
    Fst otherThenLatin = concat({&other.bare, &latin.bare});
    Fst pairsLO = star(otherThenLatin);  // (other latin)*
    Fst pairsOL = star(latinThenOther);  // (latin other)*
    Fst leadLatin = optional(latin.bare);
    Fst leadOther = optional(other.bare);
    Fst endsOther = concat({&leadLatin, &pairsLO, &other.bare});
    Fst endsLatin = concat({&leadOther, &pairsOL, &latin.bare});
    Fst anyRun = unite({&endsOther, &endsLatin});
    Fst maybeRun = optional(anyRun);
    Fst maybeEndsLatin = optional(endsLatin);
    Fst maybeEndsOther = optional(endsOther);
    // A class never follows a Latin word directly: a digit inside "v12" or "A4"
    // then starts no number, and a number glued to Latin letters stays in the word.
    // Steps that end free of a number (any may come next) and steps that end in
    // a digit, after which come only steps that open no number, or a joining
    // mark alone and then a step that opens with no digit.
    Fst beforeOther = concat({&maybeEndsLatin, &other.spaced});
    Fst beforeLatin = concat({&maybeEndsOther, &latin.spaced});
    Fst words = unite({&beforeOther, &beforeLatin});
    Fst afterOther = concat({&endsOther, &edges.endsFree});
    Fst afterOtherDigit = concat({&endsOther, &edges.endsInDigit});
    Fst free = uniteAll({edges.endsFree, afterOther, words});
    Fst digitLast = unite({&edges.endsInDigit, &afterOtherDigit});
    Fst wordsNoNumber = restrictInput(edges.noNumberStart, words);
    Fst wordsNoDigit = restrictInput(edges.noDigitStart, words);
    Fst afterMarkFree = uniteAll({edges.opensNoDigitEndsFree, afterOther, wordsNoDigit});
    Fst afterMarkDigit = unite({&edges.opensNoDigitEndsInDigit, &afterOtherDigit});
    Fst markThenFree = concat({&edges.markAlone, &afterMarkFree});
    Fst markThenDigit = concat({&edges.markAlone, &afterMarkDigit});
    Fst freeAfterDigit = uniteAll({edges.opensNoNumberEndsFree, afterOther, wordsNoNumber, markThenFree});
    Fst digitAfterDigit = uniteAll({edges.opensNoNumberEndsInDigit, afterOtherDigit, markThenDigit});
    Fst digitRun = star(digitAfterDigit);
    Fst digitThenFree = concat({&digitLast, &digitRun, &freeAfterDigit});
    Fst cycle = unite({&free, &digitThenFree});
    Fst cycles = star(cycle);
    // Then words to the end, which after a digit (and a mark) open no number either.
    Fst runNoNumber = restrictInput(edges.noNumberStart, anyRun);
    Fst runNoDigit = restrictInput(edges.noDigitStart, anyRun);
    Fst maybeRunNoDigit = optional(runNoDigit);
    Fst markThenRun = concat({&edges.markAlone, &maybeRunNoDigit});
    Fst afterLastDigit = uniteAll({runNoNumber, markThenRun});
    Fst maybeAfterLastDigit = optional(afterLastDigit);
    Fst digitsThenRun = concat({&digitLast, &digitRun, &maybeAfterLastDigit});
    Fst ending = unite({&maybeRun, &digitsThenRun});
    Fst token = concat({&cycles, &ending});
    Fst edge = star(byteClass(bytesOf(kWhitespace), false));
    Fst classifier = concat({&edge, &token});
    // The optional word runs above each hold their own copy of the word machine,
    // and a run of text without spaces would walk every copy at every byte:
    // merged, composition follows one word reading per byte.
    classifier = compact(classifier);
    finish(classifier);
    return classifier;
}

}  // namespace textnorm::grammargen
