/*
 * Checks measure::parse, which turns a spoken quantity with its unit into digits and a symbol, and
 * measure::parse_number, which reads the number alone. Both go through the shared table check, so
 * a row without a text expects a refusal.
 */
#include "golden.h"
#include "textnorm/itn/fr/measure.h"

namespace measure = textnorm::itn::fr::measure;

namespace itn_fr_measure_test {

// A sign is accepted before degrees, yet "moins dix kilomètres par heure" is declined. A rate may
// lack its first unit, as in "5 /h", and "kilomètres heure" reads like "kilomètres par heure".
constexpr frtest::Case kCases[] = {
    {"cinq kilomètres", "5 km"},
    {"un kilomètre", "1 km"},
    {"deux mille mètres", "2 000 m"},
    {"mille mètres", "1 000 m"},
    {"cent mètres", "100 m"},
    {"un virgule cinq kilogrammes", "1,5 kg"},
    {"deux virgule cinq litres", "2,5 l"},
    {"moins cinq degrés celsius", "-5 °C"},
    {"moins dix degrés", "-10 °"},
    {"zéro degré", "0 °"},
    {"cent kilomètres par heure", "100 km/h"},
    {"cinq kilomètres par heure", "5 km/h"},
    {"cinq kilomètres heure", "5 km/h"},
    {"dix mètres par seconde", "10 m/s"},
    {"cinq par heure", "5 /h"},
    {"trois par mètre carré", "3 /m²"},
    {"cinquante pour cent", "50 %"},
    {"vingt pour cent", "20 %"},
    {"cinq mètres carrés", "5 m²"},
    {"cinq kilomètres carrés", "5 km²"},
    {"un centimètre cube", "1 cm³"},
    {"dix gigaoctets", "10 Go"},
    {"trois kilowatts", "3 kW"},
    {"cinq micromètres", "5 µm"},
    {"cinq Kilomètres", "5 km"},
    {"cinq litres par kilomètre", std::nullopt},
    {"moins dix kilomètres par heure", std::nullopt},
    {"cinq metres", std::nullopt},
    {"kilomètres", std::nullopt},
    {"beaucoup de mètres", std::nullopt},
    {"", std::nullopt},
};

TEST(FrMeasure, GoldenTable) {
    frtest::expect_cases(measure::parse, kCases);
}

TEST(FrMeasure, ParseNumber) {
    // Digits are grouped by three: "mille deux cent trente-quatre" is 1000 + 2 × 100 + 34, written
    // "1 234".
    const frtest::Case cases[] = {
        {"zéro", "0"},
        {"zero", "0"},
        {"", std::nullopt},
        {"mille deux cent trente-quatre", "1 234"},
        {"un million deux cent trente-quatre mille cinq cent soixante-sept", "1 234 567"},
        {"un virgule cinq", "1,5"},
        {"un trillion de trillions", std::nullopt},
    };
    frtest::expect_cases(measure::parse_number, cases);
}

}  // namespace itn_fr_measure_test
