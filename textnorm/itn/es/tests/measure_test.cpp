/*
 * Checks that measure::parse joins a spoken quantity to its unit symbol, and that it also writes
 * simple spoken equations. Quantities may be whole, negative, decimal or fractional; a unit
 * without a readable quantity is declined.
 */
#include "textnorm/itn/es/measure.h"

#include "textnorm/testing/Golden.h"

namespace measure = textnorm::itn::es::measure;
using textnorm::test_support::OptionalGolden;

namespace {

// The longer unit must win, or "cien kilómetros por hora" would stop at km instead of giving kph.
// Equations are transcribed, not calculated, so "dos más dos es igual a cinco" keeps its 5. The
// last row is 10 * 10^18 = 10^19, above the signed 64-bit maximum of about 9.2 * 10^18.
TEST(EsMeasureParse, GoldenTable) {
    const OptionalGolden cases[] = {
        {"cinco kilómetros", "5 km"},
        {"cinco metros", "5 m"},
        {"cien kilómetros por hora", "100 kph"},
        {"un kilo", "1 kg"},
        {"una hora", "1 h"},
        {"diez por ciento", "10 %"},
        {"veinte grados celsius", "20 ° C"},
        {"dos metros cúbicos", "2 m³"},
        {"cero grados", "0 °"},
        {"menos cinco grados", "-5 °"},
        {"menos dos grados y medio", "-2 1/2 °"},
        {"dos horas y media", "2 1/2 h"},
        {"dos y media horas", "2 1/2 h"},
        {"tres cuartos de hora", "3/4 h"},
        {"un cuarto de kilo", "un cuarto kg"},
        {"medio kilo", std::nullopt},
        {"tres coma cinco kilómetros", "3,5 km"},
        {"dos más tres es igual a cinco", "2 + 3 = 5"},
        {"cinco menos dos es igual a tres", "5 - 2 = 3"},
        {"dos más dos es igual a cinco", "2 + 2 = 5"},
        {"grados", std::nullopt},
        {"muchos kilos", std::nullopt},
        {"treinta grados farenheit", "30 ° F"},
        {"cinco minutos", "5 min"},
        {"diez segundos", "10 s"},
        {"tres millas", "3 mi"},
        {"sesenta millas por hora", "60 mph"},
        {"quinientos gramos", "500 g"},
        {"dos litros", "2 l"},
        // A unit that only ends a longer word is not that unit.
        {"tres mililitros", "3 ml"},
        {"tres centímetros", "3 cm"},
        // Larger than a signed 64-bit value.
        {"diez trillones kilos", std::nullopt},
    };
    textnorm::test_support::expect_table(measure::parse, cases);
    EXPECT_EQ(measure::UNITS().size(), 20u);
}

}  // namespace
