// English classes of the classifier, put together from the tables the rule-based
// normalizer writes (tables/), so both paths speak a class the same way.
// Costs follow the rule path's priorities: a higher priority is a lower cost,
// and every class costs less than the plain words it could otherwise be.

#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "SpelledClasses.h"

namespace textnorm::grammargen {
namespace {

constexpr float kEnWhitelistCost = 0.50f;
constexpr float kEnRomanCost = 0.51f;
// A keyword is also a capitalised name ("Chapter XIV"): the keyword reading wins.
constexpr float kEnRegnalCost = 0.515f;
constexpr float kEnMoneyCost = 0.52f;
// Below the measure: "1990s" and "80s" are decades, not seconds.
constexpr float kEnDecadeCost = 0.545f;
// Below the decade: "30s" after a word about time are seconds ("wait 30s").
constexpr float kEnSecondsAfterTimeWordCost = 0.54f;
// After "for" or "in" a word decides: a decade before a word ("known for 80s
// hits"), below the seconds with the word read apart; seconds before a word
// such as "then", below that again.
constexpr float kEnDecadeBeforeWordCost = 0.50f;
constexpr float kEnSecondsBeforeFollowerCost = 0.49f;
// After "the", "early", "her"... two digits and "s" are a decade or an age
// ("the 30s between the wars", "in her 30s"), below seconds before a word.
constexpr float kEnDecadeAfterMarkerCost = 0.47f;
// Below two measures: "2h 30m" is one span of time, not hours and metres.
constexpr float kEnDurationCost = 0.548f;
constexpr float kEnMeasureCost = 0.55f;
constexpr float kEnDateCost = 0.56f;
constexpr float kEnTimeCost = 0.57f;
// "3:1", one digit on the right: a ratio or score, below a clock time.
constexpr float kEnRatioCost = 0.565f;
constexpr float kEnElectronicCost = 0.58f;
constexpr float kEnFractionCost = 0.59f;
// Between the fraction and the telephone number, as the rule path's range.
constexpr float kEnRangeCost = 0.605f;
constexpr float kEnTelephoneCost = 0.61f;
// A version with a build's long part, below the telephone number of its digits.
constexpr float kEnVersionCost = 0.607f;
// After "phone", "call"...: digit groups are a telephone number, below the
// thousands a cardinal reads.
constexpr float kEnTelephoneAfterWordCost = 0.60f;
constexpr float kEnOrdinalCost = 0.62f;
constexpr float kEnDecimalCost = 0.63f;
constexpr float kEnCardinalCost = 0.65f;
// Below the cardinal, as the rule path's serial: "7B", "4K", "5G", "A4".
constexpr float kEnSerialCost = 0.66f;
// A plain word, as the classifier prices one.
constexpr float kEnWordCost = 1.0f;
// Above a punctuation mark (0.15 in the classifier).
constexpr float kEnBareStopCost = 0.2f;

// Inside an address a listed word ("com", "uk", "html") beats the same letters
// said as a plain run, and a file extension at the end of a path beats both;
// small enough that a long address still costs less than one word.
constexpr float kRunCost = 0.001f;
constexpr float kListedWordCost = 0.0005f;
constexpr float kMixedLastLabelCost = 0.002f;
// "www.example.com" is also a bare domain: the explicit reading wins.
constexpr float kBareDomainCost = 0.002f;

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Columns of electronic_word.tsv.
enum class Place { kExplicitInside = 1, kExplicitLast = 2, kBareInside = 3, kBareLast = 4 };

char lowerOf(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }
char upperOf(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// Reads `word` in any case and writes nothing (or copies what it reads).
Fst caseless(const std::string& word, bool copy = false) {
    Fst out = insert({});
    for (char c : word) {
        Fst letter = byteClass(bytesOf(std::string{lowerOf(c), upperOf(c)}), copy);
        out = concat({&out, &letter});
    }
    return out;
}

// A run of letters in either case, written in lower (or upper) case.
Fst letterRun(bool upper, float cost) {
    Pairs rows;
    for (char c : kLetters) rows.emplace_back(std::string(1, c), std::string(1, upper ? upperOf(c) : lowerOf(c)));
    Fst first = stringMap(rows, cost);
    Fst more = star(stringMap(rows));
    return concat({&first, &more});
}

// One letter in either case, written in small letters on the arc that reads it.
Fst lowerCased() {
    Fst fst;
    const auto start = fst.AddState();
    const auto end = fst.AddState();
    fst.SetStart(start);
    fst.SetFinal(end, ::fst::StdArc::Weight::One());
    for (const char c : kLetters) {
        fst.AddArc(start, ::fst::StdArc(static_cast<unsigned char>(c), static_cast<unsigned char>(lowerOf(c)),
                                        ::fst::StdArc::Weight::One(), end));
    }
    return fst;
}

// Any byte of `chars`, copied.
Fst anyOf(std::string_view chars) { return byteClass(bytesOf(chars), true); }

// Groups of three after the leading group: thousand to quadrillion.
constexpr int kMaxGroups = 5;

bool oneDigit(const std::string& in) { return in.size() == 1; }
bool notZero(const std::string& in) { return in != "0"; }

// Number words from digit groups: a leading group, then `groups` groups of three
// separated by `separator`, each inner group followed by its scale word and
// dropped with it when "000"; `last` reads the final group.
struct NumberWords {
    Fst lead;                 // "1".."999" -> words
    std::vector<Fst> scaled;  // [k]: group k from the end (k >= 1) with its scale word, or "000" dropped
    std::vector<std::string> scales;
    Fst last;                 // final group of three -> " words", or "000" dropped

    Fst withGroups(int groups, std::string_view separator) const {
        Fst sep = separator.empty() ? insert({}) : remove(separator);
        Fst number = concat({&lead});
        Fst scale = insert(" " + scales[static_cast<std::size_t>(groups)]);
        number = concat({&number, &scale});
        for (int k = groups - 1; k >= 1; --k) number = concat({&number, &sep, &scaled[static_cast<std::size_t>(k)]});
        return concat({&number, &sep, &last});
    }

    // One to kMaxGroups groups after the lead.
    Fst grouped(std::string_view separator, int minGroups = 1) const {
        std::vector<Fst> parts;
        for (int g = minGroups; g <= kMaxGroups; ++g) parts.push_back(withGroups(g, separator));
        return uniteAll(parts);
    }
};

NumberWords numberWords(const LanguageRules& rules, const Pairs& lastRows) {
    NumberWords words;
    words.lead = stringMap(rules.map("card_lead"));
    const Pairs scaleRows = rules.map("scale");
    words.scales.push_back({});
    for (int k = 1; k <= kMaxGroups; ++k) words.scales.push_back(lookupValue(scaleRows, std::to_string(k)));
    const Fst mid = stringMap(rules.map("card_mid"));
    words.scaled.push_back({});
    for (int k = 1; k <= kMaxGroups; ++k) {
        Fst space = insert(" ");
        Fst scale = insert(" " + words.scales[static_cast<std::size_t>(k)]);
        Fst group = concat({&space, &mid, &scale});
        Fst zeros = remove("000");
        words.scaled.push_back(unite({&group, &zeros}));
    }
    words.last = mapOrDrop(lastRows, " ");
    return words;
}

struct English {
    const LanguageRules& rules;
    Pairs lastAnd;     // "0".."999" with "and"
    NumberWords withAnd;
    NumberWords plain;     // number words without "and"
    NumberWords amount;    // money amounts
    Fst digit;
    std::string minus;

    explicit English(const LanguageRules& r)
        : rules(r),
          lastAnd(r.map("card_last")),
          withAnd(numberWords(r, r.map("card_last3"))),
          plain(numberWords(r, r.map("card_mid"))),
          amount(numberWords(r, r.map("amount_last3"))),
          digit(stringMap(r.map("digit"))),
          minus(lookupValue(r.map("number_words"), "-")) {
        // card_mid has no "000" row: an inner group of zeros is dropped.
        Fst zeros = remove("000");
        plain.last = unite({&plain.last, &zeros});
    }

    Fst minusSign() const { return rewrite("-", minus + " "); }

    // Digits said one by one, joined by spaces; at least `min` of them.
    Fst spelled(int min) const {
        Fst space = insert(" ");
        Fst next = concat({&space, &digit});
        Fst more = star(next);
        Fst first = digit;
        Fst needed = repeat(next, min - 1, min - 1);
        return concat({&first, &needed, &more});
    }

    // The rule path's cardinal: "and" in the last group; grouped with commas to any
    // size, plain up to four digits, longer runs and leading zeros digit by digit.
    Fst cardinalWords() const {
        Fst small = stringMap(lastAnd);
        NumberWords four = withAnd;
        four.lead = stringMap(filterRows(rules.map("card_lead"), oneDigit));
        Fst plainFour = four.withGroups(1, "");
        Fst commas = withAnd.grouped(",");
        Fst spaces = withAnd.grouped(" ");
        Fst positive = uniteAll({small, plainFour, commas, spaces});
        Fst longRun = spelled(5);
        Fst zero = rewrite("0", lookupValue(rules.map("digit"), "0"));
        Fst space = insert(" ");
        Fst zeroDigit = concat({&space, &digit});
        Fst zeroDigits = plus(zeroDigit);
        Fst leadingZero = concat({&zero, &zeroDigits});
        Fst sign = minusSign();
        Fst anyPlain = withAnd.grouped("");
        Fst negativeBody = uniteAll({small, anyPlain, commas, spaces});
        Fst negative = concat({&sign, &negativeBody});
        return compact(uniteAll({positive, longRun, leadingZero, negative}));
    }

    // "30000x63", "1920x1080": two numbers around a small "x", each read as
    // the cardinal reads it alone. In the cardinal's own machine, so a number
    // without an "x" walks the same arcs as before; plain digits after the
    // "x" keep the copy of the number machine small.
    Fst cardinal() const {
        Fst number = cardinalWords();
        Fst times = rewrite("x", " x ");
        Fst digits = plus(byteClass(bytesOf(kDigits), true));
        Fst right = restrictInput(digits, number);
        Fst product = concat({&number, &times, &right});
        return classToken("cardinal", unite({&number, &product}), kEnCardinalCost);
    }

    // Whole number without "and", any number of digits (the decimal's integer part).
    Fst plainNumber() const {
        Fst small = stringMap(filterRows(rules.map("card_lead"), notZero));
        Fst zero = rewrite("0", lookupValue(rules.map("digit"), "0"));
        Fst big = plain.grouped("");
        return compact(uniteAll({small, zero, big}));
    }

    Fst pointDigits() const {
        Fst point = rewrite(".", " " + lookupValue(rules.map("number_words"), ".") + " ");
        Fst digits = spelled(1);
        return concat({&point, &digits});
    }

    Fst decimal() const {
        Fst whole = plainNumber();
        Fst fraction = pointDigits();
        Fst positive = concat({&whole, &fraction});
        Fst sign = minusSign();
        Fst negative = concat({&sign, &positive});
        Fst all = unite({&positive, &negative});
        // "3.5.17", "v2.10.3": a version, as the rule path's decimal reads one.
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst leadByte = byteClass(bytesOf("123456789"), true);
        Fst moreDigits = repeat(digitByte, 0, 2);
        Fst counted = concat({&leadByte, &moreDigits});
        Fst zeroByte = byteClass(bytesOf("0"), true);
        Fst partShape = unite({&counted, &zeroByte});
        Fst part = restrictInput(partShape, plainNumber());
        Fst point = rewrite(".", " " + lookupValue(rules.map("number_words"), ".") + " ");
        Fst next = concat({&point, &part});
        Fst two = concat({&part, &next});
        Fst three = concat({&part, &next, &next});
        Fst lowerV = rewrite("v", "version ");
        Fst upperV = rewrite("V", "version ");
        Fst v = unite({&lowerV, &upperV});
        Fst twoOrThree = unite({&two, &three});
        Fst named = concat({&v, &twoOrThree});
        Fst versions = compact(unite({&three, &named}));
        // "10.0.19045", "v6.1.7601", "10.0.22631.4602": a build's part of four or
        // five digits after a first part of one or two, in three or four parts.
        Fst upToOneMore = repeat(digitByte, 0, 1);
        Fst shortLead = concat({&leadByte, &upToOneMore});
        Fst firstShape = unite({&shortLead, &zeroByte});
        Fst first = restrictInput(firstShape, plainNumber());
        Fst threeOrFourMore = repeat(digitByte, 3, 4);
        Fst longShape = concat({&leadByte, &threeOrFourMore});
        Fst longPart = restrictInput(longShape, plainNumber());
        Fst nextLong = concat({&point, &longPart});
        Fst anyPart = unite({&part, &longPart});
        Fst nextAny = concat({&point, &anyPart});
        // The first long part after the first, then parts of any length.
        Fst tailThree = concat({&nextLong, &nextAny});
        Fst tailThreeLate = concat({&next, &nextLong});
        Fst tailFour = concat({&nextLong, &nextAny, &nextAny});
        Fst tailFourMid = concat({&next, &nextLong, &nextAny});
        Fst tailFourLate = concat({&next, &next, &nextLong});
        Fst tails = uniteAll({tailThree, tailThreeLate, tailFour, tailFourMid, tailFourLate});
        Fst maybeV = optional(v);
        Fst builds = compact(concat({&maybeV, &first, &tails}));
        return uniteAll({classToken("decimal", all, kEnDecimalCost), classToken("decimal", versions, kEnDecimalCost),
                         classToken("decimal", builds, kEnVersionCost)});
    }

    // Cardinal words with "and" of a plain or comma-grouped number.
    Fst andNumber() const {
        Fst small = stringMap(filterRows(lastAnd, notZero));
        Fst plainGroups = withAnd.grouped("");
        Fst commas = withAnd.grouped(",");
        return compact(uniteAll({small, plainGroups, commas}));
    }

    Fst measure(float cost = kEnMeasureCost) const {
        std::vector<Fst> parts;
        // Leading zeros dropped and zero said, as the rule path reads "05t",
        // "0t" and "0.5t".
        Fst leadingZeros = star(remove("0"));
        Fst above = andNumber();
        Fst zero = rewrite("0", lookupValue(rules.map("digit"), "0"));
        Fst whole = unite({&above, &zero});
        Fst number = concat({&leadingZeros, &whole});
        Fst fraction = pointDigits();
        Fst decimalNumber = concat({&number, &fraction});
        Fst oneWord = rewrite("1", "one");
        Fst one = concat({&leadingZeros, &oneWord});
        Fst numbers = compact(unite({&number, &decimalNumber}));
        // "C" and "F" are degrees only after a space ("20 C"): glued, "Room 5C"
        // and "grade 9F" are no temperatures. Other units may be glued ("5m").
        // "in" is inches only glued ("12in"): after a space it is the word, "2-1
        // in extra time".
        Rows units;
        Rows spacedOnly;
        Rows gluedOnly;
        for (const auto& row : rules.table("unit", 3)) {
            (row[0] == "C" || row[0] == "F" ? spacedOnly : isWordSymbol(row[0]) ? gluedOnly : units).push_back(row);
        }
        Fst gap = optionalSpaceGap();
        Fst glue = insert(" ");
        Fst singularUnit = stringMap(pairsOf(units, 1));
        // A little dearer than the singular, which "1" takes.
        Fst pluralUnit = stringMap(pairsOf(units, 2), 0.01f);
        Fst singularGlued = stringMap(pairsOf(gluedOnly, 1));
        Fst pluralGlued = stringMap(pairsOf(gluedOnly, 2), 0.01f);
        // One copy of the number before either kind of unit.
        Fst singularSpaced = concat({&gap, &singularUnit});
        Fst singularJoined = concat({&glue, &singularGlued});
        Fst singularAfter = unite({&singularSpaced, &singularJoined});
        Fst pluralSpaced = concat({&gap, &pluralUnit});
        Fst pluralJoined = concat({&glue, &pluralGlued});
        Fst pluralAfter = unite({&pluralSpaced, &pluralJoined});
        parts.push_back(concat({&one, &singularAfter}));
        parts.push_back(concat({&numbers, &pluralAfter}));
        Fst space = spaceGap();
        Fst singularDegrees = stringMap(pairsOf(spacedOnly, 1));
        Fst pluralDegrees = stringMap(pairsOf(spacedOnly, 2), 0.01f);
        parts.push_back(concat({&one, &space, &singularDegrees}));
        parts.push_back(concat({&numbers, &space, &pluralDegrees}));
        // "-5 °C", "−12°C": below zero, with a hyphen or the minus sign.
        Fst hyphenMinus = minusSign();
        Fst minusCharacter = rewrite("\u2212", minus + " ");
        Fst sign = unite({&hyphenMinus, &minusCharacter});
        Fst signedNumbers = concat({&sign, &numbers});
        parts.push_back(concat({&signedNumbers, &pluralAfter}));
        parts.push_back(concat({&signedNumbers, &space, &pluralDegrees}));
        return classToken("measure", uniteAll(parts), cost);
    }

    // "2h 30m", "1h30m15s", "5m 30s": hours, minutes and seconds each with its
    // unit; minutes only beside hours or seconds ("30m" alone is metres).
    Fst duration() const {
        const Rows units = rules.table("duration_unit", 4);
        auto part = [&](const std::string& which) {
            Pairs singular;
            Pairs plural;
            for (const auto& row : units) {
                if (row[1] != which) continue;
                singular.emplace_back(row[0], row[2]);
                plural.emplace_back(row[0], row[3]);
            }
            Fst gap = optionalSpaceGap();
            Fst one = rewrite("1", "one");
            Fst oneUnit = stringMap(singular);
            Fst number = shortNumber();
            Fst manyUnits = stringMap(plural, 0.01f);
            Fst single = concat({&one, &gap, &oneUnit});
            Fst many = concat({&number, &gap, &manyUnits});
            return unite({&single, &many});
        };
        Fst hours = part("h");
        Fst minutes = part("m");
        Fst seconds = part("s");
        Fst gap = optionalSpaceGap();
        Fst secondsAfter = concat({&gap, &seconds});
        Fst maybeSeconds = optional(secondsAfter);
        Fst withHours = concat({&hours, &gap, &minutes, &maybeSeconds});
        Fst withSeconds = concat({&minutes, &secondsAfter});
        return classToken("measure", compact(unite({&withHours, &withSeconds})), kEnDurationCost);
    }

    // One to four digits, a leading zero too ("05"), with "and": the numbers of a
    // span of time, as the rule path reads them.
    Fst shortNumber() const {
        Fst small = stringMap(lastAnd);
        NumberWords four = withAnd;
        four.lead = stringMap(filterRows(rules.map("card_lead"), oneDigit));
        Fst plainFour = four.withGroups(1, "");
        Fst zero = remove("0");
        Fst padded = concat({&zero, &small});
        return compact(uniteAll({small, plainFour, padded}));
    }

    // "$3.2M", "$5 billion": the sign, then an amount and its scale letter or
    // word; the verbalizer says the units after the amount, as for any amount,
    // so one amount machine serves every currency.
    Fst scaledMoney() const {
        Pairs scales;
        const Pairs scaleRows = rules.map("scale");
        for (const auto& [letter, k] : std::initializer_list<std::pair<char, int>>{{'K', 1}, {'M', 2}, {'B', 3}, {'T', 4}}) {
            const std::string word = " " + lookupValue(scaleRows, std::to_string(k));
            scales.emplace_back(std::string(1, letter), word);
            scales.emplace_back(std::string(1, static_cast<char>(letter - 'A' + 'a')), word);
            scales.emplace_back(" " + word.substr(1), word);
        }
        Fst whole = plainNumber();
        Fst fraction = pointDigits();
        Fst withFraction = concat({&whole, &fraction});
        Fst amountNumber = unite({&whole, &withFraction});
        Fst scale = stringMap(scales);
        Fst scaled = compact(concat({&amountNumber, &scale}));
        std::vector<Fst> signs;
        for (const auto& row : rules.table("currency", 5)) signs.push_back(field("currency", rewrite(row[0], row[0])));
        Fst anySign = uniteAll(signs);
        Fst space = insert(" ");
        Fst amountField = field("integer_part", scaled);
        Fst open = insert("tokens { money { ", kEnMoneyCost);
        Fst close = insert(" } } ");
        Fst body = concat({&anySign, &space, &amountField});
        Fst opened = openAfterFirstByte(open, body);
        return concat({&opened, &close});
    }

    // Fields in reading order: the sign first, then the amount. The verbalizer
    // speaks the amount first and picks the unit's number from it, so the amount
    // machine is shared by every currency.
    Fst money(float cost = kEnMoneyCost) const {
        std::vector<Fst> signs;
        for (const auto& row : rules.table("currency", 5)) {
            Fst sign = rewrite(row[0], row[0]);
            signs.push_back(field("currency", sign));
        }
        Fst anySign = uniteAll(signs);
        const Pairs amountRows = rules.map("amount_last");
        Fst small = stringMap(amountRows);
        Fst bigPlain = amount.grouped("");
        Fst bigCommas = amount.grouped(",");
        Fst whole = field("integer_part", compact(uniteAll({small, bigPlain, bigCommas})));
        // Cents: two digits, or one digit meaning tens; zero cents are not said.
        Pairs centRows;
        for (int c = 1; c < 100; ++c) {
            const std::string words = lookupValue(amountRows, std::to_string(c));
            centRows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), words);
            if (c % 10 == 0) centRows.emplace_back(std::to_string(c / 10), words);
        }
        Fst point = remove(".");
        Fst space = insert(" ");
        Fst cents = field("fractional_part", stringMap(centRows));
        Fst centsTail = concat({&point, &space, &cents});
        // A full stop with no cents after it ("$5.") is dearer than a full stop
        // read as a mark, so a sentence's last full stop stays ("costs $500.").
        Fst bareStop = remove(".");
        Fst stopCost = insert({}, kEnBareStopCost);
        Fst costlyStop = concat({&bareStop, &stopCost});
        Fst noCents = uniteAll({costlyStop, remove(".0"), remove(".00")});
        Fst tail = optional(unite({&centsTail, &noCents}));
        Fst wholeAndCents = concat({&space, &whole, &tail});
        Fst zeroWhole = remove("0");
        Fst noWhole = optional(zeroWhole);
        Fst centsOnly = concat({&noWhole, &centsTail});
        Fst amounts = unite({&wholeAndCents, &centsOnly});
        Fst all = concat({&anySign, &amounts});
        Fst open = insert("tokens { money { ", cost);
        Fst close = insert(" } } ");
        // The opening and the sign's field are written after the sign's first
        // byte: written ahead, they were followed at every word of every text.
        Fst opened = openAfterFirstByte(open, all);
        // "$15/hr", "$3/kg": what the amount is per, as a word after it.
        Fst per = nameToken(stringMap(rules.map("money_period")));
        Fst perAfter = optional(per);
        return concat({&opened, &close, &perAfter});
    }

