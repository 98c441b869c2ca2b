/*
 * Checks that written English comes out as the words a speaker would say. Most tests send a
 * sentence through folding, abbreviations and normalizing in that order, squeeze the spaces and
 * compare the result with a table row. Others call single steps directly, where exact spaces and
 * half-finished results matter. The last three build sentences from a seeded random source and
 * check properties of the reading, such as no digit left over, instead of one fixed answer.
 */
#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"

#include "GeneratedNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ombrisonic {
namespace {

namespace N = LuxTtsEnglishNormalizer;

// Runs the calls from the inside out: marks are folded first, so the abbreviation and number steps
// both see the folded forms. A changed order would change what each step is given, and with it the
// expected strings in the tables.
std::string prepared(const std::string& text) {
    return N::normalize(N::expandAbbreviations(N::foldPunctuation(text)));
}

// Runs of spaces made one, ends trimmed: the converter skips white space anyway.
std::string squeezed(const std::string& text) {
    // Lets the tables ignore the spaces the normalizer puts around its words: "at  five " becomes
    // "at five". A space before a mark is kept, which is why many rows expect " ." at the end.
    std::string out;
    for (const char c : text) {
        // An empty result counts as ending in a space, so leading spaces go too. Tabs and line
        // breaks are not touched.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Covers the broad rules with short inputs, among them empty text, which must stay empty, and a
// number too long for 64 bits, which is read as "zero".
TEST(LuxTtsEnglishNormalizerTest, GoldenSentences) {
    struct Row {
        const char* input;
        const char* spoken;
    };
    // Several rows pin where one reading gives way to another. Four digits are read in pairs, so
    // 1999 is "nineteen ninety-nine" even after a dollar sign, but 1000, 2000 and 2005 are read as
    // plain counts, and 2010 goes back to pairs. Commas between digits are dropped whatever the
    // grouping, so "1,2,3" is read as 123. An ordinal ending counts only in lower case: "1st" is
    // "first", but "1ST" is "one ST".
    const Row rows[] = {
        {"", ""},
        {"Dr. Ink", "doctor. Ink"},
        {"DR", "doctor"},
        {"Mrs Smith and Mr Jones, etc.", "misess Smith and mister Jones, et cetera."},
        {"the 1st", "the first"},
        {"1,000", "one thousand"},
        {"1,2,3", "one hundred twenty-three"},
        {"\u00A31,000", "one thousand pounds"},
        {"$1,000.50", "one thousand dollars, fifty cents"},
        {"$0.99", "ninety-nine cents"},
        {"$1.01", "one dollar, one cent"},
        {"$0 and $0.00", "zero dollars and zero dollars"},
        {"$1999", "nineteen ninety-nine dollars"},
        {"1/2 1/4 3/2 3/4", "one half one quarter three halves three quarters"},
        {"2/3 and 12/25", "two thirds and twelve twenty-fifths"},
        {"1/3 and 1/25", "one third and one twenty-fifth"},
        {"5/100", "five one hundredths"},
        {"12.5%", "twelve point five percent"},
        {"3.14 and 1.05", "three point one four and one point zero five"},
        {"21st 2nd 3rd 11th 12th 20th", "twenty-first second third eleventh twelfth twentieth"},
        {"1th 100th 2000th", "first one hundredth two thousandth"},
        {"1ST", "one ST"},
        {"1000 1001 2000 2005 2010 3000", "one thousand ten oh one two thousand two thousand five twenty ten three thousand"},
        {"1900 1905 2100 1999 2024", "nineteen hundred nineteen oh five twenty-one hundred nineteen ninety-nine twenty twenty-four"},
        {"99999999999999999999", "zero"},
        {"1234567", "one million, two hundred thirty-four thousand, five hundred sixty-seven"},
        {"5000000000000000", "five thousand trillion"},
        {"\u201CHi\u201D \u2018there\u2019\uFF0C yes\u3002 wait... no\u22EF", "\"Hi\" 'there', yes. wait\u2026 no\u2026"},
        {"a\u00B7\u00B7\u00B7b\u30FB\u30FB\u30FBc", "a\u2026b\u2026c"},
    };
    // The input is printed with a mismatch because the rows have no names, and EXPECT lets the
    // remaining rows run after one fails.
    for (const Row& row : rows) EXPECT_EQ(squeezed(prepared(row.input)), row.spoken) << row.input;
}

// Hosts, ports, clock times with seconds, scaled amounts and units of time are
// read in full, none left half read (a word read here keeps its own spaces, so a
// mark after it stands apart, as after every number this normalizer reads).
TEST(LuxTtsEnglishNormalizerTest, AddressesClockTimesAndUnitLetters) {
    // The pairs hold near neighbours apart. A letter s after a number means seconds in "45s" but a
    // decade in "the 80s". A scale letter moves in front of the currency, so "$3.2M" is "three
    // point two million dollars". The full stop that closes a sentence is not part of the host
    // name before it, so "co.uk." has one "dot", not two.
    const std::pair<const char*, const char*> rows[] = {
        {"Our office is at example.co.uk now.", "Our office is at example dot co dot uk now."},
        {"Mail the team at co.uk.", "Mail the team at co dot uk ."},
        {"Open localhost:8080 in a browser.", "Open localhost colon eight zero eight zero in a browser."},
        {"The alarm rang at 06:45:30.", "The alarm rang at six hours forty-five minutes and thirty seconds ."},
        {"They raised $3.2M last year.", "They raised three point two million dollars last year."},
        {"A $5B deal.", "A five billion dollars deal."},
        {"Please wait 45s.", "Please wait forty-five seconds ."},
        {"Rest 10 min, then run 90 sec.", "Rest ten minutes , then run ninety seconds ."},
        {"The trip took 2h 30m.", "The trip took two hours thirty minutes ."},
        {"It lasts 1h.", "It lasts one hour ."},
        {"Songs of the 80s and the 1990s.", "Songs of the eighties and the nineteen nineties ."},
        // The converter drops "&" without a trace; the sign step says it.
        {"Smith & Co. sells it.", "Smith and company. sells it."},
    };
    for (const auto& [input, spoken] : rows) EXPECT_EQ(squeezed(prepared(input)), spoken) << input;
}

// Decimals digit by digit, decades, clock times, money, ordinals and electronic addresses.
TEST(LuxTtsEnglishNormalizerTest, NumbersReadAsSpoken) {
    // The form of the number picks the reading. In "10:05" the zero is said as "oh", and "7:00"
    // becomes "o'clock". "$1.5" means fifty cents, not five. A leading zero turns a number into
    // single digits, so "007" is "zero zero seven". In a web address the signs are said by name,
    // but the closing full stop stays a mark.
    const std::pair<const char*, const char*> rows[] = {
        {"3.14", "three point one four"},
        {"1990s", "nineteen nineties"},
        {"the '80s and the 2000s", "the eighties and the two thousands"},
        {"1995s", "nineteen ninety-five s"},  // no decade
        {"10:30", "ten thirty"},
        {"at 10:05 or 7:00", "at ten oh five or seven o'clock"},
        {"3:30 PM", "three thirty p m"},
        {"$5.20", "five dollars, twenty cents"},
        {"$1.5", "one dollar, fifty cents"},
        {"1st", "first"},
        {"007 and 0042", "zero zero seven and zero zero four two"},
        {"jane@example.com", "jane at example dot com"},
        {"mail j.doe_2@my-site.org", "mail j dot doe underscore two at my dash site dot org"},
        {"https://example.com", "h t t p s colon slash slash example dot com"},
        {"www.example.com/docs", "w w w dot example dot com slash docs"},
        {"see https://example.com/find?q=1&x=2.", "see h t t p s colon slash slash example dot com slash find question mark q equals one and x equals two."},
        {"HTTP://WWW.Example.com", "h t t p colon slash slash w w w dot Example dot com"},
    };
    for (const auto& [input, spoken] : rows) EXPECT_EQ(squeezed(prepared(input)), spoken) << input;
}

// Nothing the lexicon cannot read reaches it as written: addresses with ports,
// telephone numbers in digit groups, signs and units, currencies with their
// minor units, versions, vulgar fractions, hashtags, "30s" by the words around
// them and a street after a name.
TEST(LuxTtsEnglishNormalizerTest, SymbolsSignsAndUnitsAreSaid) {
    // Many rows differ only in their surroundings. A hyphen is "minus" in "-5 outside" but "to" in
    // the score "2-0". In slashed dates the part above 12 must be the day: "2/25/2015" is read
    // month first and "25/12/2015" day first. "St" is "street" after a name and "saint" before
    // one. "30s" is seconds after "Rest" and a decade after "of the".
    const std::pair<const char*, const char*> rows[] = {
        {"Ping 10.0.0.1:8080 now.", "Ping one zero dot zero dot zero dot one colon eight zero eight zero now."},
        {"Open https://example.com:8443/login now.",
         "Open h t t p s colon slash slash example dot com colon eight four four three slash login now."},
        {"Get ftp://files.example.com/pub now.", "Get f t p colon slash slash files dot example dot com slash pub now."},
        {"Call (555) 123-4567 now.", "Call five five five, one two three, four five six seven now."},
        {"Call +1 212 555 0199.", "Call plus one, two one two, five five five, zero one nine nine ."},
        {"Dial 555-0123 now.", "Dial five five five, zero one two three now."},
        {"Ring 0161 496 0958 today.", "Ring zero one six one, four nine six, zero nine five eight today."},
        {"Ring (020) 7946 0018 today.", "Ring zero two zero, seven nine four six, zero zero one eight today."},
        {"Text 07700 900123 today.", "Text zero seven seven zero zero, nine zero zero one two three today."},
        {"It was -12\u00B0C and 70\u00B0F.", "It was minus twelve degrees Celsius and seventy degrees Fahrenheit ."},
        {"It fell to \u22125\u2103.", "It fell to minus five degrees Celsius ."},
        {"Drive 100 km/h or 60 mph with 5 kg.",
         "Drive one hundred kilometers per hour or sixty miles per hour with five kilograms ."},
        {"It weighs 1 kg.", "It weighs one kilogram ."},
        {"It costs \u20AC2.50, \u00A5500 and \u00A32.50.",
         "It costs two euros, fifty cents , five hundred yen and two pounds, fifty pence ."},
        {"It was -5 outside.", "It was minus five outside."},
        {"Version 4.2.1 is out.", "Version four point two point one is out."},
        {"Add \u00BD cup and 1\u00BD spoons.", "Add one half cup and one and a half spoons."},
        {"Follow #TalveroVoice now.", "Follow hashtag Talvero Voice now."},
        {"Rest 30s between sets.", "Rest thirty seconds between sets."},
        {"Songs of the 30s.", "Songs of the thirties ."},
        {"He lives at 221 Baker St. in London.", "He lives at two hundred twenty-one Baker street. in London."},
        {"Meet on Main St, then go.", "Meet on Main street, then go."},
        {"Visit St. Louis soon.", "Visit saint. Louis soon."},
        // Telephone numbers in full stops, slashed dates, scores, amounts per
        // unit, service numbers and milliseconds.
        {"Call 555.123.4567 today.", "Call five five five, one two three, four five six seven today."},
        {"On 2/25/2015 we met.", "On February twenty-fifth twenty fifteen we met."},
        {"On 25/12/2015 we met.", "On the twenty-fifth of December twenty fifteen we met."},
        {"They won 2-0.", "They won two to zero ."},
        {"We lost 10\u20137 to Leeds.", "We lost ten to seven to Leeds."},
        {"It costs $2.50/hr.", "It costs two dollars, fifty cents per hour."},
        {"Apples are \u20AC3/kg.", "Apples are three euros per kilogram."},
        {"Call 911 now.", "Call nine one one now."},
        {"It took 883ms.", "It took eight hundred eighty-three milliseconds ."},
        {"Take 2/5 of it.", "Take two fifths of it."},
    };
    for (const auto& [input, spoken] : rows) EXPECT_EQ(squeezed(prepared(input)), spoken) << input;
}

// Compares without squeezing, since the spaces themselves are under test here.
TEST(LuxTtsEnglishNormalizerTest, WordsAreWrittenBetweenTheirOwnSpaces) {
    // The word's own trailing space comes before the full stop, and the leading one stays even at
    // the start of the text.
    EXPECT_EQ(N::normalize("1999."), " nineteen ninety-nine .");
    EXPECT_EQ(N::normalize("at 5"), "at  five ");
    // Text with nothing to read passes through unchanged, with no space added.
    EXPECT_EQ(N::normalize("no digits"), "no digits");
    // An amount with two points cannot be split into dollars and cents, so it is kept as written
    // and only gets the currency word.
    EXPECT_EQ(N::dollarWords("1.2.3"), " 1.2.3 dollars ");
    EXPECT_EQ(N::dollarWords("1.5"), " 1 dollar, 50 cents ");  // the first two places are the cents
    // With no digits before the point the dollars are left out. The amount is still in digits at
    // this stage; words for it are expected only from the full chain, as in the "$5.20" row.
    EXPECT_EQ(N::dollarWords(".50"), " 50 cents ");
    // Abbreviations need a word boundary on both sides, in any ASCII case only.
    EXPECT_EQ(N::expandAbbreviations("Street st. ST sT 1st first"), "Street saint. saint saint 1st first");
    // Unicode case folding maps the long s to "s", so a matcher that used it would take this for
    // "mrs". Nor may "mr" match alone, because a letter follows it.
    EXPECT_EQ(N::expandAbbreviations("mr\u017F"), "mr\u017F");  // a long s is no ASCII s
}

// Covers the word builders one by one, with the ends of their range: zero, a negative number, the
// largest 64-bit value and a digit string that does not fit.
TEST(LuxTtsEnglishNormalizerTest, NumberWordsAndOrdinals) {
    EXPECT_EQ(N::numberWords(0), "zero");
    EXPECT_EQ(N::numberWords(105), "one hundred five");
    EXPECT_EQ(N::numberWords(-21), "minus twenty-one");
    // Empty groups between the trillions and the last one are skipped, not read as zero.
    EXPECT_EQ(N::numberWords(1'000'000'000'001), "one trillion, one");
    // The largest scale word is "trillion", so the count of trillions is itself read as a number:
    // 9,223,372 of them begins "nine million, two hundred twenty-three thousand". The first 34
    // characters are enough to show that, and that the top of the range does not overflow.
    EXPECT_EQ(N::numberWords(std::numeric_limits<std::int64_t>::max()).substr(0, 34), "nine million, two hundred twenty-t");
    EXPECT_EQ(N::ordinalWords("twenty"), "twentieth");
    // Only the last word changes, also after a hyphen.
    EXPECT_EQ(N::ordinalWords("twenty-one"), "twenty-first");
    EXPECT_EQ(N::ordinalWords("one million, two hundred"), "one million, two hundredth");
    EXPECT_EQ(N::ordinalWords("zero"), "zeroth");
    // Twenty digits do not fit in 64 bits, so the ordinal comes back as written. The plain number
    // of the same length in the golden sentences is read as "zero" instead.
    EXPECT_EQ(N::ordinalFromDigits("99999999999999999999th"), "99999999999999999999th");
    // Unlike numberWords, this and fractionWords put a space on each side, ready to be set into a
    // sentence.
    EXPECT_EQ(N::spokenNumber(1000), " one thousand ");
    EXPECT_EQ(N::fractionWords(1, 3), " one third ");
}

// Pins the sizes of the sets and a few members, so that a symbol lost or added by accident shows
// up.
TEST(LuxTtsEnglishNormalizerTest, CharacterSets) {
    EXPECT_EQ(N::punctuation().size(), 6U);
    EXPECT_EQ(N::vowels().size(), 19U);
    EXPECT_TRUE(N::vowels().count("\u1D7B"));
    // The members are strings, not chars, because marks such as these take two bytes in UTF-8.
    EXPECT_EQ(N::stressMarks(), (std::set<std::string>{"\u02C8", "\u02CC"}));
    EXPECT_EQ(N::voicelessConsonants().size(), 7U);
    EXPECT_TRUE(N::sibilants().count("\u0292"));
    // A repeated character is kept once.
    EXPECT_EQ(N::characterSet("aab"), (std::set<std::string>{"a", "b"}));
}

// Numbers of every written kind in sentences: what reaches the lexicon holds
// no ASCII digit and no listed sign, which it would drop or spell.
TEST(LuxTtsEnglishNormalizerTest, GeneratedNumbersLeaveNoDigitOrSign) {
    namespace gn = tvtest::generated_numbers;
    // The "#" marks where the number goes. It stands at the start, in the middle and at the end,
    // before a word and before a full stop, since the neighbours can change a reading.
    static constexpr std::string_view kTemplates[] = {
        "It said # and then stopped.", "Look at # now.", "Then # came up", "# was all we had.", "We saw #.",
        "Write down # please.",
    };
    // The seed goes into the failure message with the index, so a failing sentence can be traced
    // to its run.
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    // Stops after twelve failures, so that one broken rule does not flood the log.
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        // Every third sentence one of the English shapes whose reading hangs on
        // its form or the words beside it, every fifth of the others a short
        // range ("5-10", "1981-89").
        const std::string number = i % 5 == 4 ? gn::shortRange(random) : gn::anyNumber(random);
        // The number above is drawn even when this sentence does not use it, so leaving that draw
        // out would shift the sentences that follow for the same seed. At i = 14 both conditions
        // hold and the English shape wins.
        const std::string input = i % 3 == 2 ? gn::englishSentence(random).text : gn::fill(gn::pick(random, kTemplates), number);
        const std::string spoken = prepared(input);
        // Returns what should not have survived; an empty string is a pass.
        const std::string left = gn::englishLeft(spoken, gn::Digits::spoken);
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!left.empty()) ++failures;
    }
}

// Digit runs led by a zero ("007", "0042") in sentences are said digit by
// digit, every zero too, as the text normalizer reads them.
TEST(LuxTtsEnglishNormalizerTest, GeneratedZeroLedRunsAreSaidDigitByDigit) {
    namespace gn = tvtest::generated_numbers;
    // None of these holds a digit of its own, so a digit in the output can only come from the
    // generated run.
    static constexpr std::string_view kTemplates[] = {
        "It said # and then stopped.", "Agent # came up", "# was all we had.", "The code is #.", "Dial # please.",
    };
    // The words are written out here, so the expected reading does not depend on the number code
    // under test.
    static constexpr std::string_view kDigitWords[] = {"zero", "one", "two", "three", "four",
                                                       "five", "six", "seven", "eight", "nine"};
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        // Draws of 0 and 0 give one zero and one more digit, such as "07"; draws of 2 and 2 give
        // three zeros and three digits. The later digits may be zeros too, so a run can be zeros
        // throughout.
        std::string digits(static_cast<std::size_t>(1 + gn::below(random, 3)), '0');
        for (int k = gn::below(random, 3); k >= 0; --k) digits += static_cast<char>('0' + gn::below(random, 10));
        std::string said;
        // "0042" becomes "zero zero four two", with single spaces and none at the ends.
        for (const char digit : digits) said += (said.empty() ? "" : " ") + std::string(kDigitWords[digit - '0']);
        const std::string input = gn::fill(gn::pick(random, kTemplates), digits);
        // Squeezed because the expected words are joined by single spaces and are searched for as
        // one substring.
        const std::string spoken = squeezed(prepared(input));
        // Both halves are needed: the words must appear in order, and no digit may be left beside
        // them.
        const bool ok = spoken.find(said) != std::string::npos && spoken.find_first_of("0123456789") == std::string::npos;
        EXPECT_TRUE(ok) << "seed " << seed << " #" << i << ": " << input << " -> " << spoken << " (want " << said << ")";
        if (!ok) ++failures;
    }
}

