/*
 * Builds the transducers that read digit runs, telephone numbers, year ranges and electronic
 * addresses aloud, taking most words from the language's tables. The recurring method is to write
 * a broad reading first and then narrow it with a second machine that merely describes which
 * inputs count, for conditions such as digit totals or ascending order. Those filter machines copy
 * their input, so only the reading decides what is spoken. Telephone numbers reuse the digit
 * speller for each group and the thousands pattern as an exclusion.
 */
#include "SpelledClasses.h"

#include <cctype>

#include "ByteSets.h"

namespace textnorm::grammargen {

Fst spelledDigits(const Fst& digit) {
    Fst space = insert(" ");
    Fst next = concat({&space, &digit});
    // The space goes in front of each further digit, so a single digit gets no stray space and a
    // run has none at its end.
    Fst more = star(next);
    return concat({&digit, &more});
}

Fst zeroLedKept(const Fst& number, const Fst& digit) {
    Fst zero = byteClass(bytesOf("0"), true);
    Fst digits = plus(byteClass(bytesOf(kDigits), true));
    // Needs a digit after the 0, so "0" alone stays with `number`, while "079" is spelled out.
    Fst shape = concat({&zero, &digits});
    Fst others = restrictInputExcept(shape, number);
    Fst spelled = restrictInput(shape, spelledDigits(digit));
    return compact(unite({&others, &spelled}));
}

namespace {

constexpr float kLoneColonCost = 0.15f;

}  // namespace

Fst thousandsGroupedDigits() {
    Fst first = byteClass(bytesOf("123456789"), true);
    Fst digitByte = byteClass(bytesOf(kDigits), true);
    Fst more = repeat(digitByte, 0, 2);
    Fst lead = concat({&first, &more});
    Fst three = repeat(digitByte, 3, 3);
    std::vector<Fst> forms;
    // One form per separator keeps a number to a single style: "1 234 567" and "1.234.567" match,
    // "1 234.567" does not.
    for (const char* separator : {" ", "."}) {
        Fst sep = rewrite(separator, separator);
        Fst group = concat({&sep, &three});
        Fst groups = plus(group);
        forms.push_back(concat({&lead, &groups}));
    }
    return uniteAll(forms);
}

namespace {

// Digit strings of `length` digits greater than `number` (written without
// a leading zero unless `length` is 2 and it is a year's last two digits),
// added to `forms`: any longer one that opens with 1 to 9, or the same
// length and greater at the first digit that differs.
void addGreaterOfLength(const std::string& number, std::size_t length, std::vector<Fst>& forms) {
    Fst digitByte = byteClass(bytesOf(kDigits), true);
    // Callers pass a `length` no shorter than `number`. With more digits and no leading zero, any
    // value is greater, so no digit needs comparing.
    if (length > number.size()) {
        Fst lead = byteClass(bytesOf("123456789"), true);
        Fst rest = repeat(digitByte, static_cast<int>(length - 1), static_cast<int>(length - 1));
        forms.push_back(concat({&lead, &rest}));
        return;
    }
    // For "47" this gives 5 to 9 followed by any digit, then 4 followed by 8 or 9. A 9 has nothing
    // above it and adds no form, so "99" would add none at all.
    for (std::size_t at = 0; at < number.size(); ++at) {
        std::string above;
        for (char d = static_cast<char>(number[at] + 1); d <= '9'; ++d) above += d;
        if (above.empty()) continue;
        Fst bigger = byteClass(bytesOf(above), true);
        const int left = static_cast<int>(number.size() - at - 1);
        Fst rest = repeat(digitByte, left, left);
        if (at == 0) {
            forms.push_back(concat({&bigger, &rest}));
        } else {
            Fst prefix = rewrite(number.substr(0, at), number.substr(0, at));
            forms.push_back(concat({&prefix, &bigger, &rest}));
        }
    }
}

}  // namespace

Fst yearRangeReading(const LanguageRules& rules) {
    std::vector<Fst> dashes;
    std::string after;
    for (const auto& [written, words] : rules.map("year_range_words")) {
        if (written == "after") {
            // The space belongs to the word, so a language with no closing word gets no trailing
            // space.
            after = words.empty() ? "" : " " + words;
        } else {
            dashes.push_back(rewrite(written, " " + words + " "));
        }
    }
    const Pairs years = rules.map("year_range");
    Fst year = stringMap(years);
    Fst dash = uniteAll(dashes);
    Fst closing = insert(after);
    Fst fullYears = concat({&year, &dash, &year, &closing});
    // Which inputs the short forms take: "1981-89" only with a later year of
    // the century, "5-10" only with the smaller count first.
    Fst anyDash = uniteAll({rewrite("-", "-"), rewrite("\u2013", "\u2013")});
    std::vector<Fst> laterYears;
    // Stops at 98 because no two-digit ending is greater than 99.
    for (int low = 0; low < 99; ++low) {
        const std::string lastTwo = (low < 10 ? "0" : "") + std::to_string(low);
        std::vector<Fst> firsts;
        for (const auto& row : years) {
            // Years of every century in the table that share this ending are gathered, since the
            // same later endings suit them all.
            if (row.first.size() == 4 && row.first.substr(2) == lastTwo) firsts.push_back(rewrite(row.first, row.first));
        }
        if (firsts.empty()) continue;
        Fst first = uniteAll(firsts);
        std::vector<Fst> laterForms;
        addGreaterOfLength(lastTwo, 2, laterForms);
        Fst later = uniteAll(laterForms);
        laterYears.push_back(concat({&first, &anyDash, &later}));
    }
    Fst laterYear = compact(uniteAll(laterYears));
    Fst shortYear = stringMap(rules.map("range_short_year"));
    Fst yearThenShort = concat({&year, &dash, &shortYear, &closing});
    // "1981-89" passes because 89 is above 81; "1981-79" and "1981-81" are refused.
    Fst shortYears = restrictInput(laterYear, yearThenShort);
    std::vector<Fst> ordered;
    for (int low = 0; low < 999; ++low) {
        const std::string written = std::to_string(low);
        Fst first = rewrite(written, written);
        std::vector<Fst> higher;
        // For "5" this allows 6 to 9, then every two-digit and three-digit number without a
        // leading zero, so "5-10" passes and "10-5" does not.
        for (std::size_t length = written.size(); length <= 3; ++length) addGreaterOfLength(written, length, higher);
        Fst second = uniteAll(higher);
        ordered.push_back(concat({&first, &anyDash, &second}));
    }
    Fst smallerFirst = compact(uniteAll(ordered));
    Fst count = stringMap(rules.map("range_count"));
    Fst counts = concat({&count, &dash, &count, &closing});
    Fst shortRange = restrictInput(smallerFirst, counts);
    return compact(uniteAll({fullYears, shortYears, shortRange}));
}

Fst telephoneReading(const LanguageRules& rules, const Fst& digit, bool thousandsToo) {
    const Pairs phoneWords = rules.map("telephone_words");
    const std::string separatorBytes = " ()-.";
    Fst plusSign = rewrite("+", lookupValue(phoneWords, "+") + " ");
    Fst maybePlus = optional(plusSign);
    Fst openParen = optional(remove("("));
    Fst group = spelledDigits(digit);
    Fst joiner = insert(lookupValue(phoneWords, "group") + " ");
    Fst seps = plus(byteClass(bytesOf(separatorBytes), false));
    // The joining words are inserted once per gap, however many separators it holds: ") " between
    // two groups still gives one joiner.
    Fst between = concat({&joiner, &seps});
    Fst next = concat({&between, &group});
    Fst more = plus(next);
    Fst body = concat({&maybePlus, &openParen, &group, &more});
    // Input with at least seven digits.
    Fst other = star(byteClass(bytesOf(separatorBytes + "+"), true));
    Fst oneDigit = byteClass(bytesOf(kDigits), true);
    Fst digitAfter = concat({&other, &oneDigit});
    // Counts digits across the groups, skipping separators before each one. "912 345" has six and
    // is refused; "912 3456" has seven and passes.
    Fst seven = repeat(digitAfter, 7, 7);
    Fst rest = star(byteClass(bytesOf(separatorBytes + "+" + std::string(kDigits)), true));
    Fst enough = concat({&seven, &rest});
    Fst reading = restrictInput(enough, body);
    // "1.234.567" has seven digits and would otherwise fit the telephone pattern as well.
    return thousandsToo ? reading : restrictInputExcept(thousandsGroupedDigits(), reading);
}

Fst announcedTelephone(const LanguageRules& rules, const Fst& number, float wordCost) {
    return announcedNumber(rules, "phone_word", number, wordCost);
}

Fst announcedNumber(const LanguageRules& rules, const std::string& table, const Fst& number, float wordCost) {
    std::vector<Fst> announcing;
    // A colon standing alone costs what a punctuation mark does.
    std::vector<Fst> linking{rewrite(":", ":", kLoneColonCost)};
    for (const auto& [word, kind] : rules.map(table)) {
        std::string title = word;
        // Only ASCII letters are raised; a word opening with any other byte keeps its spelling in
        // both forms.
        if (title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
        for (const std::string& form : {word, title}) {
            (kind == "announcing" ? announcing : linking).push_back(rewrite(form, form, wordCost));
        }
    }
    std::vector<Fst> marks;
    for (const char* mark : {".", ":", ".:", ","}) marks.push_back(rewrite(mark, mark));
    Fst mark = optional(uniteAll(marks));
    Fst word = uniteAll(announcing);
    Fst wordAndMark = concat({&word, &mark});
    Fst opening = nameToken(compact(wordAndMark));
    Fst between = uniteAll(linking);
    Fst linkAndMark = concat({&between, &mark});
    Fst link = nameToken(compact(linkAndMark));
    Fst gap = spaceGap();
    Fst linked = concat({&gap, &link});
    // In "teléfono es 912.345.678" the first word opens and "es" is one link; with no link the
    // number follows the opening directly.
    Fst links = repeat(linked, 0, 3);
    return concat({&opening, &links, &gap, &number});
}

Fst electronicReading(const LanguageRules& rules) {
    const Pairs table = rules.map("electronic");
    Pairs alnumRows;
    Pairs otherRows;
    for (const auto& row : table) {
        // Leaves out the multi-character keys, which are looked up by name below, and "@", so that
        // a word cannot run across the sign that divides an address.
        if (row.first.size() != 1 || row.first == "@") continue;
        (std::isalnum(static_cast<unsigned char>(row.first[0])) ? alnumRows : otherRows).push_back(row);
    }
    Fst alnum = stringMap(alnumRows);
    Fst signs = stringMap(otherRows);
    Fst anyChar = unite({&alnum, &signs});
    Fst space = insert(" ");
    Fst spacedAny = concat({&space, &anyChar});
    Fst spacedAlnum = concat({&space, &alnum});
    Fst middle = star(spacedAny);
    Fst longer = concat({&alnum, &middle, &spacedAlnum});
    // `longer` needs at least two characters, so a one-character word has its own branch.
    Fst word = unite({&alnum, &longer});
    // Spaces on both sides, because the word that follows starts without one. The web prefixes
    // need none behind them, as every path character brings its own.
    Fst at = rewrite("@", " " + lookupValue(table, "@") + " ");
    Fst email = concat({&word, &at, &word});
    Fst https = rewrite("https://", lookupValue(table, "https://"));
    Fst http = rewrite("http://", lookupValue(table, "http://"));
    Fst prefix = unite({&https, &http});
    Fst slash = rewrite("/", " " + lookupValue(table, "/"));
    Fst end = unite({&spacedAlnum, &slash});
    Fst path = concat({&middle, &end});
    Fst withPrefix = concat({&prefix, &path});
    const std::string w = lookupValue(table, "w");
    const std::string wwwWords = w + " " + w + " " + w + " " + lookupValue(table, ".");
    Fst www = uniteAll({rewrite("www.", wwwWords), rewrite("WWW.", wwwWords)});
    Fst withWww = concat({&www, &path});
    return uniteAll({email, withPrefix, withWww});
}

}  // namespace textnorm::grammargen