    // "7B", "12b", "A4", "M30", "x86", "B2B", "4x4", "F-16": runs of letters and
    // digits glued in turns, as the rule path's serial says them: a run of two digits
    // at most or a round number (any length a number takes) as a number, other
    // runs digit by digit, the letters as written. Capitals before one 0, 1 or
    // 2 ("A1", "CO2") stay as written, as there.
    struct SerialParts {
        Fst numberFirst;   // "7B", "4x4": a class of its own
        Fst lettersFirst;  // "A4", "x86": the plain word's reading, sharing its letters
    };

    SerialParts serialParts() const {
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst leadByte = byteClass(bytesOf("123456789"), true);
        Fst zeroByte = byteClass(bytesOf("0"), true);
        Fst secondDigit = repeat(digitByte, 0, 1);
        Fst shortRun = concat({&leadByte, &secondDigit});
        Fst zeros = plus(zeroByte);
        Fst round = concat({&leadByte, &zeros});
        Fst asNumber = unite({&shortRun, &round});
        Fst said = restrictInput(asNumber, plainNumber());
        Fst spelledRun = restrictInputExcept(asNumber, spelled(1));
        Fst number = unite({&said, &spelledRun});
        Fst space = insert(" ");
        Fst letters = plus(anyOf(kLetters));
        // One letters-then-number step, and the number-then-letters one.
        Fst letterStep = concat({&space, &letters, &space, &number});
        Fst numberStep = concat({&space, &number, &space, &letters});
        Fst moreLetterSteps = star(letterStep);
        Fst moreNumberSteps = star(numberStep);
        Fst lastNumber = concat({&space, &number});
        Fst lastLetters = concat({&space, &letters});
        Fst maybeLastNumber = optional(lastNumber);
        Fst maybeLastLetters = optional(lastLetters);
        Fst lettersFirst = concat({&letters, &space, &number, &moreLetterSteps, &maybeLastLetters});
        Fst numberFirst = concat({&number, &space, &letters, &moreNumberSteps, &maybeLastNumber});
        Fst capitals = plus(anyOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        Fst lowDigit = anyOf("012");
        Fst capitalsAndLowDigit = concat({&capitals, &lowDigit});
        Fst lettersFirstRead = restrictInputExcept(capitalsAndLowDigit, lettersFirst);
        // "F-16", "Q3-Q4", "A4/A5", "COVID-19", "2-in-1": pieces joined by "-" or "/",
        // each read alone, digits alone up to four as a number ("sixteen").
        Fst fourDigits = repeat(digitByte, 0, 3);
        Fst upToFour = concat({&leadByte, &fourDigits});
        Fst digitsSaid = restrictInput(upToFour, plainNumber());
        Fst digitsSpelled = restrictInputExcept(upToFour, spelled(1));
        Fst mixed = unite({&lettersFirst, &numberFirst});
        Fst piece = uniteAll({letters, digitsSaid, digitsSpelled, mixed});
        Fst joiner = anyOf("-/");
        Fst nextPiece = concat({&joiner, &piece});
        Fst morePieces = plus(nextPiece);
        // Any piece may open: "2-in-1", "5-star", "3-D", "B-8-7".
        // Digits first hold a letter somewhere: digits alone ("12-34-56") are
        // other classes' or stay as written.
        Fst lettersOpen = unite({&letters, &lettersFirst});
        Fst digitsOpen = uniteAll({digitsSaid, digitsSpelled, numberFirst});
        Fst lettersOpened = concat({&lettersOpen, &morePieces});
        Fst digitsOpened = concat({&digitsOpen, &morePieces});
        Fst anyLetter = anyOf(kLetters);
        Fst notLetters = star(byteClass(bytesExcept(kLetters), true));
        Fst anyBytes = star(byteClass(bytesExcept({}), true));
        Fst holdsLetter = concat({&notLetters, &anyLetter, &anyBytes});
        Fst digitsOpenedRead = restrictInput(holdsLetter, digitsOpened);
        Fst joined = unite({&lettersOpened, &digitsOpenedRead});
        std::vector<unsigned char> notDigit;
        for (int b = 1; b < 256; ++b) {
            if (b < '0' || b > '9') notDigit.push_back(static_cast<unsigned char>(b));
        }
        Fst beforeDigit = star(byteClass(notDigit, true));
        Fst anyByte = star(byteClass(bytesExcept({}), true));
        Fst holdsDigit = concat({&beforeDigit, &digitByte, &anyByte});
        Fst joinedRead = restrictInput(holdsDigit, joined);
        // "5/h", "63/D": digits per a unit, or per one letter, as the rule
        // path's measure and serial read them, at a measure's cost.
        Fst allDigits = plus(digitByte);
        Fst andDigits = restrictInput(allDigits, andNumber());
        Fst plainDigits = restrictInput(allDigits, plainNumber());
        Fst perUnit = stringMap(pairsOf(rules.table("unit", 3), 1));
        Fst perMark = rewrite("/", " per ");
        Fst unitRate = concat({&andDigits, &perMark, &perUnit});
        Pairs capitalRows;
        for (const char c : kLetters) capitalRows.emplace_back(std::string(1, c), std::string(1, upperOf(c)));
        Fst capitalOf = stringMap(capitalRows, kRunCost);
        Fst letterRate = concat({&plainDigits, &perMark, &capitalOf});
        Fst rateCost = insert({}, kEnMeasureCost);
        Fst rates = unite({&unitRate, &letterRate});
        Fst rateRead = concat({&rates, &rateCost});
        Fst read = unite({&lettersFirstRead, &joinedRead});
        // The cost at the end, where the plain word keeps its own too.
        Fst cost = insert({}, kEnSerialCost);
        Fst serialRead = concat({&read, &cost});
        return {classToken("cardinal", compact(numberFirst), kEnSerialCost), unite({&serialRead, &rateRead})};
    }

    // Words joined by "/" alone, as the rule path's electronic class reads
    // them: a unit per a unit ("km/h" -> "kilometers per hour"), other
    // letters in small letters with "slash" between ("yes/no"); "and/or"
    // stays as written. Degrees and "in" are words here ("C/F", "in/out").
    Fst slashedWords() const {
        Rows units;
        for (const auto& row : rules.table("unit", 3)) {
            if (row[0] != "C" && row[0] != "F" && !isWordSymbol(row[0])) units.push_back(row);
        }
        // The first unit's words are written once its "/" is read: a word
        // that only opens like a unit ("m" of "more") writes nothing.
        Pairs pluralPer;
        for (const auto& row : units) pluralPer.emplace_back(row[0] + "/", row[2] + " per ");
        Fst plural = stringMap(pluralPer);
        Fst singular = stringMap(pairsOf(units, 1));
        Fst unitCost = insert({}, kEnElectronicCost);
        Fst perUnit = concat({&plural, &singular, &unitCost});
        // Each letter written as it is read, so a small letter walks the same
        // arcs as the plain word's copy of it: only a capital or a "/" sets
        // this reading apart from the word's.
        Fst lowered = plus(lowerCased());
        Fst slash = rewrite("/", " slash ");
        Fst next = concat({&slash, &lowered});
        Fst more = plus(next);
        Fst pieces = concat({&lowered, &more});
        Fst andWord = caseless("and");
        Fst slashMark = remove("/");
        Fst orWord = caseless("or");
        Fst kept = concat({&andWord, &slashMark, &orWord});
        Fst said = restrictInputExcept(kept, pieces);
        // A little dearer than a unit per a unit, which reads the same letters.
        Fst pieceCost = insert({}, kEnElectronicCost + kRunCost);
        Fst slashed = concat({&said, &pieceCost});
        return compact(unite({&perUnit, &slashed}));
    }

    // "1-800-FLOWERS", as the rule path's telephone reads it: three parts or
    // more joined by "-", each digits or capitals, four digits and three
    // letters at least; a comma after a number, a space after letters.
    Fst letteredNumber() const {
        Fst oneDigit = anyOf(kDigits);
        Fst capital = anyOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        Fst digits = plus(oneDigit);
        Fst number = restrictInput(digits, plainNumber());
        Fst capitals = plus(capital);
        Fst afterNumber = rewrite("-", ", ");
        Fst afterLetters = rewrite("-", " ");
        Fst numberStep = concat({&number, &afterNumber});
        Fst lettersStep = concat({&capitals, &afterLetters});
        Fst step = unite({&numberStep, &lettersStep});
        Fst moreSteps = plus(step);
        Fst last = unite({&number, &capitals});
        Fst shape = concat({&step, &moreSteps, &last});
        const auto atLeast = [](const Fst& byte, std::string_view others, int n) {
            Fst other = star(byteClass(bytesExcept(std::string(others)), true));
            Fst one = concat({&other, &byte});
            Fst some = repeat(one, n, n);
            Fst rest = star(byteClass(bytesExcept({}), true));
            return concat({&some, &rest});
        };
        Fst fourDigits = atLeast(oneDigit, kDigits, 4);
        Fst threeLetters = atLeast(capital, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3);
        Fst read = restrictInput(fourDigits, restrictInput(threeLetters, shape));
        Fst cost = insert({}, kEnTelephoneCost);
        return compact(concat({&read, &cost}));
    }

    Fst ordinal() const { return classToken("ordinal", stringMap(rules.map("ordinal")), kEnOrdinalCost); }

    Fst fraction() const {
        const Rows fractions = rules.table("fraction", 3);
        Fst whole = andNumber();
        Fst gap = spaceGap();
        Fst after = stringMap(pairsOf(fractions, 2));
        Fst mixedNumber = concat({&whole, &gap, &after});
        Fst aloneMap = stringMap(pairsOf(fractions, 1));
        // "½", "1½", "1 ½": a vulgar fraction alone, or after a whole number
        // with or without a space.
        const Rows vulgar = rules.table("fraction_vulgar", 3);
        Fst vulgarAlone = stringMap(pairsOf(vulgar, 1));
        Fst vulgarAfter = stringMap(pairsOf(vulgar, 2));
        Fst maybeGap = optionalSpaceGap();
        Fst vulgarMixed = concat({&whole, &maybeGap, &vulgarAfter});
        Fst all = uniteAll({aloneMap, mixedNumber, vulgarAlone, vulgarMixed});
        return classToken("fraction", all, kEnFractionCost);
    }

    Fst ratio() const { return classToken("score", stringMap(rules.map("ratio")), kEnRatioCost); }

    Fst time(float cost = kEnTimeCost) const {
        Fst hm = stringMap(rules.map("time_hm"));
        Fst hmDay = stringMap(rules.map("time_hm_day"));
        Fst hDay = stringMap(rules.map("time_h_day"));
        Fst day = stringMap(rules.map("time_day"));
        Fst gap = optionalSpaceGap();
        Fst clock = unite({&hmDay, &hDay});
        Fst withDay = concat({&clock, &gap, &day});
        // "10:30:15": hours, minutes "and" seconds, each with its unit.
        Fst hours = stringMap(rules.map("time_hms_h"));
        Fst minutes = stringMap(rules.map("time_hms_m"));
        Fst seconds = stringMap(rules.map("time_hms_s"));
        Fst colon = rewrite(":", " ");
        Fst hms = concat({&hours, &colon, &minutes, &colon, &seconds});
        Fst hmsDay = concat({&hms, &gap, &day});
        Fst core = uniteAll({hm, withDay, hms, hmsDay});
        // "5:30 pm EST", "10:30 UTC": the zone follows, with or without a space.
        Fst zone = stringMap(rules.map("time_zone"));
        Fst zoneAfter = concat({&gap, &zone});
        Fst maybeZone = optional(zoneAfter);
        return classToken("time", concat({&core, &maybeZone}), cost);
    }

    // "1990s", "80s", "'80s": a decade wherever it stands, except after a time word.
    // "1980s-style": the decade, then its suffix as a word.
    Fst decade() const {
        Fst decades = stringMap(rules.map("decade"));
        Fst hyphen = rewrite("-", " ");
        Fst suffix = letterRun(false, 0.0f);
        Fst suffixed = concat({&decades, &hyphen, &suffix});
        return classToken("date", unite({&decades, &suffixed}), kEnDecadeCost);
    }

    // A word of `words` as written, its first letter in either case, as a plain
    // word; with `marks`, the marks glued after it belong to the word ("then.").
    static Fst wordOf(const std::vector<std::string>& words, bool marks = false) {
        std::vector<Fst> forms;
        for (const std::string& lower : words) {
            std::string title = lower;
            title[0] = upperOf(title[0]);
            for (const std::string& form : {lower, title}) forms.push_back(rewrite(form, form, kEnWordCost));
        }
        Fst word = uniteAll(forms);
        if (marks) {
            Fst glued = star(byteClass(bytesExcept(std::string(kWhitespace) + std::string(kLetters)), true));
            word = concat({&word, &glued});
        }
        return nameToken(compact(word));
    }

    // "wait 30s", "Retry after 30s": a word about time, then a two-digit decade's
    // digits read as seconds, as the measure reads them. After "for" and "in",
    // which also stand before decades, a following word decides: "for 30s then"
    // are seconds, "known for 80s hits" a decade.
    Fst secondsAfterTimeWord() const {
        std::vector<std::string> own;
        std::vector<std::string> shared;
        for (const auto& [word, kind] : rules.map("time_word")) (kind == "shared" ? shared : own).push_back(word);
        std::vector<std::string> followers;
        for (const auto& row : rules.map("seconds_follower")) followers.push_back(row.first);
        const std::string secondWords = lookupValue(pairsOf(rules.table("unit", 3), 2), "s");
        Pairs rows;
        for (int tens = 10; tens < 100; tens += 10) {
            const std::string number = std::to_string(tens);
            rows.emplace_back(number + "s", lookupValue(lastAnd, number) + " " + secondWords);
        }
        Fst gap = spaceGap();
        Fst anyTimeWord = wordOf(own);
        Fst sharedWord = wordOf(shared);
        Fst everyWord = unite({&anyTimeWord, &sharedWord});
        Fst seconds = classToken("measure", stringMap(rows), kEnSecondsAfterTimeWordCost);
        Fst afterAnyWord = concat({&everyWord, &gap, &seconds});
        // The word after the number keeps the marks glued to it, as a plain word does.
        Fst follower = wordOf(followers, true);
        Fst secondsBefore = classToken("measure", stringMap(rows), kEnSecondsBeforeFollowerCost);
        Fst beforeFollower = concat({&sharedWord, &gap, &secondsBefore, &gap, &follower});
        Pairs decadeRows;
        for (int tens = 10; tens < 100; tens += 10) {
            const std::string written = std::to_string(tens) + "s";
            decadeRows.emplace_back(written, lookupValue(rules.map("decade"), written));
        }
        Fst decade = classToken("date", stringMap(decadeRows), kEnDecadeBeforeWordCost);
        Fst firstLetter = byteClass(bytesOf(kLetters), true, kEnWordCost);
        Fst moreBytes = star(byteClass(bytesExcept(kWhitespace), true));
        Fst nextWord = nameToken(concat({&firstLetter, &moreBytes}));
        Fst beforeWord = concat({&sharedWord, &gap, &decade, &gap, &nextWord});
        // "30s between sets", "a 30s break": seconds before such a word, whatever
        // stands before them; "the 30s", "her 30s": a decade after such a word,
        // whatever follows, below both.
        std::vector<std::string> after;
        for (const auto& row : rules.map("seconds_after")) after.push_back(row.first);
        std::vector<std::string> markers;
        for (const auto& row : rules.map("decade_marker")) markers.push_back(row.first);
        Fst afterWord = wordOf(after, true);
        Fst secondsFirst = concat({&secondsBefore, &gap, &afterWord});
        Fst marker = wordOf(markers);
        Fst markedDecade = classToken("date", stringMap(decadeRows), kEnDecadeAfterMarkerCost);
        Fst afterMarker = concat({&marker, &gap, &markedDecade});
        // One copy of the time words for all three.
        Fst afterTimeWords = compact(uniteAll({afterAnyWord, beforeFollower, beforeWord}));
        return uniteAll({afterTimeWords, secondsFirst, afterMarker});
    }

    Fst date() const {
        Fst year4 = stringMap(rules.map("year4"));
        Fst year2 = stringMap(rules.map("year2"));
        Fst years = unite({&year4, &year2});
        Fst space = insert(" ");
        // Full stops make a date only with a four-digit year: "3.5.17" is a version.
        const Pairs monthDays = rules.map("date_md");
        Fst monthDay = stringMap(filterRows(monthDays, [](const std::string& in) { return in.back() != '.'; }));
        Fst dottedMonthDay = stringMap(filterRows(monthDays, [](const std::string& in) { return in.back() == '.'; }));
        Fst anyYear = concat({&monthDay, &space, &years});
        Fst dottedSpace = insert(" ");
        Fst longYear = concat({&dottedMonthDay, &dottedSpace, &year4});
        Fst numeric = unite({&anyYear, &longYear});
        Fst bare = stringMap(rules.map("year_bare"));
        // "January 5", "January 5, 2024", "January 5 2024".
        Fst named = stringMap(rules.map("date_month_day"));
        Fst comma = rewrite(",", ",");
        Fst gap = spaceGap();
        Fst commaYear = concat({&comma, &gap, &year4});
        Fst spaceYear = concat({&gap, &year4});
        Fst yearAfter = optional(unite({&commaYear, &spaceYear}));
        Fst namedYear = concat({&named, &yearAfter});
        // "2Q2024", "3Q 24", "2q43": a quarter and its year ("02Q24" too, as
        // the rule path reads the quarter's number).
        Fst quarterZeros = star(remove("0"));
        Fst quarterName = stringMap(rules.map("date_quarter"));
        Fst quarterGap = optionalSpaceGap();
        Fst quarterYear = stringMap(rules.map("quarter_year"));
        Fst quarter = concat({&quarterZeros, &quarterName, &quarterGap, &quarterYear});
        Fst ordered = classToken("date", uniteAll({numeric, bare, namedYear, quarter}), kEnDateCost);
        // "2024-01-05": read year first, said last; the verbalizer puts the year after the words.
        Fst isoYear = field("year", year4);
        Fst isoMonthDay = stringMap(rules.map("date_iso_md"));
        Fst isoRest = field("words", isoMonthDay);
        Fst isoSpace = insert(" ");
        Fst isoFields = concat({&isoYear, &isoSpace, &isoRest});
        Fst iso = unorderedToken("date", isoFields, kEnDateCost);
        return unite({&ordered, &iso});
    }

    // Digit groups said digit by digit, groups joined by ", ": at least seven
    // digits, a separator between groups, "+" first said "plus".
    Fst telephone() const {
        Fst group = spelled(1);
        Fst separator = plus(byteClass(bytesOf(" ()-."), false));
        Fst comma = insert(", ");
        Fst next = concat({&separator, &comma, &group});
        Fst moreGroups = plus(next);
        Fst open = optional(remove("("));
        Fst groups = concat({&open, &group, &moreGroups});
        Fst plusSign = rewrite("+", lookupValue(rules.map("number_words"), "+") + " ");
        Fst withPlus = concat({&plusSign, &groups});
        Fst numbers = unite({&groups, &withPlus});
        // At least seven digits, ending in one.
        Fst other = star(byteClass(bytesExcept(kDigits), true));
        Fst oneDigit = byteClass(bytesOf(kDigits), true);
        Fst digitAfterOthers = concat({&other, &oneDigit});
        Fst sevenDigits = repeat(digitAfterOthers, 7, 7);
        Fst anyBytes = star(byteClass(bytesExcept(""), true));
        Fst lastDigit = concat({&anyBytes, &oneDigit});
        Fst enough = concat({&sevenDigits, &anyBytes});
        Fst shaped = restrictInput(enough, restrictInput(lastDigit, numbers));
        // Digits grouped as thousands are a number unless a word announced them.
        Fst alone = restrictInputExcept(thousandsGroupedDigits(), shaped);
        Fst phone = classToken("telephone", compact(alone), kEnTelephoneCost);
        Fst announcedNumber = classToken("telephone", compact(shaped), kEnTelephoneAfterWordCost);
        // Service numbers ("911") are digits too after such a word.
        Fst service = classToken("telephone", stringMap(rules.map("service_number")), kEnTelephoneAfterWordCost);
        Fst announcedNumbers = unite({&announcedNumber, &service});
        Fst announced = announcedTelephone(rules, announcedNumbers, kEnWordCost);
        return unite({&phone, &announced});
    }

    // Four groups of one to three digits: "one dot two dot three dot four".
    Fst ipAddress() const {
        Fst octet = spelled(1);
        Fst limited = restrictInput(repeat(byteClass(bytesOf(kDigits), true), 1, 3), octet);
        Fst dot = rewrite(".", " " + lookupValue(rules.map("number_words"), "dot") + " ");
        Fst next = concat({&dot, &limited});
        Fst rest = repeat(next, 3, 3);
        Fst address = concat({&limited, &rest});
        return classToken("electronic", compact(address), kEnElectronicCost);
    }

    // "Chapter XIV" (a keyword, any case, then a numeral: a cardinal) and
    // "Henry VIII" (a capitalised name, then two or more capitals: an ordinal).
    Fst roman() const {
        std::vector<Fst> keywords;
        for (const auto& row : rules.table("roman_keyword", 2)) {
            Fst word = insert({});
            for (char c : row[0]) {
                const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                Fst letter = byteClass(bytesOf(std::string{c, upper}), true);
                word = concat({&word, &letter});
            }
            keywords.push_back(word);
        }
        Fst keyword = uniteAll(keywords);
        Fst gap = spaceGap();
        Fst cardinalNumeral = stringMap(rules.map("roman_cardinal"));
        Fst counted = concat({&keyword, &gap, &cardinalNumeral});
        Fst capital = byteClass(bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), true);
        Fst small = plus(byteClass(bytesOf("abcdefghijklmnopqrstuvwxyz"), true));
        Fst name = concat({&capital, &small});
        Fst ordinalNumeral = stringMap(rules.map("roman_ordinal"));
        Fst regnal = concat({&name, &gap, &ordinalNumeral});
        Fst cardinalToken = classToken("cardinal", counted, kEnRomanCost);
        Fst ordinalToken = classToken("ordinal", regnal, kEnRegnalCost);
        return unite({&cardinalToken, &ordinalToken});
    }

