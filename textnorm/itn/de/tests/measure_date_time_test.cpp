/*
 * Pins the German measure, date and time converters through golden tables, where an empty expected
 * value means the converter must decline. Beside each table, smaller tests call the helpers that
 * the converters expose, such as the number, day and year readers and the time splitters, so a
 * failure can be traced to one step. Converters are called directly on a phrase here, so extra
 * words usually lead to a decline instead of being kept.
 */
#include "textnorm/testing/Golden.h"
#include "textnorm/itn/de/date.h"
#include "textnorm/itn/de/measure.h"
#include "textnorm/itn/de/time.h"

namespace de = textnorm::itn::de;
using textnorm::test_support::OptionalGolden;

namespace {

// Near pairs mark the limits: "hundert kilometer pro stunde" declines but "einhundert" gives 100,
// and "quadrat meter" reads as two words but not as "quadratmeter". "fünf pro stunde" has no unit
// before "pro" and still reads, while a unit without a number, like "prozent", does not. Large
// scales keep their word, as in "2 millionen t".
TEST(DeMeasure, GoldenTable) {
    const OptionalGolden rows[] = {
        {"fünf kilometer", "5 km"},
        {"Fünf Kilometer", "5 km"},
        {"fünfkilometer", "5 km"},
        {"zwei komma fünf kilogramm", "2,5 kg"},
        {"hundert kilometer pro stunde", std::nullopt},
        {"einhundert kilometer pro stunde", "100 km/h"},
        {"fünf kilometer pro stunde", "5 km/h"},
        {"zehn meter pro sekunde", "10 m/s"},
        {"fünf pro stunde", "5 /h"},
        {"zehn pro minute", "10 /min"},
        {"drei pro quadrat meter", "3 /m²"},
        {"drei quadrat meter", "3 m²"},
        {"drei quadratmeter", std::nullopt},
        {"zwei kubik zentimeter", "2 cm³"},
        {"minus drei volt", "-3 v"},
        {"minus fünf grad", std::nullopt},
        {"zwei millionen tonnen", "2 millionen t"},
        {"null volt", "0 v"},
        {"prozent", std::nullopt},
        {"zwanzig prozent", "20 %"},
        {"drei viertel liter", "3/4 l"},
        {"drei mikrometer", "3 μm"},
        {"zehn kilowattstunden", "10 kwh"},
        {"zwölf fuß", "12 ft"},
        {"drei äpfel meter", std::nullopt},
    };
    textnorm::test_support::expect_table(de::measure::parse, rows);
}

// The number in front of a unit may be a cardinal, a scaled number or a fraction, and unlike the
// cardinal converter it writes "null" as "0". A decimal whose part after "komma" is unreadable is
// refused whole.
TEST(DeMeasure, NumberReader) {
    EXPECT_EQ(de::measure::parse_number(""), std::nullopt);
    EXPECT_EQ(de::measure::parse_number("null"), "0");
    EXPECT_EQ(de::measure::parse_number("fünf millionen"), "5 millionen");
    EXPECT_EQ(de::measure::parse_number("ein halb"), "1/2");
    EXPECT_EQ(de::measure::parse_number("drei komma x"), std::nullopt);
}

// Years said in two halves are joined: "neunzehn achtzig" is 19 * 100 + 80 = 1980, and "neunzehn
// fünf" is 1905. "neun achtzig" is no such pair. Day 32 declines, as does a leading "am", and a
// month needs a day or a year beside it. In the decade rows "achtziger" stays a word.
TEST(DeDate, GoldenTable) {
    const OptionalGolden rows[] = {
        {"erster januar", "1. Jan."},
        {"Erster Januar", "1. Jan."},
        {"erster januar zweitausendzwanzig", "1. Jan. 2020"},
        {"dritter märz neunzehnhundertneunundneunzig", "3. Mär. 1999"},
        {"erster mai zweitausend", "1. Mai 2000"},
        {"vierundzwanzigster dezember", "24. Dez."},
        {"einunddreißigster oktober", "31. Okt."},
        {"zweiunddreißigster januar", std::nullopt},
        {"am ersten januar", std::nullopt},
        {"januar", std::nullopt},
        {"januar zweitausend", "Jan. 2000"},
        {"juli neunzehn achtzig", "Jul. 1980"},
        {"neunzehnhundert achtziger", "1900 achtziger"},
        {"neunzehn achtziger", "19 achtziger"},
        {"blau achtziger", std::nullopt},
        {"neunzehn achtzig", "1980"},
        {"neunzehnachtzig", "1980"},
        {"zwanzig zwanzig", "2020"},
        {"neunzehn fünf", "1905"},
        {"zweitausendzwanzig", "2020"},
        {"fünf", std::nullopt},
        {"neun achtzig", std::nullopt},
    };
    textnorm::test_support::expect_table(de::date::parse, rows);
}

// parse_day accepts several ordinal endings, but needs both parts: "te" has no number before the
// ending and "drei" has no ending.
TEST(DeDate, DayAndYearReaders) {
    const std::pair<const char*, int> days[] = {
        {"erste", 1},  {"ersten", 1}, {"erster", 1},  {"dritte", 3},
        {"dritten", 3}, {"siebten", 7}, {"achte", 8}, {"zwanzigsten", 20},
        {"einunddreißigster", 31}};
    for (const auto& [text, day] : days) {
        const auto value = de::date::parse_day(text);
        // Stops before the dereference below if the day was not read.
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(*value == day) << text;
    }
    EXPECT_FALSE(de::date::parse_day("te").has_value());
    EXPECT_FALSE(de::date::parse_day("drei").has_value());
    EXPECT_TRUE(de::date::parse_year("tausend neunhundert") == 1900);
    // A number alone does not make a year: "hundert zwanzig" would be 120 and is refused.
    EXPECT_FALSE(de::date::parse_year("hundert zwanzig").has_value());
    EXPECT_FALSE(de::date::parse_year("eins zwei drei").has_value());
}

// Groups follow the stages of time::parse. "zehn uhr fünf minuten" has no seconds, and the later
// stage for "uhr" cannot read "fünf minuten" as a minute, so it declines. "sekundenlang" fails
// because the seconds word must end the text. "fünfundzwanzig uhr" passes, as hours have no upper
// bound of 24.
TEST(DeTime, GoldenTable) {
    const OptionalGolden rows[] = {
        {"drei", std::nullopt},
        {"drei uhr", "3 Uhr"},
        {"Drei Uhr", "3 Uhr"},
        {"ein uhr", "1 Uhr"},
        {"null uhr", "0 Uhr"},
        {"drei uhr zehn", "03:10 Uhr"},
        {"drei uhr null", "03:00 Uhr"},
        {"drei uhr sechzig", std::nullopt},
        {"fünfundzwanzig uhr", "25 Uhr"},
        {"zehn uhr fünf minuten sieben sekunden", "10:05:07 Uhr"},
        {"zehn uhr eine minute eine sekunde", "10:01:01 Uhr"},
        {"zehn uhr fünf minuten sieben sekunden m e z", "10:05:07 Uhr mez"},
        {"zehn uhr fünf minuten sieben sekunden und dann", std::nullopt},
        {"zehn uhr fünf minuten sieben sekundenlang", std::nullopt},
        {"zehn uhr fünf minuten", std::nullopt},
        {"halb drei", "02:30 Uhr"},
        {"halb eins", "00:30 Uhr"},
        {"viertel vor drei", "02:45 Uhr"},
        {"viertel vor eins", "00:45 Uhr"},
        {"viertel vor sieben morgens", "06:45 Uhr morgens"},
        {"viertel nach drei", "03:15 Uhr"},
        {"viertel nach drei m e z abends", "03:15 Uhr abends mez"},
        {"viertel nach drei abends m e z", std::nullopt},
        {"zehn vor drei", "02:50 Uhr"},
        {"zehn nach drei", "03:10 Uhr"},
        {"zehn nach drei u t c", "03:10 Uhr utc"},
        {"halb drei nachts", std::nullopt},
        {"drei uhr nachmittags", std::nullopt},
        {"drei uhr abends", "3 Uhr abends"},
        {"zehn vor halb drei", std::nullopt},
        {"drei uhr zehn m e z", "03:10 Uhr mez"},
        {"drei uhr m e z", "3 Uhr mez"},
        {"drei uhr abends m e z", "3 Uhr abends mez"},
        {"dreiuhr", "3 Uhr"},
        {"dreiuhrzehn", "03:10 Uhr"},
        {"dreiuhrzehnutc", "03:10 Uhr utc"},
        {"dreiuhrsiebzigutc", std::nullopt},
    };
    textnorm::test_support::expect_table(de::time::parse, rows);
}

// Minutes before "vor" and "nach" count 1 to 59; more is no clock time.
TEST(DeTime, MinuteOfSixtyOrMoreBeforeVorOrNach) {
    EXPECT_EQ(de::time::parse("siebzig vor drei"), std::nullopt);
    EXPECT_EQ(de::time::parse("sechzig nach drei"), std::nullopt);
    // The largest minute allowed: 60 - 59 = 1, in the hour before three. Seventy would have given
    // a negative minute.
    EXPECT_EQ(de::time::parse("neunundfünfzig vor drei"), "02:01 Uhr");
}

// 10^18 fits in a signed 64-bit integer, whose top is about 9.2 * 10^18, and 10^19 does not. The
// last row checks that the limit also holds for "halb", which reads its hour by another route than
// "uhr".
TEST(DeTime, HoursBeyondSixtyFourBitsAreNoClockNumbers) {
    EXPECT_EQ(de::time::parse("eine trillion uhr"), "1000000000000000000 Uhr");
    EXPECT_EQ(de::time::parse("zehn trillionen uhr"), std::nullopt);
    EXPECT_EQ(de::time::parse("halb zehn trillionen"), std::nullopt);
}

TEST(DeTime, Splitters) {
    const auto zone = de::time::split_zone_letters("drei uhr m e z");
    EXPECT_EQ(zone.text, "drei uhr");
    EXPECT_EQ(zone.suffix, "mez");
    // All three words are single letters, so taking them as a zone would leave no time in front.
    EXPECT_FALSE(de::time::split_zone_letters("a b c").suffix.has_value());
    // One letter is too few for a zone and stays in the text.
    EXPECT_FALSE(de::time::split_zone_letters("drei uhr z").suffix.has_value());
    const auto period = de::time::split_day_period("sieben morgens");
    EXPECT_EQ(period.text, "sieben");
    EXPECT_EQ(period.suffix, "morgens");
    EXPECT_FALSE(de::time::split_day_period("sieben").suffix.has_value());
    // Outer spaces are trimmed before the special words are compared, so " einer " still counts as
    // one.
    EXPECT_TRUE(de::time::parse_clock_number(" einer ") == 1);
    EXPECT_TRUE(de::time::parse_clock_number("null") == 0);
}

}  // namespace
