/*
 * Pins the rewriter's output with tables of input and expected text, compared character for
 * character. Each row passes through one helper that decodes the string to code points and calls
 * the static rewrite, so rows share no state and their order does not matter. The expected strings
 * often keep digits, since the model reads plain numbers itself. Rows whose output equals their
 * input matter as much as the others: they mark where a rule must decline.
 */
#include "ombrisonic/tts/frontend/TreskoTextRewriter.h"

#include "FrontendText.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

std::string rewritten(const std::string& text) { return TreskoTextRewriter::rewrite(detail::scalarsOf(text)); }

// Uses EXPECT_EQ, so a wrong row does not stop the rows after it, and prints the input to tell
// which row failed. The comparison is by content, because one side is a std::string.
void expectRewrites(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [input, expected] : rows) EXPECT_EQ(rewritten(input), expected) << input;
}

// Double spaces survive, so words cannot simply be split and rejoined with one space. The "ending
// in -" rule needs a digit in the code: "-AB12" is spelled out, "-ABC" stays. In the same way "$x
// million" stays because no number follows the sign.
TEST(TreskoTextRewriterTest, WordLoop) {
    expectRewrites({
        {"", ""},
        {"a  b", "a  b"},
        {"plain words stay", "plain words stay"},
        {"Lt Col.", "Lieutenant Colonel."},
        {"Lt", "Lieutenant"},
        {"card ending in -4821.", "card ending in four eight two one."},
        {"it ends in -AB12", "it ends in A B one two"},
        {"ending in -ABC", "ending in -ABC"},
        {"$5 million,", "5 million dollars,"},
        {"$x million", "$x million"},
    });
}

// Scale words are put between groups of three digits, and the digits stay: 1234567 gives "1
// million 234 thousand 567". 2024 and 1,999 come out as bare four digits, while 2100 is split.
// Twelve digits is the longest number split here; 1000000000000 passes through. A leading zero
// turns the digits into words, but "0.5" is a decimal.
TEST(TreskoTextRewriterTest, Numbers) {
    // Small pairs such as "20-10" read as "to" in either order, but a shortened year must rise:
    // "1990-95" is read, "1995-90" is not. In slashed dates a number above 12 can only be the day,
    // which settles "2/25/2015" and "25/2/2015"; "13/13/2015" has no month and stays.
    expectRewrites({
        {"1234567", "1 million 234 thousand 567"},
        {"2,000,000", "2 million"},
        {"100000000000", "100 billion"},
        {"2024", "2024"},
        {"1,999", "1999"},
        {"2100", "2 thousand 100"},
        {"3.14", "3 point 1 4"},  // the digits after the point one by one
        {"2.05 and 12.75", "2 point 0 5 and 12 point 7 5"},
        {"-5", "minus 5"},
        {"5,", "5,"},
        {"1e6", "1e6"},
        {"1000000000000", "1000000000000"},
        {"999999999999", "999 billion 999 million 999 thousand 999"},
        {"0", "0"},
        {"05", "zero five"},
        {"007.", "zero zero seven."},
        {"0.5", "0 point 5"},
        {"1,000,", "1 thousand,"},
        {"5.", "5."},
        {"3-4", "3 to 4"},  // a range or a score, in any order
        {"10-20", "10 to 20"},
        {"20-10", "20 to 10"},
        {"5-10", "5 to 10"},
        {"won 2 - 0.", "won 2 to 0."},
        {"$2.50/hr", "2 dollars and 50 cents per hour"},
        {"$3/kg.", "3 dollars per kilogram."},
        {"$3/parsec", "$3/parsec"},
        {"2/25/2015", "February 25 2015"},
        {"25/2/2015,", "25 February 2015,"},
        {"13/13/2015", "13/13/2015"},
        {"1990-95", "1990 to 95"},
        {"1995-90", "1995-90"},
        {"1990-2000", "1990 to 2000"},
        {"2943-69", "2943 to 69"},
        {"2150-2210", "2150 to 2210"},
        {"3010-45", "3010-45"},
        {"5-year-old", "5-year-old"},
        {"1,000-page", "1 thousand-page"},
        {"555-1234", "555-1234"},
    });
    // Calls the number step directly to check that it hands trailing punctuation back apart from
    // the number, as code points, instead of dropping it.
    const auto formatted = TreskoTextRewriter::formatNumber(U"5,");
    // Must be an ASSERT: the lines below dereference the result, which is undefined when it is
    // empty.
    ASSERT_TRUE(formatted);
    EXPECT_EQ(formatted->first, "5");
    EXPECT_EQ(formatted->second, U",");
}

