// English grammars end to end: sentences mixing the classes, with punctuation
// around the tokens, and the input spans each token came from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

// One input and the whole text expected for it, compared exactly, so unread words, spaces and
// punctuation count too.
struct SentenceRow {
    const char* input;
    const char* spoken;
};

// Neighbouring tokens must not disturb each other, and the sentence's own marks must survive: the
// full stop after "-7." stays a mark, while the one in "12.5%" is read as "point".
TEST(EnglishGrammar, SentencesMixingClasses) {
    // Several rows pin readings that depend on form or context. "1,234,567" and "9999" are read as
    // quantities, but "98765" and "00123" digit by digit. "2019" after "in" is a year. A Roman
    // numeral is a plain number after "chapter" and an ordinal after "Henry". Units follow the
    // amount, so "£3.01" ends in "penny".
    const SentenceRow rows[] = {
        {"I paid $12.50 on 3/14/2024 at 5:30 pm.",
         "I paid twelve dollars fifty cents on march fourteenth twenty twenty four at five thirty PM."},
        {"We sold 1,000,000,000,000,000 units, not -7.", "We sold one quadrillion units, not minus seven."},
        {"It was 1,234,567 or 9999.", "It was one million two hundred thirty four thousand five hundred and sixty seven or nine thousand nine hundred and ninety nine."},
        {"Account 00123 and code 98765 stay digits.",
         "Account zero zero one two three and code nine eight seven six five stay digits."},
        {"It was the 3rd time; the 1,000th visitor came.", "It was the third time; the one thousandth visitor came."},
        {"Mix 1/2 cup with 2 3/4 cups.", "Mix one half cup with two and three quarters cups."},
        {"The rate rose to 12.5% in 2019.", "The rate rose to twelve point five percent in twenty nineteen."},
        {"Pi is -3.14 roughly", "Pi is minus three point one four roughly"},
        {"Send £3.01 or ¥100 or US$2 now.", "Send three pounds one penny or one hundred yen or two us dollars now."},
        {"We got $1 and $0.50 and $1,000,050", "We got one dollar and fifty cents and one million and fifty dollars"},
        {"She ran 10 km in 1 h.", "She ran ten kilometers in one hour."},
        {"Drive at 60km/h please", "Drive at sixty kilometers per hour please"},
        {"Meet me on January 5, 2024 at 10:00.", "Meet me on january fifth, twenty twenty four at ten o'clock."},
        {"Meet me on Jan 5 or 2024-01-05 or 7/4/05.",
         "Meet me on january fifth or january fifth twenty twenty four or july fourth zero five."},
        {"At 7pm, 10:05 or 7.30 a.m. we left.", "At seven PM, ten oh five or seven thirty AM we left."},
        {"Ask Dr. Smith about (12) items!", "Ask doctor Smith about (twelve) items!"},
        {"\"Hello\", she said: 42?", "\"Hello\", she said: forty two?"},
        {"Call +1 (555) 123-4567 or (030) 1234567.",
         "Call plus one, five five five, one two three, four five six seven or zero three zero, one two three four five six seven."},
        {"Read chapter XIV and Section ix about Henry VIII.", "Read chapter fourteen and Section nine about Henry eighth."},
        {"Ping 192.168.0.1 now", "Ping one nine two dot one six eight dot zero dot one now"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed input tells which
    // row failed.
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "en"), row.spoken) << row.input;
}

// A number with a glued "s" can mean a decade or seconds, and the words before it decide. "the",
// "their" or "early" give a decade, "wait", "after" or "took" give seconds, and "1900s" standing
// alone is a decade.
TEST(EnglishGrammar, DecadesAreDecadesAndSecondsAfterTimeWords) {
    // "Wait 30s; 80s music plays" holds both readings, so "Wait" must not reach past the
    // semicolon. In "It took 1995s" the number is also read as a quantity, not in the year style
    // of "nineteen nineties".
    const SentenceRow rows[] = {
        {"the 1990s", "the nineteen nineties"},
        {"in the '80s", "in the eighties"},
        {"the 2010s", "the twenty tens"},
        {"1900s", "nineteen hundreds"},
        {"The 2000s were loud.", "The two thousands were loud."},
        {"Music of the 80s, again", "Music of the eighties, again"},
        {"People in their 30s and The 60s", "People in their thirties and The sixties"},
        {"Back in the early '70s!", "Back in the early seventies!"},
        {"wait 30s", "wait thirty seconds"},
        {"Retry after 30s or 5 s.", "Retry after thirty seconds or five seconds."},
        {"Wait 30s; 80s music plays", "Wait thirty seconds; eighties music plays"},
        {"It took 1995s", "It took one thousand nine hundred and ninety five seconds"},
    };
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "en"), row.spoken) << row.input;
}

