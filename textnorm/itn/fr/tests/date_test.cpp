/*
 * Checks the French date reader against a table of spoken dates: a day and a month, with an
 * optional year.
 */
#include "golden.h"
#include "textnorm/itn/fr/date.h"

namespace date = textnorm::itn::fr::date;

namespace {

// "Première" is written with the masculine ending. The refusals show that the whole text must be a
// date: a leading "le", a trailing word or "maison" in place of "mai" each spoil it.
constexpr frtest::Case kCases[] = {
    {"premier mai", "1ᵉʳ mai"},
    {"Première Mai", "1ᵉʳ mai"},
    {"trente et un décembre", "31 décembre"},
    {"vingt-deux février", "22 février"},
    {"quatorze juillet", "14 juillet"},
    {"quatorze juillet mille sept cent quatre-vingt-neuf", "14 juillet 1789"},
    {"dix-huit juin mille huit cent quinze", "18 juin 1815"},
    {"premier janvier deux mille", "1ᵉʳ janvier 2000"},
    {"premier janvier deux mille vingt-quatre", "1ᵉʳ janvier 2024"},
    {"onze novembre", "11 novembre"},
    {"quinze août", "15 août"},
    {"  Quinze AOÛT  ", "15 août"},
    {"mai", std::nullopt},
    {"le premier mai", std::nullopt},
    {"quatorze juillet bonjour", std::nullopt},
    {"deux mille vingt", std::nullopt},
    {"vingt maison", std::nullopt},
    {"", std::nullopt},
};

TEST(FrDate, GoldenTable) {
    frtest::expect_cases(date::parse, kCases);
}

}  // namespace