// The model reads digits but not a decade's "s" or a clock's colon.
TEST(TreskoTextRewriterTest, DecadesAndClockTimesInWords) {
    // A decade needs a year ending in zero, so "1995s" stays. A clock time needs a valid hour and
    // two-digit minutes: "25:61" and "10:305" fall through to the "to" reading of a ratio.
    expectRewrites({
        {"the 1990s.", "the nineteen nineties."},
        {"the '80s", "the eighties"},
        {"the 2000s", "the two thousands"},
        {"at 10:30", "at ten thirty"},
        {"at 10:05, then 7:00!", "at ten oh five, then seven o'clock!"},
        {"1995s", "1995s"},
        {"25:61", "25 to 61"},
        {"10:305", "10 to 305"},
        // "N0s" the words around make seconds; a decade or an age after "the", "her"...
        {"Rest 30s between sets.", "Rest 30 seconds between sets."},
        {"wait 20s.", "wait 20 seconds."},
        {"It happened 40s ago", "It happened 40 seconds ago"},
        {"for 30s, then stop", "for 30 seconds, then stop"},
        {"known for 80s hits", "known for eighties hits"},
        {"in her 30s between jobs", "in her thirties between jobs"},
        {"the 30s", "the thirties"},
    });
}

// Two decimals are cents, one is a plain decimal: "$1.50" gives "1 dollar and 50 cents", "$3.5"
// gives "3 point 5 dollars". A zero part is dropped on either side, as in "$0.99" and "$2.00". An
// amount of one takes the singular, and a sign with no digits stays as written.
TEST(TreskoTextRewriterTest, Money) {
    expectRewrites({
        {"$20", "20 dollars"},
        {"€1", "1 euro"},
        {"5¢", "5 cents"},
        {"1¢", "1 cent"},
        {"20€", "20 euros"},
        {"¥3", "3 yen"},
        {"$1,000", "1 thousand dollars"},
        {"$3.5", "3 point 5 dollars"},
        {"$1.50", "1 dollar and 50 cents"},
        {"$0.99", "99 cents"},
        {"$0.01", "1 cent"},
        {"$2.00", "2 dollars"},
        {"$1,250.05", "1 thousand 250 dollars and 5 cents"},
        {"£3.20", "3 pounds and 20 cents"},
        {"$5m.", "5 million dollars."},
        {"€1.5bn", "1 point 5 billion euros"},
        {"-$5", "minus 5 dollars"},
        {"$", "$"},
        {"$bn", "$bn"},
        {"$1.5bn", "1 point 5 billion dollars"},
    });
}

// A leading plus or zero marks spaced groups as a telephone number, said in words with commas
// between groups; "555 1234" has neither and is read as two numbers. "2024-01-15" is a possible
// date and stays, but month 13 rules out "2024-13-45", so its four-digit group is spelled out.
TEST(TreskoTextRewriterTest, PhonesAndDigitGroups) {
    expectRewrites({
        {"+44 20 7946 0958.", "plus four four, two zero, seven nine four six, zero nine five eight."},
        {"020 7946", "zero two zero, seven nine four six"},
        {"555 1234", "555 1 thousand 234"},
        {"0171 555 1234, call", "zero one seven one, five five five, one two three four, call"},
        {"1999 2000", "1999 2000"},
        {"2019 2020 2021", "2019 2020 2021"},
        {"+1", "plus 1"},
        {"555-867-5309", "555 867 5 3 0 9"},
        {"12_34_5678", "12 underscore 34 underscore 5 6 7 8"},
        {"2024-01-15", "2024-01-15"},
        {"15-01-2024", "15-01-2024"},
        {"2024-13-45", "2 0 2 4 13 45"},
        {"1--2", "1--2"},
    });
}