    // An address word at `place`: a listed word as the rule path says it there,
    // any other run of letters in lower case (in capitals as the last label of an
    // explicit address, as "XYZ" in "user@example.xyz").
    Fst addressWord(Place place) const {
        std::vector<Fst> listed;
        for (const auto& row : rules.table("electronic_word", 5)) {
            Fst read = caseless(row[0]);
            Fst said = insert(row[static_cast<std::size_t>(place)], kListedWordCost);
            listed.push_back(concat({&read, &said}));
        }
        listed.push_back(letterRun(place == Place::kExplicitLast, kRunCost));
        return compact(uniteAll(listed));
    }

    // Items joined by single spaces, never two letter runs in a row: `word` for a
    // run of letters, `other` for any other item (a digit, a sign).
    static Fst spacedItems(const Fst& word, const Fst& other) {
        Fst space = insert(" ");
        Fst tailOther = concat({&space, &other});
        Fst tailWord = concat({&space, &word});
        Fst others = plus(tailOther);
        Fst maybeWord = optional(tailWord);
        Fst block = concat({&others, &maybeWord});
        Fst blocks = star(block);
        Fst fromWord = concat({&word, &blocks});
        Fst fromOther = concat({&other, &maybeWord, &blocks});
        return unite({&fromWord, &fromOther});
    }

