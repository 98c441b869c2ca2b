/*
 * Checks the French date and clock readers with tables of input and expected words, where nullopt
 * marks text that must be refused. Many refusals sit close to an accepted form, so they show where
 * each pattern ends.
 */
#include "textnorm/tn/fr/date.h"
#include "textnorm/tn/fr/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace fr = textnorm::tn::fr;

// The forms are decades, day before a French month, English month before day, and all-numeric with
// the day first. A decade needs a small "s" and a year ending in 0. After a month name "24" is
// refused as a year though "800" is read, whereas the numeric form takes even year 0. Numeric
// order is fixed: "15/13/2024" fails because 13 is read as the month. French months are matched
// without accents, so "février" is refused.
TEST(FrDate, ReadsTheFourForms) {
    const OptionalGolden rows[] = {
        {"1980s", "les annees mille neuf cent quatre-vingts"},
        {"1990s", "les annees mille neuf cent quatre-vingt-dix"},
        {"2000s", "les annees deux mille"},
        {"1990S", std::nullopt},
        {"1985s", std::nullopt},
        {"0990s", std::nullopt},
        {"1er janvier", "premier janvier"},
        {"1er Janvier 2024", "premier janvier deux mille vingt-quatre"},
        {"2 fevrier 2024", "deux fevrier deux mille vingt-quatre"},
        {"2e mars", "deux mars"},
        {"3eme avril", "trois avril"},
        {"14 juillet 1789.", "quatorze juillet mille sept cent quatre-vingt-neuf"},
        {"2 février 2024", std::nullopt},
        {"1re mai", std::nullopt},
        {"32 janvier", std::nullopt},
        {"1 janvier 24", std::nullopt},
        {"1 janvier 2024 midi", std::nullopt},
        {"January 15, 2024", "quinze janvier deux mille vingt-quatre"},
        {"january 15 2024", "quinze janvier deux mille vingt-quatre"},
        {"January 1st", "premier janvier"},
        {"march 1st", "premier mars"},
        {"May, 3rd", "trois mai"},
        {"December 25, 800", "vingt-cinq decembre huit cents"},
        {"January 15 24", std::nullopt},
        {"January", std::nullopt},
        {"January 15, twenty", std::nullopt},
        {"January 15 ko aaya", std::nullopt},
        {"Mayday 1", std::nullopt},
        {"15/01/2024", "quinze janvier deux mille vingt-quatre"},
        {"15-01-2024", "quinze janvier deux mille vingt-quatre"},
        {"01-01-2000", "premier janvier deux mille"},
        {"14/07/1789", "quatorze juillet mille sept cent quatre-vingt-neuf"},
        {"15/01/0", "quinze janvier zero"},
        {"15-01", std::nullopt},
        {"15/13/2024", std::nullopt},
        {"0/01/2024", std::nullopt},
        {"2024-01-15", std::nullopt},
        {"15/01/2024/1", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::date::parse, rows);
    EXPECT_EQ(fr::date::year_words(0), "zero");
}

// Noon and midnight replace the hour word but keep their minutes. Blanks around a colon are
// dropped, yet one before the "h" makes the text fail. The limits are 23 and 59 in both forms, and
// "h30" fails for want of an hour.
TEST(FrTime, ReadsClockTimes) {
    const OptionalGolden rows[] = {
        {"14h30", "quatorze heures trente"},
        {"14H", "quatorze heures"},
        {"1h", "un heures"},
        {"12h", "midi"},
        {"12h15", "midi quinze"},
        {"0h05", "minuit cinq"},
        {"08:05", "huit heures cinq"},
        {"00:00", "minuit"},
        {"23:59", "vingt-trois heures cinquante-neuf"},
        {" 7 : 45 ", "sept heures quarante-cinq"},
        {"24h", std::nullopt},
        {"14h60", std::nullopt},
        {"14 h 30", std::nullopt},
        {"14:30:00", std::nullopt},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"h30", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::time::parse, rows);
}

}  // namespace