// Telephone numbers dialled abroad ("+49 30 12345678", "+33 6 12 34 56 78")
// in sentences: "plus", then every digit said one by one in its order, none
// read as a count; no digit or sign left.
TEST(LuxTtsEnglishNormalizerTest, GeneratedCallsAbroadAreSaidDigitByDigit) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kTemplates[] = {
        "Call # today.", "My number in Berlin is #.", "# is the office.", "Ring me on # after lunch.", "Dial # please.",
    };
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        std::string digits;
        // The generator also writes the bare digits through the pointer, so the expected words can
        // be built only after this call.
        const std::string input = gn::fill(gn::pick(random, kTemplates), gn::internationalTelephone(random, &digits));
        std::string said = "plus";
        for (const char digit : digits) said += " " + N::numberWords(digit - '0');
        // The reading puts commas between the digit groups, as in "plus one, two one two". They
        // are taken out because the generated grouping varies and only the order of the digits is
        // checked.
        std::string ungrouped;
        for (const char c : prepared(input)) {
            if (c != ',') ungrouped += c;
        }
        // Squeezed after the commas are gone, since removing one can leave two spaces side by
        // side.
        const std::string spoken = squeezed(ungrouped);
        std::string wrong = gn::englishLeft(spoken, gn::Digits::spoken);
        // A leftover digit or sign is reported first; the missing reading is named only when
        // nothing was left over.
        if (wrong.empty() && spoken.find(said) == std::string::npos) wrong = "want " + said;
        EXPECT_EQ(wrong, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!wrong.empty()) ++failures;
    }
}

}  // namespace
}  // namespace ombrisonic