    static Fst signWord(const Pairs& signs, const std::string& sign) { return rewrite(sign, lookupValue(signs, sign)); }

    // E-mail and web addresses as the rule path speaks them: words in lower case,
    // "dot", "at", "slash", "colon", digits and signs as words, schemes and listed
    // words as its tables say.
    Fst electronic() const {
        const Pairs signs = rules.map("electronic_sign");
        std::vector<Fst> inPart{digit};
        for (const char* sign : {"&", "+", "-", "_", "~"}) inPart.push_back(signWord(signs, sign));
        Fst partSign = uniteAll(inPart);
        std::vector<Fst> inPath = inPart;
        for (const char* sign : {".", ":", "/", "?", "="}) inPath.push_back(signWord(signs, sign));
        Fst pathSign = uniteAll(inPath);
        Fst dot = rewrite(".", " " + lookupValue(signs, ".") + " ");

        // A host: labels joined by "dot"; the last one said as a last label when it
        // is letters only.
        auto host = [&](Place inside, Place last) {
            Fst label = spacedItems(addressWord(inside), partSign);
            Fst lastWord = addressWord(last);
            Fst dearer = insert({}, kMixedLastLabelCost);
            Fst mixed = concat({&label, &dearer});
            Fst lastLabel = unite({&lastWord, &mixed});
            Fst labelDot = concat({&label, &dot});
            Fst labels = star(labelDot);
            return std::pair{concat({&labels, &lastLabel}), label};
        };
        // A path: items joined by spaces, a listed file extension at the end in capitals.
        auto path = [&](Place inside) {
            Fst items = spacedItems(addressWord(inside), pathSign);
            std::vector<Fst> extensions;
            for (const auto& [ext, said] : rules.map("electronic_extension")) {
                Fst read = caseless(ext);
                Fst say = insert(said);
                extensions.push_back(concat({&read, &say}));
            }
            Fst extension = uniteAll(extensions);
            Fst dotExtension = concat({&dot, &extension});
            Fst withExtension = concat({&items, &dotExtension});
            return compact(unite({&items, &withExtension}));
        };
        Fst anyByte = star(byteClass(bytesExcept(std::string(kWhitespace)), true));

        // "jane@example.com"
        auto [emailHost, emailLabel] = host(Place::kExplicitInside, Place::kExplicitLast);
        Fst localDot = concat({&emailLabel, &dot});
        Fst localPieces = star(localDot);
        Fst at = rewrite("@", " " + lookupValue(signs, "@") + " ");
        Fst email = concat({&localPieces, &emailLabel, &at, &emailHost});

        // "https://www.example.com/path": the scheme, then the rest from its colon.
        Fst explicitPath = path(Place::kExplicitInside);
        std::vector<Fst> schemes;
        for (const auto& [written, said] : rules.map("electronic_scheme")) {
            Fst read = caseless(written.substr(0, written.size() - 1));
            Fst say = insert(said + " ");
            schemes.push_back(concat({&read, &say}));
        }
        Fst scheme = uniteAll(schemes);
        Fst colonFirst = anyOf(":");
        Fst fromColon = concat({&colonFirst, &anyByte});
        Fst rest = restrictInput(fromColon, explicitPath);
        Fst withScheme = concat({&scheme, &rest});

        // "www.example.com/path"
        Fst wwwDot = caseless("www.", true);
        Fst fromWww = concat({&wwwDot, &anyByte});
        Fst withWww = restrictInput(fromWww, explicitPath);

        // "example.com": at least two labels, a last one of two to four letters and a
        // letter in another; a path may follow its slash.
        const Fst bareHost = host(Place::kBareInside, Place::kBareLast).first;
        Fst labelByte = anyOf(std::string(kLetters) + std::string(kDigits) + "&+-_~");
        Fst letter = anyOf(kLetters);
        Fst label = plus(labelByte);
        Fst fullStop = anyOf(".");
        Fst labelStop = concat({&label, &fullStop});
        Fst anyLabels = star(labelStop);
        Fst labelBytes = star(labelByte);
        Fst lettered = concat({&labelBytes, &letter, &labelBytes, &fullStop});
        Fst lastLetters = repeat(letter, 2, 4);
        Fst domain = concat({&anyLabels, &lettered, &anyLabels, &lastLetters});
        Fst bareDomain = restrictInput(domain, bareHost);
        Fst slash = rewrite("/", " " + lookupValue(signs, "/"));
        Fst space = insert(" ");
        Fst barePath = path(Place::kBareInside);
        Fst spacedPath = concat({&space, &barePath});
        Fst maybePath = optional(spacedPath);
        Fst slashPath = concat({&slash, &maybePath});
        Fst afterHost = optional(slashPath);
        Fst dearer = insert({}, kBareDomainCost);
        Fst bare = concat({&bareDomain, &afterHost, &dearer});

        // A letter or digit first; a letter, digit or "/" last.
        Fst alnum = anyOf(std::string(kLetters) + std::string(kDigits));
        Fst lastByte = anyOf(std::string(kLetters) + std::string(kDigits) + "/");
        Fst middle = star(byteClass(bytesExcept(std::string(kWhitespace)), true));
        Fst edges = concat({&alnum, &middle, &lastByte});
        Fst all = restrictInput(edges, uniteAll({email, withScheme, withWww, bare}));
        return classToken("electronic", all, kEnElectronicCost);
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kEnWhitelistCost); }

