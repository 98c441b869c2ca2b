/*
 * Checks the three kinds of date phrase that date::parse writes: centuries in lower-case Roman
 * numerals, years before Christ, and a day with its month and optional year.
 */
#include "textnorm/itn/es/date.h"

#include "textnorm/testing/Golden.h"

namespace date = textnorm::itn::es::date;
using textnorm::test_support::OptionalGolden;

namespace {

// Centuries stop at 3999, written mmm + cm + xc + ix, so "siglo cuatro mil" is declined. A leading
// "el" is accepted with day and month but not with a year as well; in a sentence, the shorter span
// without "el" still converts.
TEST(EsDateParse, GoldenTable) {
    const OptionalGolden cases[] = {
        {"siglo veintiuno", "siglo xxi"},
        {"siglo quince", "siglo xv"},
        {"siglo tres mil novecientos noventa y nueve", "siglo mmmcmxcix"},
        {"siglo cuatro mil", std::nullopt},
        {"siglo xxi", std::nullopt},
        {"quinientos antes de cristo", "500 a. c."},
        {"antes de cristo", std::nullopt},
        {"cinco de mayo de dos mil veinte", "5 de mayo de 2020"},
        {"primero de enero de mil novecientos noventa", "1 de enero de 1990"},
        {"treinta y uno de diciembre", "31 de diciembre"},
        {"el uno de mayo", "el 1 de mayo"},
        {"el primero de mayo", "el 1 de mayo"},
        {"el primero de enero", "el 1 de enero"},
        {"lunes cinco de mayo", "lunes 5 de mayo"},
        {"miércoles veinte de agosto", "miércoles 20 de agosto"},
        {"el cinco de mayo de dos mil veinte", std::nullopt},
        {"cuarenta de mayo", "40 de mayo"},
        {"de mayo", std::nullopt},
        {"cinco de mayo próximo", std::nullopt},
        {"Cinco de Mayo", "5 de mayo"},
        {"cinco de setiembre", std::nullopt},
    };
    textnorm::test_support::expect_table(date::parse, cases);
    EXPECT_EQ(date::MONTHS().size(), 12u);
}

}  // namespace
