/*
 * Checks frtime::parse, which writes a spoken time of day as hours and, where given, two-digit
 * minutes. The table covers the part of the day, minutes counted back from the hour, and the named
 * hours "midi" and "minuit".
 */
#include "golden.h"
#include "textnorm/itn/fr/time.h"

namespace frtime = textnorm::itn::fr::time;

namespace itn_fr_time_test {

// "du soir" adds 12 to a morning hour, so 8 becomes 20, but leaves 15 and 23 alone. "dix heures
// moins le quart" takes 15 minutes from 10 h and gives "9 h 45". The singular "une heure" is
// accepted alone or with a part of the day, but declined with minutes.
constexpr frtest::Case kCases[] = {
    {"huit heures", "8 h"},
    {"Huit Heures", "8 h"},
    {"huit heures du matin", "8 h"},
    {"huit heures du soir", "20 h"},
    {"trois heures de l'après-midi", "15 h"},
    {"quinze heures du soir", "15 h"},
    {"huit heures trente", "8 h 30"},
    {"huit heures cinq du soir", "20 h 05"},
    {"huit heures soixante", std::nullopt},
    {"deux heures et demie", "2 h 30"},
    {"deux heures et trois quarts du soir", "14 h 45"},
    {"deux heures et quart", std::nullopt},
    {"une heure et demie", std::nullopt},
    {"dix heures moins le quart", "9 h 45"},
    {"deux heures moins le quart", "1 h 45"},
    {"une heure moins le quart", std::nullopt},
    {"dix heures moins cinq", "9 h 55"},
    {"une heures moins cinq", "23 h 55"},
    {"une heure", "1 h"},
    {"une heure du soir", "13 h"},
    {"une heure trente", std::nullopt},
    {"midi", "12 h"},
    {"midi moins le quart", "11 h 45"},
    {"midi moins dix", "11 h 50"},
    {"midi et demi", std::nullopt},
    {"minuit", "0 h"},
    {"minuit cinq", "0 h 05"},
    {"minuit dix", "0 h 10"},
    {"minuit soixante", std::nullopt},
    {"vingt-trois heures du soir", "23 h"},
    {"vingt-cinq heures", std::nullopt},
    {"onze heures du soir", "23 h"},
    {"heures", std::nullopt},
    {"bonjour", std::nullopt},
    {"", std::nullopt},
    // Minutes before the hour stay within the hour.
    {"dix heures moins soixante-dix", std::nullopt},
    {"midi moins soixante", std::nullopt},
};

TEST(FrTime, GoldenTable) {
    frtest::expect_cases(frtime::parse, kCases);
}

}  // namespace itn_fr_time_test