    // Ranges as the rule path reads them, the dash said "to": two amounts
    // ("$5-$10"), two times ("9am-5pm"), a number before a measure ("5-10 kg"),
    // two decades, a year from 1000 to 2999 and a year or a number of up to
    // three digits ("1990-95"); two other numbers too, a range or a score
    // ("15-25", "2-0"), unless their digits make a telephone number
    // ("555-1234"). An en dash ("2–0") reads as the hyphen does.
    Fst range() const {
        const Pairs words = rules.map("range_words");
        const std::string to = lookupValue(words, "to");
        // The amounts and numbers of a range are short: at most seven bytes
        // ("999,999", "$12.50") keep the copies of the number machines small.
        Fst shortByte = byteClass(bytesExcept(kWhitespace), true);
        Fst shortText = repeat(shortByte, 1, 7);
        Fst signByte = byteClass(bytesExcept(std::string(kWhitespace) + std::string(kDigits)), true);
        Fst signBytes = repeat(signByte, 1, 3);
        Fst signedShort = concat({&signBytes, &shortText});
        Fst gapBefore = inputOnly(star(byteClass(bytesOf(kWhitespace), false)));
        Fst gapAfter = inputOnly(star(byteClass(bytesOf(kWhitespace), false)));
        const auto dashAs = [](const std::string& out) {
            Fst hyphen = rewrite("-", out);
            Fst enDash = rewrite("\u2013", out);
            return unite({&hyphen, &enDash});
        };
        Fst dashRead = dashAs(to);
        Fst dashWord = concat({&dashRead, &gapAfter});
        Fst toToken = nameToken(dashWord);
        Fst toBetween = concat({&gapBefore, &toToken});
        // The second side's token costs nothing: the pair is one reading.
        Fst money1 = restrictInput(signedShort, money(kEnRangeCost));
        Fst money2 = restrictInput(signedShort, money(0.0f));
        Fst moneys = compact(concat({&money1, &toBetween, &money2}));
        Fst time1 = time(kEnRangeCost);
        Fst time2 = time(0.0f);
        Fst times = concat({&time1, &toBetween, &time2});
        Fst shortNumber = restrictInput(shortText, cardinalWords());
        Fst number = classToken("cardinal", shortNumber, kEnRangeCost);
        Fst measured = measure(0.0f);
        Fst numberMeasure = compact(concat({&number, &toBetween, &measured}));

        // One token for the rest: its words with " to " or " - " between.
        Fst dashTo = dashAs(" " + to + " ");
        Fst spaces1 = inputOnly(star(byteClass(bytesOf(kWhitespace), false)));
        Fst spaces2 = inputOnly(star(byteClass(bytesOf(kWhitespace), false)));
        Fst joinTo = concat({&spaces1, &dashTo, &spaces2});
        Fst decade = stringMap(rules.map("decade"));
        Fst decades = concat({&decade, &joinTo, &decade});
        Fst year = stringMap(rules.map("range_year"));
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst fewDigits = repeat(digitByte, 1, 3);
        Fst fewDigitsSaid = restrictInput(fewDigits, cardinalWords());
        Fst yearOrNumber = unite({&year, &fewDigitsSaid});
        Fst years = compact(concat({&year, &joinTo, &yearOrNumber}));
        Fst dashKept = dashAs(" " + lookupValue(words, "-") + " ");
        Fst joinKept = concat({&spaces1, &dashKept, &spaces2});
        Fst numbers = concat({&shortNumber, &joinKept, &shortNumber});
        // Not a year and digits (read above), nor seven digits or more (a telephone number).
        Fst fourDigits = repeat(digitByte, 4, 4);
        Fst anyDigits = plus(digitByte);
        Fst dashOrSpace = star(byteClass(bytesOf(" -\u2013"), true));
        Fst yearFirst = concat({&fourDigits, &dashOrSpace, &anyDigits});
        Fst other = star(byteClass(bytesExcept(kDigits), true));
        Fst digitAfterOthers = concat({&other, &digitByte});
        Fst sevenDigits = repeat(digitAfterOthers, 7, 7);
        Fst anyTail = star(byteClass(bytesExcept(""), true));
        Fst manyDigits = concat({&sevenDigits, &anyTail});
        Fst refused = unite({&yearFirst, &manyDigits});
        Fst plainNumbers = compact(restrictInputExcept(refused, numbers));
        Fst spoken = classToken("range", uniteAll({decades, years, plainNumbers}), kEnRangeCost);
        return uniteAll({moneys, times, numberMeasure, spoken});
    }
};

}  // namespace

std::vector<Fst> englishWordReadings(const LanguageRules& rules) {
    const English en(rules);
    return {en.serialParts().lettersFirst, en.slashedWords(), en.letteredNumber()};
}

std::vector<Fst> englishClasses(const LanguageRules& rules) {
    const English en(rules);
    std::vector<Fst> classes{en.whitelist(), en.roman(),    en.money(),    en.scaledMoney(), en.decade(),
                             en.secondsAfterTimeWord(), en.duration(),
                             en.measure(),   en.date(),     en.ratio(),    en.time(),     en.ipAddress(), en.electronic(),
                             en.fraction(),  en.range(),    en.telephone(), en.ordinal(), en.decimal(),
                             en.cardinal(), en.serialParts().numberFirst};
    return classes;
}

}  // namespace textnorm::grammargen
