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
        {"1990s", "die eintausend neunhundertneunziger jahre"},
        {"2000s", "die zweitausender jahre"},
        {"1995s", std::nullopt},
        {"0990s", std::nullopt},
        {"990s", std::nullopt},
        {"1990S", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanDate, DayAndGermanMonth) {
    const OptionalGolden rows[] = {
        {"5. januar", "fuenfter januar"},
        {"5. Januar 2024", with2024("fuenfter januar")},
        {"5. januar 2024.", with2024("fuenfter januar")},
        {"31. Dezember 1999", "einunddreissigster dezember eintausend neunhundertneunundneunzig"},
        {"1. maerz", "erster maerz"},
        {"5 januar 2024", std::nullopt},
        {"32. januar", std::nullopt},
        {"5. jan. 2024", std::nullopt},
        {"5. m\u00E4rz", std::nullopt},
        {"5. januar 24", std::nullopt},
        {"5. januar 2024 abends", std::nullopt},
        {"Januar", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanDate, EnglishMonthFirst) {
    const OptionalGolden rows[] = {
        {"January 5, 2024", with2024("fuenfter januar")},
        {"January 5th", "fuenfter januar"},
        {"march 3rd 2021", "dritter maerz zweitausendeinundzwanzig"},
        {"May 1", "erster mai"},
        {"January 5, 24", "fuenfter januar vierundzwanzig"},
        {"January", std::nullopt},
        {"January,", std::nullopt},
        {"january 5,", std::nullopt},
        {"January 5 24", std::nullopt},
        {"mayor 5", std::nullopt},
        {"June 31st", "einunddreissigster juni"},
        {"June 32", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

TEST(GermanDate, NumericDayMonthYear) {
    const OptionalGolden rows[] = {
        {"05.01.2024", with2024("fuenfter januar")},
        {"5/1/2024", with2024("fuenfter januar")},
        {"5-1-2024", with2024("fuenfter januar")},
        {"31.12.99", "einunddreissigster dezember neunundneunzig"},
        {"1.2.3", "erster februar drei"},
        {"1.1.0", "erster januar null"},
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
        {"0:00", "mitternacht"},
        {"00:00 Uhr", "mitternacht"},
        {"12:00", "mittag"},
        {"12:30", "zwoelf uhr dreissig"},
        {"9:30 Uhr", "neun uhr dreissig"},
        {"09:30", "neun uhr dreissig"},
        {"9:05", "neun uhr fuenf"},
        {"9 Uhr", "neun uhr"},
        {"9 UHR", "neun uhr"},
        {"9 Uhr 30", "neun uhr dreissig"},
        {"0 Uhr", "mitternacht"},
        {"12 Uhr", "mittag"},
        {"23:59", "dreiundzwanzig uhr neunundfuenfzig"},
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
