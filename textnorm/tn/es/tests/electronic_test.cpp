/*
 * Checks how Spanish e-mail and web addresses are spelled out, first through the parser and then
 * through the shared helpers speak_url and speak_dotted, which get the Spanish word table as an
 * argument.
 */
#include "textnorm/tn/es/electronic.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

// A bare "ejemplo.es" is declined because it has neither an at sign nor a web prefix.
TEST(EsElectronic, SpellsInSpanishWords) {
    const OptionalGolden rows[] = {
        {"info@ejemplo.es", "i n f o arroba e j e m p l o punto e s"},
        {"https://a-b.es/x_y", "h t t p s dos puntos barra barra a guion b punto e s barra x guion bajo y"},
        {"http://x.es:80/~a",
         "h t t p dos puntos barra barra x punto e s dos puntos ocho cero barra tilde a"},
        {"www.1.es", "w w w punto uno punto e s"},
        {"ejemplo.es", std::nullopt},
        {"a b@c.es", std::nullopt},
        {"x@", std::nullopt},
    };
    expect_table(textnorm::tn::es::electronic::parse, rows);
    // Called directly to reach a prefix with nothing after it: capitals still match, and no space
    // may trail.
    EXPECT_EQ(textnorm::tn::speak_url("HTTP://", textnorm::tn::es::electronic::WORDS),
              "h t t p dos puntos barra barra");
}

// A letter without a spelling, such as ñ, is dropped, yet the dot beside it is still said.
TEST(EsElectronic, OddPiecesKeepCleanSpacing) {
    const OptionalGolden rows[] = {
        {"a..b@c.es", "a punto punto b arroba c punto e s"},
        {"www.ñ", "w w w punto"},
        {"http://ñ", "h t t p dos puntos barra barra"},
        {"ñ@ejemplo.es", std::nullopt},
        {"x@ñ", std::nullopt},
    };
    expect_table(textnorm::tn::es::electronic::parse, rows);
    EXPECT_EQ(textnorm::tn::speak_dotted("..a", textnorm::tn::es::electronic::WORDS), "punto punto a");
}

}  // namespace
