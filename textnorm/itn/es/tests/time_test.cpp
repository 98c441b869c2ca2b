/*
 * Checks the Spanish clock time converter on whole phrases, then calls its formatter and its hour
 * and minute readers directly. The table covers minutes added to the hour, minutes taken off with
 * "menos" or "para", day periods and UTC offsets.
 */
#include "textnorm/itn/es/time.h"

#include "textnorm/testing/Golden.h"

namespace es_time = textnorm::itn::es::time;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(EsTimeParse, GoldenTable) {
    // "las dos menos cuarto" borrows an hour, 2:00 less 0:15 being 1:45, and the article follows
    // the new hour, so "las" becomes "la". Hour 0 borrows from 23. A bare hour needs minutes or a
    // day period to count as a time, and "cinco y media" without an article needs the period.
    const OptionalGolden cases[] = {
        {"las cinco y media", "las 5:30"},
        {"la una y cuarto", "la 1:15"},
        {"las una y cuarto", "la 1:15"},
        {"las cinco y diez", "las 5:10"},
        {"las cinco con veinte", "las 5:20"},
        {"las cinco veinte", "las 5:20"},
        {"las dos menos cuarto", "la 1:45"},
        {"la una menos cuarto", "las 0:45"},
        {"las doce menos cinco", "las 11:55"},
        {"cuarto para las cinco", "las 4:45"},
        {"diez para las doce", "las 11:50"},
        {"diez para las cero", "las 23:50"},
        {"veinte para las una", "las 0:40"},
        {"cinco y media de la tarde", "5:30 p.m."},
        {"las cinco y media de la tarde", "las 5:30 p.m."},
        {"las cinco de la tarde", "las 5:00 p.m."},
        {"las cinco pe eme", "las 5:00 p.m."},
        {"las diez y media de la mañana", "las 10:30 a.m."},
        {"las cinco", std::nullopt},
        {"las tres y cuarto u t c menos cinco", "las 3:15 UTC-5"},
        {"las tres de la tarde u t c más uno", "las 3:00 p.m. UTC+1"},
        {"las tres u t c más dos", std::nullopt},
        {"las cinco y cero", "las 5"},
        {"las cinco y sesenta", std::nullopt},
        {"las veinticinco y media", "las 25:30"},
        {"cinco y media", std::nullopt},
        {"las nada y cuarto", std::nullopt},
        {"las ocho a eme", "las 8:00 a.m."},
        // An hour too large for the clock arithmetic is no time.
        {"las un trillón menos cuarto", std::nullopt},
    };
    textnorm::test_support::expect_table(es_time::parse, cases);
}

TEST(EsTimeFormat, WholeHoursAndPeriods) {
    // Zero minutes are left out unless a period follows, and minutes below 10 are padded, as in
    // 1:05.
    EXPECT_EQ(es_time::format_time("las", 5, 0, std::nullopt, std::nullopt), "las 5");
    EXPECT_EQ(es_time::format_time("las", 5, 0, "p.m.", std::nullopt), "las 5:00 p.m.");
    EXPECT_EQ(es_time::format_time("la", 1, 5, std::nullopt, std::string("UTC+1")), "la 1:05 UTC+1");
    EXPECT_EQ(es_time::parse_hour(" una "), 1u);
    EXPECT_EQ(es_time::parse_minutes("un cuarto"), 15u);
    EXPECT_EQ(es_time::parse_minutes("media"), 30u);
}

}  // namespace
