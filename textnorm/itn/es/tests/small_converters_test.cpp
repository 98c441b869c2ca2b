/*
 * Checks the Spanish whitelist, punctuation, ordinal and fraction converters against tables of
 * spoken input and expected text, where std::nullopt marks input a converter must decline.
 * Separate checks pin the sizes of the word tables and the prefix helper. The whitelist has two
 * entry points: parse rewrites a phrase inside a longer text, while parse_in_sentence takes a span
 * only when it is one whole phrase.
 */
#include "textnorm/itn/es/fraction.h"
#include "textnorm/itn/es/ordinal.h"
#include "textnorm/itn/es/punctuation.h"
#include "textnorm/itn/es/whitelist.h"

#include "textnorm/testing/Golden.h"

namespace es = textnorm::itn::es;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(EsWhitelistParse, GoldenTable) {
    // One phrase is rewritten per text, so "ustedes y usted" keeps its "usted". The dot of an
    // abbreviation is added to one already there, hence "Ud..".
    const OptionalGolden cases[] = {
        {"Señor", "Sr."},
        {"estados unidos", "EE. UU."},
        {"por ejemplo", "p.ej."},
        {"el doctor y la doctora", "el doctor y la Dra."},
        {"doctores", std::nullopt},
        {"hola usted.", "hola Ud.."},
        {"ustedes y usted", "Uds. y usted"},
        {"nada", std::nullopt},
    };
    textnorm::test_support::expect_table(es::whitelist::parse, cases);
    EXPECT_EQ(es::whitelist::WHITELIST().size(), 10u);
}

TEST(EsPunctuationParse, GoldenTable) {
    // The whole span must be the name, accent included: "una coma" and the unaccented "guion" are
    // declined.
    const OptionalGolden cases[] = {
        {"Coma", ","},
        {"una coma", std::nullopt},
        {"punto y coma", ";"},
        {"punto", "."},
        {"signo de interrogación", "?"},
        {"signo de exclamación", "!"},
        {"dos puntos", ":"},
        {"guión", "-"},
        {"guion", std::nullopt},
    };
    textnorm::test_support::expect_table(es::punctuation::parse, cases);
}

TEST(EsOrdinalParse, GoldenTable) {
    // Values add up, 100 + 20 + 5 for "centésimo vigésimo quinto", and the last word picks the
    // ending: "primer" gives ᵉʳ, "tercera" gives ª.
    const OptionalGolden cases[] = {
        {"primero", "primero"},
        {"tercer", "tercer"},
        {"décimo", "10.º"},
        {"vigésima", "20.ª"},
        {"vigésimo primer", "21.ᵉʳ"},
        {"vigésimo primero", "21.º"},
        {"décimo tercera", "13.ª"},
        {"centésimo vigésimo quinto", "125.º"},
        {"(a) décimo", "(a) 10.º"},
        {"(a) primero", std::nullopt},
        {"decimocuarta", std::nullopt},
        {"decimoprimer", "11.ᵉʳ"},
        {"décimo nada", std::nullopt},
        {"cuatro", std::nullopt},
    };
    textnorm::test_support::expect_table(es::ordinal::parse, cases);
    // These counts are exact, so a word added to or removed from a table needs a change here too.
    EXPECT_EQ(es::ordinal::ORDINALS().size(), 32u);
    EXPECT_EQ(es::ordinal::ORDINAL_UNITS().size(), 22u);
    EXPECT_EQ(es::ordinal::PASSTHROUGH().size(), 20u);
    EXPECT_EQ(es::ordinal::with_prefix(std::nullopt, "1.º"), "1.º");
    EXPECT_EQ(es::ordinal::with_prefix(std::string("(b)"), "1.º"), "(b) 1.º");
}

TEST(EsFractionParse, GoldenTable) {
    // In "treinta y dos y un cuarto" the first "y" belongs to 30 + 2 and the second joins the
    // fraction. "un medio" stays in words when alone but becomes 1/2 after a whole number.
    const OptionalGolden cases[] = {
        {"un medio", "un medio"},
        {"Un Cuarto", "un cuarto"},
        {"tres cuartos", "3/4"},
        {"un quinto", "1/5"},
        {"menos dos tercios", "-2/3"},
        {"dos y tres cuartos", "2 3/4"},
        {"uno y un medio", "1 1/2"},
        {"treinta y dos y un cuarto", "32 1/4"},
        {"cinco sextas", std::nullopt},
        {"muchos cuartos", std::nullopt},
        {"tres cientodosavos", "3/102"},
        {"tres ciendosavos", "3/102"},
        {"un treintaunavos", "1/31"},
        {"un cuarentiunavo", "1/41"},
        {"un cientounavo", "1/101"},
        {"un veintiunavo", std::nullopt},
        {"dos onceavos", "2/11"},
        {"medio", "medio"},
        {"cuartos", std::nullopt},
        // A whole number and one fraction word: not "2/2".
        {"dos y medio", "2 1/2"},
        {"tres y cuarto", "3 1/4"},
        {"menos dos y media", "-2 1/2"},
    };
    textnorm::test_support::expect_table(es::fraction::parse, cases);
}

}  // namespace

namespace {

// In a sentence only a span that is one whole phrase is read, so a span never
// carries the other words, numbers among them, into the rewrite.
TEST(EsWhitelistParse, SentenceSpansAreOnePhrase) {
    // A trailing space is dropped, but a trailing comma makes the span fail.
    const OptionalGolden cases[] = {
        {"Doctor", "Dr."},
        {"doctora ", "Dra."},
        {"Estados Unidos", "EE. UU."},
        {"el doctor tiene cinco dólares", std::nullopt},
        {"doctor cinco", std::nullopt},
        {"ustedes y usted", std::nullopt},
        {"doctor,", std::nullopt},
        {"estados", std::nullopt},
    };
    textnorm::test_support::expect_table(es::whitelist::parse_in_sentence, cases);
}

}  // namespace
