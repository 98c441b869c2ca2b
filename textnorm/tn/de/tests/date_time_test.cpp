#include "textnorm/tn/de/date.h"
#include "textnorm/tn/de/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::de {
namespace {

using test_support::OptionalGolden;

constexpr const char* k2024 = "zweitausendvierundzwanzig";

std::string with2024(const char* day_month) {
    return std::string(day_month) + " " + k2024;
}

TEST(GermanDate, Decades) {
    const OptionalGolden rows[] = {
        {"1990s", "die neunzehnhundertneunziger Jahre"},
        {"1100s", "die elfhunderter Jahre"},
        {"1000s", "die eintausender Jahre"},
        {"2000s", "die zweitausender Jahre"},
        {"1995s", std::nullopt},
        {"0990s", std::nullopt},
        {"990s", std::nullopt},
        {"1990S", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanDate, DayAndGermanMonth) {
    const OptionalGolden rows[] = {
        {"5. januar", "fünfter Januar"},
        {"5. Januar 2024", with2024("fünfter Januar")},
        {"5. Januar 2024.", with2024("fünfter Januar")},
        {"31. Dezember 1999", "einunddreißigster Dezember neunzehnhundertneunundneunzig"},
        {"3. Oktober 1990", "dritter Oktober neunzehnhundertneunzig"},
        {"1. Mai 1900", "erster Mai neunzehnhundert"},
        {"1. Mai 1066", "erster Mai eintausendsechsundsechzig"},
        {"5. M\u00E4rz", "fünfter März"},
        {"5. M\u00C4RZ", "fünfter März"},
        {"1. maerz", "erster März"},
        {"5 januar 2024", std::nullopt},
        {"32. januar", std::nullopt},
        {"5. jan. 2024", std::nullopt},
        {"5. m\u00E4rz", "fünfter März"},
        {"5. januar 24", std::nullopt},
        {"5. januar 2024 abends", std::nullopt},
        {"Januar", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

// After an article the day takes its case; the article stays as written.
TEST(GermanDate, AfterAnArticle) {
    const OptionalGolden rows[] = {
        {"am 3. Oktober", "am dritten Oktober"},
        {"Am 3. Oktober 2024", "Am dritten Oktober zweitausendvierundzwanzig"},
        {"vom 1. M\u00E4rz", "vom ersten März"},
        {"zum 03.10.1990", "zum dritten Oktober neunzehnhundertneunzig"},
        {"Den 5.1.2024", "Den fünften Januar zweitausendvierundzwanzig"},
        {"der 1. Mai", "der erste Mai"},
        {"beim 20. Juli", "beim zwanzigsten Juli"},
        {"am 3.", std::nullopt},
        {"am 1990s", std::nullopt},
        {"am January 5", std::nullopt},
        {"an 3. Oktober", std::nullopt},
        {"AM 3. Oktober", std::nullopt},
        {"am", std::nullopt},
        {"3. Oktober", std::nullopt},
    };
    test_support::expect_table(date::parse_after_article, rows);
}

TEST(GermanDate, EnglishMonthFirst) {
    const OptionalGolden rows[] = {
        {"January 5, 2024", with2024("fünfter Januar")},
        {"January 5th", "fünfter Januar"},
        {"march 3rd 2021", "dritter März zweitausendeinundzwanzig"},
        {"May 1", "erster Mai"},
        {"January 5, 24", "fünfter Januar vierundzwanzig"},
        {"January", std::nullopt},
        {"January,", std::nullopt},
        {"january 5,", std::nullopt},
        {"January 5 24", std::nullopt},
        {"mayor 5", std::nullopt},
        {"June 31st", "einunddreißigster Juni"},
        {"June 32", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanDate, NumericDayMonthYear) {
    const OptionalGolden rows[] = {
        {"05.01.2024", with2024("fünfter Januar")},
        {"5/1/2024", with2024("fünfter Januar")},
        {"5-1-2024", with2024("fünfter Januar")},
        {"31.12.99", "einunddreißigster Dezember neunundneunzig"},
        {"1.2.3", "erster Februar drei"},
        {"1.1.0", "erster Januar null"},
        {"1.2", std::nullopt},
        {"1/2/3/4", std::nullopt},
        {"12/31/2024", std::nullopt},
        {"0.1.2024", std::nullopt},
        {"1.1.4294967296", std::nullopt},
        {"a.b.c", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanTime, ClockAndWordForms) {
    const OptionalGolden rows[] = {
        {"0:00", "Mitternacht"},
        {"00:00 Uhr", "Mitternacht"},
        {"12:00", "Mittag"},
        {"12:30", "zwölf Uhr dreißig"},
        {"9:30 Uhr", "neun Uhr dreißig"},
        {"09:30", "neun Uhr dreißig"},
        {"9:05", "neun Uhr fünf"},
        {"9 Uhr", "neun Uhr"},
        {"9 UHR", "neun Uhr"},
        {"9 Uhr 30", "neun Uhr dreißig"},
        {"0 Uhr", "Mitternacht"},
        {"12 Uhr", "Mittag"},
        {"23:59", "dreiundzwanzig Uhr neunundfünfzig"},
        {"24:00", std::nullopt},
        {"9:60", std::nullopt},
        {":30", std::nullopt},
        {"9:", std::nullopt},
        {"9:30:15", std::nullopt},
        {"9:60 Uhr", std::nullopt},
        {"9.30 Uhr", std::nullopt},
        {"9 uhr morgens", std::nullopt},
        {"24 Uhr", std::nullopt},
    };
    test_support::expect_table(time::parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::de
