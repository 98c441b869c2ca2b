/*
 * Checks that text marked with a kind, such as ordinal, date or fraction, is turned into the
 * English words a voice should say. Most cases are rows of one table, run through the static
 * interpret call with an optional date format. The other tests pin what happens at the edge of
 * signed 64-bit numbers and when eight threads call at once. A pattern runs through the table:
 * content that can't be read as its kind usually comes back exactly as it went in.
 */
#include "ombrisonic/tts/frontend/SayAsInterpreter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ombrisonic {
namespace {

// One call and its result: the first three fields are the arguments of interpret in order, and the
// last is the full text it must return.
struct SayAsRow {
    const char* content;
    const char* kind;
    // Field order for dates, in either letter case. Without one, or with an unknown order such as
    // "xyz", month, day, year applies, so "1/2/2003" is January second.
    std::optional<std::string> format;
    const char* expected;
};

TEST(SayAsInterpreterTest, Table) {
    // Near neighbours in the table mark where a rule changes. Years from 2000 to 2009 are read as
    // a whole number ("two thousand seven"), while 2010 splits into two pairs ("twenty ten"), and
    // 1905 needs "oh" before its last digit. In fractions, 2 and 4 have their own words, half and
    // quarter, and a numerator above one makes them plural. Content that can't be read keeps even
    // its outer spaces, as " abc " shows for a year, whereas " 42 " and " Cardinal " are trimmed
    // before they are matched. Digits without a single digit give an empty string instead.
    const SayAsRow rows[] = {
        {" 42 ", " Cardinal ", std::nullopt, "forty-two"},
        {"-17", "number", std::nullopt, "minus seventeen"},
        {"abc", "cardinal", std::nullopt, "abc"},
        {"5-3", "cardinal", std::nullopt, "5-3"},
        {"1,234", "cardinal", std::nullopt, "one thousand two hundred thirty-four"},
        {"3.5", "cardinal", std::nullopt, "thirty-five"},
        {"105", "cardinal", std::nullopt, "one hundred five"},
        {"1000000", "cardinal", std::nullopt, "one million"},
        {"1", "ordinal", std::nullopt, "first"},
        {"12", "ordinal", std::nullopt, "twelfth"},
        {"20", "ordinal", std::nullopt, "twentieth"},
        {"21", "ordinal", std::nullopt, "twenty-first"},
        {"3rd", "ordinal", std::nullopt, "third"},
        {"42", "ordinal", std::nullopt, "forty-second"},
        {"24", "ordinal", std::nullopt, "twenty-fourth"},
        {"77", "ordinal", std::nullopt, "seventy-seventh"},
        {"100", "ordinal", std::nullopt, "one hundredth"},
        {"101", "ordinal", std::nullopt, "one hundred first"},
        {"111", "ordinal", std::nullopt, "one hundred eleventh"},
        {"112", "ordinal", std::nullopt, "one hundred twelfth"},
        {"0", "ordinal", std::nullopt, "zeroth"},
        {"1999", "year", std::nullopt, "nineteen ninety-nine"},
        {"2000", "year", std::nullopt, "two thousand"},
        {"2007", "year", std::nullopt, "two thousand seven"},
        {"2010", "year", std::nullopt, "twenty ten"},
        {"2024", "year", std::nullopt, "twenty twenty-four"},
        {"1900", "year", std::nullopt, "nineteen hundred"},
        {"1000", "year", std::nullopt, "ten hundred"},
        {"1905", "year", std::nullopt, "nineteen oh five"},
        {"999", "year", std::nullopt, "nine hundred ninety-nine"},
        {"10000", "year", std::nullopt, "ten thousand"},
        {" abc ", "year", std::nullopt, " abc "},
        {"12a3", "digits", std::nullopt, "one two three"},
        {"007", "digits", std::nullopt, "zero zero seven"},
        {"abc", "digits", std::nullopt, ""},
        {"+1 (555) 010-9999", "telephone", std::nullopt,
         "one five five five zero one zero nine nine nine nine"},
        {"12/25/2024", "date", std::nullopt, "December twenty-fifth twenty twenty-four"},
        {"25/12/2024", "date", std::string("DMY"), "twenty-fifth December twenty twenty-four"},
        {"2024-12-25", "date", std::string("ymd"), "twenty twenty-four December twenty-fifth"},
        {"12/25", "date", std::string("md"), "December twenty-fifth"},
        {"13/01/2024", "date", std::nullopt, "13/01/2024"},
        {"2024", "date", std::string("mdy"), "2024"},
        {"March 5", "date", std::string("d"), "fifth"},
        {"1/2/2003", "date", std::string("xyz"), "January second two thousand three"},
        {"no date", "date", std::nullopt, "no date"},
        {"3:00", "time", std::nullopt, "three o'clock"},
        {"3:05", "time", std::nullopt, "three oh five"},
        {"14:30", "time", std::nullopt, "fourteen thirty"},
        {"10:15:30", "time", std::nullopt, "ten fifteen"},
        {"5'30\"", "time", std::nullopt, "five minutes thirty seconds"},
        {"1'", "time", std::nullopt, "one minute"},
        {"1\"", "time", std::nullopt, "one second"},
        {"0'0\"", "time", std::nullopt, "0'0\""},
        {"noon", "time", std::nullopt, "noon"},
        {"1/2", "fraction", std::nullopt, "one half"},
        {"3/4", "fraction", std::nullopt, "three quarters"},
        {"1/4", "fraction", std::nullopt, "one quarter"},
        {"3/2", "fraction", std::nullopt, "three halves"},
        {"2/3", "fraction", std::nullopt, "two thirds"},
        {"1/8", "fraction", std::nullopt, "one eighth"},
        {"5/8", "fraction", std::nullopt, "five eighths"},
        {"1/5", "fraction", std::nullopt, "one fifth"},
        {"2 3/4", "fraction", std::nullopt, "two and three quarters"},
        {"1 1/2", "fraction", std::nullopt, "one and one half"},
        {"1+1/2", "fraction", std::nullopt, "one and one half"},
        {"1/0", "fraction", std::nullopt, "1/0"},
        {"x/2", "fraction", std::nullopt, "x/2"},
        {"NASA", "characters", std::nullopt, "N A S A"},
        {"NASA", "spell-out", std::nullopt, "N A S A"},
        {"a b", "characters", std::nullopt, "a   b"},
        {" 12 Main St ", "address", std::nullopt, " 12 Main St "},
    };
    for (const auto& row : rows) {
        // The kind and content are printed on failure, because the same content, such as "NASA" or
        // "2024", stands in more than one row.
        EXPECT_EQ(SayAsInterpreter::interpret(row.content, row.kind, row.format), row.expected)
            << row.kind << ": " << row.content;
    }
}

// A cardinal passes through a signed 64-bit range, from -9223372036854775808 to
// 9223372036854775807, so the cases sit on its lower end and one step past its upper end.
TEST(SayAsInterpreterTest, LimitsOfSixtyFourBits) {
    EXPECT_EQ(SayAsInterpreter::interpret("1000000000000000", "cardinal"), "one quadrillion");
    // The spell-out rules write 10^18 and beyond in digits; callers see the digits that remain.
    EXPECT_EQ(SayAsInterpreter::interpret("-9223372036854775808", "cardinal"), "-9223372036854775808");
    // One more than the largest signed 64-bit value. The digits must come back whole, neither
    // wrapped to a negative number nor cut to the maximum.
    EXPECT_EQ(SayAsInterpreter::interpret("9223372036854775808", "cardinal"), "9223372036854775808");
}

// The call is static and takes no object, so any state it kept between calls would be common to
// all threads. Eight threads with 50 calls each give such state a chance to spoil a result.
TEST(SayAsInterpreterTest, ThreadsShareNothing) {
    std::vector<std::thread> threads;
    // Sized before the first thread starts and not resized later, so the references the threads
    // write through stay valid.
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value, since the loop goes on changing its own copy. Each
        // thread writes just its own element, which needs no lock.
        threads.emplace_back([&results, i] {
            for (int k = 0; k < 50; ++k) results[i] = SayAsInterpreter::interpret("1234", "cardinal");
        });
    }
    // Joining comes before the results are read; it also keeps the vector from destroying a thread
    // that is still joinable, which would end the program.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "one thousand two hundred thirty-four");
}

}  // namespace
}  // namespace ombrisonic