TEST(TreskoTextRewriterTest, Addresses) {
    expectRewrites({
        {"info.desk+news@mail.example.co.uk.", "info dot desk plus news at mail dot example dot co dot U-K."},
        {"my-name@my-site.io", "my dash name at my dash site dot I-O"},
        // The address rules decline; the last rule splits at the at sign.
        {"bad!x@mail.com", "bad!x at mail dot com"},
        {"a@b.com@c", "a at b dot com at c"},
        {"@home", "at home"},
        {"x@single", "x at single"},
        {"https://www.example.com/docs/part2.",
         "H-T-T-P-S colon slash slash W-W-W dot example dot com slash docs slash part 2."},
        {"http://ab.example.org", "H-T-T-P colon slash slash A-B dot example dot org"},
        {"example.io", "example dot I-O"},
        {"file.txt", "file.txt"},
        {"notes.zip", "notes dot zip"},
        {"example.com?", "example dot com?"},
        // Ports, paths and query strings are read too; the model cannot read them as written.
        {"example.com?q=1", "example dot com question mark q equals 1"},
        {"http://localhost:8080/api", "H-T-T-P colon slash slash localhost colon 8 0 8 0 slash api"},
        {"https://example.com/search?q=tts&page=2.",
         "H-T-T-P-S colon slash slash example dot com slash search question mark q equals tts and page equals 2."},
        {"http://127.0.0.1:3000/", "H-T-T-P colon slash slash 1 2 7 dot 0 dot 0 dot 1 colon 3 0 0 0 slash"},
        {"example.com:", "example dot com:"},
        {"done.It", "done.It"},
        {"https://done.It", "H-T-T-P-S colon slash slash done dot I-T"},
        {"www.Example.Com", "W-W-W dot Example dot Com"},
        {"example.com\"", "example.com\""},
        // Other schemes, and hosts a port makes addresses of without one.
        {"ftp://files.example.com/pub/readme.txt",
         "F-T-P colon slash slash files dot example dot com slash pub slash readme dot txt"},
        {"SFTP://host.example.org:22/data", "S-F-T-P colon slash slash host dot example dot org colon 2 2 slash data"},
        {"localhost:5000", "localhost colon 5 0 0 0"},
        {"localhost:5000/api?q=1&x=2.", "localhost colon 5 0 0 0 slash api question mark q equals 1 and x equals 2."},
        {"10.0.0.1:8080", "1 0 dot 0 dot 0 dot 1 colon 8 0 8 0"},
        {"example.com:8443/login?user=a&next=b",
         "example dot com colon 8 4 4 3 slash login question mark user equals a and next equals b"},
        {"https://example.com/q?a=1&b=2&c=3",
         "H-T-T-P-S colon slash slash example dot com slash q question mark a equals 1 and b equals 2 and c equals 3"},
        {"localhost", "localhost"},
        {"10.0.0.1", "10.0.0.1"},
    });
}

// Abbreviations match by case ("jan." stays) and lose only their own period, so "Jan.!" keeps the
// exclamation mark. A stretched letter shrinks to one, not two: "goood" gives "god". Capitals,
// "Hmmm" and "zzz" are exempt. A slash between plain words becomes a space, but units such as
// "km/h" keep it.
TEST(TreskoTextRewriterTest, AbbreviationsElongationsAndFallback) {
    expectRewrites({
        {"Jan.", "January"},
        {"Dept.,", "Department,"},
        {"Sgt", "Sergeant"},
        {"w/o", "without"},
        {"Jan.!", "January!"},
        {"Mr.", "Mr."},
        {"jan.", "jan."},
        {"Sooooo!", "So!"},
        {"Ahhh", "Ah"},
        {"wheee", "whe"},
        {"goood", "god"},
        {"Hmmm", "Hmmm"},
        {"NOOO", "NOOO"},
        {"ooo", "o"},
        {"OOO", "OOO"},
        {"zzz", "zzz"},
        {"and/or", "and or"},
        {"his/her.", "his her."},
        {"yes/no/maybe", "yes no maybe"},
        {"mg/dL", "mg/dL"},
        {"km/h", "km/h"},
        {"A/B", "A/B"},
        {"A+", "A plus"},
        {"2+2", "2 plus 2"},
        {"R&D+", "R and D plus"},
    });
}

}  // namespace
}  // namespace ombrisonic
