/*
 * Runs the Spanish date, time and ordinal parsers over tables that pair a written form with its
 * expected words. A row with std::nullopt is a form the parser must decline, and such near misses
 * stand beside accepted forms to pin down the boundary. The tests share no state.
 */
#include "textnorm/tn/es/date.h"
#include "textnorm/tn/es/ordinal.h"
#include "textnorm/tn/es/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::es {
namespace {

using test_support::OptionalGolden;

// A decade needs four digits ending in 0, so 1995s and 990s are declined. A day-month date wants a
// four-digit year after "de", not "del".
TEST(SpanishDate, DecadesAndSpanishPhrases) {
    const OptionalGolden rows[] = {
        {"1990s", "los años mil novecientos noventa"},
        {"1995s", std::nullopt},
        {"990s", std::nullopt},
        {"5 de mayo", "cinco de mayo"},
        {"5 de Mayo de 2020", "cinco de mayo de dos mil veinte"},
        {"5 de mayo de 2020.", "cinco de mayo de dos mil veinte"},
        {"31 de diciembre de 1999", "treinta y uno de diciembre de mil novecientos noventa y nueve"},
        {"5 de mayo de 20", std::nullopt},
        {"32 de mayo", std::nullopt},
        {"5 de mayo del 2020", std::nullopt},
        {"5 de may", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

// Month-first order goes with English names only, hence "Mayo 5" is declined. After a comma even
// year 0 is read, while a bare 20 is not.
TEST(SpanishDate, EnglishMonthNames) {
    const OptionalGolden rows[] = {
        {"January 5th, 2020", "cinco de enero de dos mil veinte"},
        {"march 3rd 2021", "tres de marzo de dos mil veintiuno"},
        {"May 1", "uno de mayo"},
        {"June 2nd", "dos de junio"},
        {"January 5, 0", "cinco de enero de cero"},
        {"January", std::nullopt},
        {"january 5,", std::nullopt},
        {"Mayo 5", std::nullopt},
        {"May 32", std::nullopt},
        {"May 5 20", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

// The day comes first: 5/3 is 5 March, and 5/13 fails for want of a month 13. The year 4294967296
// is one more than 32 bits hold.
TEST(SpanishDate, NumericDayMonthYear) {
    const OptionalGolden rows[] = {
        {"5/3/2020", "cinco de marzo de dos mil veinte"},
        {"5-3-2020", "cinco de marzo de dos mil veinte"},
        {"05/03/20", "cinco de marzo de veinte"},
        {"2020-03-05", std::nullopt},
        {"5-3", std::nullopt},
        {"5/13/2020", std::nullopt},
        {"5/3/2020/1", std::nullopt},
        {"5/3/4294967296", std::nullopt},
    };
    test_support::expect_table(date::parse, rows);
}

// Minutes follow the hour directly, so 14:05 is "catorce cinco" with no zero said; only full hours
// other than noon and midnight add "en punto".
TEST(SpanishTime, HoursAndMinutes) {
    const OptionalGolden rows[] = {
        {"12:00", "mediodía"},
        {"0:00", "medianoche"},
        {"00:00", "medianoche"},
        {"7:00", "siete en punto"},
        {"14:05", "catorce cinco"},
        {"23:59", "veintitrés cincuenta y nueve"},
        {"7:30:15", std::nullopt},
        {"24:00", std::nullopt},
        {"7:60", std::nullopt},
        {"7", std::nullopt},
        {":30", std::nullopt},
    };
    test_support::expect_table(time::parse, rows);
}

// The mark sets the gender, and a plural mark still gives the singular word. Twenty nines do not
// fit in 64 bits, so that row must be declined rather than wrap to another number.
TEST(SpanishOrdinal, MarksAndGender) {
    const OptionalGolden rows[] = {
        {"1.o", "primero"},
        {"1o", "primero"},
        {"1.er", "primero"},
        {"1er", "primero"},
        {"1.os", "primero"},
        {"1.a", "primera"},
        {"1a", "primera"},
        {"1as", "primera"},
        {"2.as", "segunda"},
        {"11.a", "undécima"},
        {"20.o", "vigésimo"},
        {"21.o", "veintiuno"},
        // The ordinal indicators, with or without the full stop.
        {"3\u00BA", "tercero"},
        {"3.\u00BA", "tercero"},
        {"1\u00AA", "primera"},
        {"1.\u00AA", "primera"},
        {"7\u00BA", "séptimo"},
        {"\u00BA", std::nullopt},
        {"0o", std::nullopt},
        {"o", std::nullopt},
        {".o", std::nullopt},
        {"1ro", std::nullopt},
        {"2.\u00AA", "segunda"},
        {"2\u00BA", "segundo"},
        {"1.O", std::nullopt},
        {"99999999999999999999o", std::nullopt},
    };
    test_support::expect_table(ordinal::parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::es