// Three fields are read as a duration and two as a time of day, so "10:30:15" has hours, minutes
// and seconds, but "10:30 am" is "ten thirty AM". Each unit agrees with its own number: "2:01:01"
// gives "two hours one minute and one second".
TEST(EnglishGrammar, TimesWithSecondsAndZones) {
    // A zone is written in capitals even when the input has "est". The last row holds the limits:
    // hour 24 and minute 60 are not read, and the text stays as written instead of being read in
    // part.
    const SentenceRow rows[] = {
        {"10:30:15", "ten hours thirty minutes and fifteen seconds"},
        {"It ran 1:02:03 and 2:01:01.", "It ran one hour two minutes and three seconds and two hours one minute and one second."},
        {"5:30 pm EST", "five thirty PM EST"},
        {"10:30 am", "ten thirty AM"},
        {"Call at 10:00 UTC or 7 p.m. est, ok?", "Call at ten o'clock UTC or seven PM EST, ok?"},
        {"Lunch at 12:15pm PST.", "Lunch at twelve fifteen PM PST."},
        {"Clock 24:00:00 and 10:60:00 stay", "Clock 24:00:00 and 10:60:00 stay"},
    };
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "en"), row.spoken) << row.input;
}

// Parts of an address are either kept as lower-case words ("example", "com") or written in
// capitals ("WWW", "UK", "HTML"). Digits are read singly, so "user_42" ends in "four two", and
// "jpg" becomes "jpeg".
TEST(EnglishGrammar, EmailAndWebAddresses) {
    // A full stop that ends the sentence is not part of the address: "index.html." is read up to
    // "HTML" and keeps its last mark, where the inner one becomes "dot".
    const SentenceRow rows[] = {
        {"jane@example.com", "jane at example dot com"},
        {"https://www.example.com/path", "HTTPS colon slash slash WWW dot example dot com slash path"},
        {"Mail Jane.Doe@Example.co.uk today.", "Mail jane dot doe at example dot co dot UK today."},
        {"Write to user_42@example.xyz", "Write to user underscore four two at example dot XYZ"},
        {"See www.example.de/docs/index.html.", "See WWW dot example dot DE slash docs slash index dot HTML."},
        {"Go to example.com/docs/index.php", "Go to example dot com slash docs slash index dot PHP"},
        {"Try ftp://ftp.example.org", "Try FTP colon slash slash FTP dot example dot org"},
        {"Open photo.jpg and my-site.de", "Open photo dot jpeg and my dash site dot DE"},
        {"www.zoraza.example.com", "WWW dot ZORAZA dot example dot com"},
    };
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "en"), row.spoken) << row.input;
}

// The first check is the contrast to the loop: "A4" is split and read, while the texts below must
// come back byte for byte, including the empty one and the one of two spaces.
TEST(EnglishGrammar, TextNothingReadsComesBackUnchanged) {
    // A decimal point inside a longer word stays as written (letters glued
    // before a number are read: "Room A four is next to B six.").
    EXPECT_EQ(normalize_lang("Room A4 is next to B6.", "en"), "Room A four is next to B six.");
    // "Mr.Smith" has no space after its full stop and so is not expanded, unlike "Dr. Smith" in
    // the sentence table.
    for (const char* text : {"see v1.2.3.4.5 now", "12-34-56", "U.S.A or Mr.Smith", "@home", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "en"), std::string(text)) << text;
    }
}

// Checks the joined text first and then the pieces, so a wrong span can be told from a wrong
// reading.
TEST(EnglishGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "I paid $12.50, at 5:30 pm (Jan 5).";
    auto aligned = normalize_aligned(input, "en");
    // ASSERT leaves the test here when there is no result; the lines below dereference it.
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "I paid twelve dollars fifty cents, at five thirty PM (january fifth).");
    // Each row gives the input slice, its spoken form and its class, in text order. A token may
    // contain a space ("5:30 pm"), but the spaces between tokens have no row. Marks around a token
    // get rows of their own, so "Jan 5" comes without its brackets.
    spanchecks::expectSpans(input, *aligned, {
        {"I", "I", "word"},
        {"paid", "paid", "word"},
        {"$12.50", "twelve dollars fifty cents", "money"},
        {",", ",", "punctuation"},
        {"at", "at", "word"},
        {"5:30 pm", "five thirty PM", "time"},
        {"(", "(", "punctuation"},
        {"Jan 5", "january fifth", "date"},
        {")", ")", "punctuation"},
        {".", ".", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
