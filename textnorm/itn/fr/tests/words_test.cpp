// Whitelist, spoken punctuation and spelled letters.
#include "golden.h"
#include "textnorm/itn/fr/punctuation.h"
#include "textnorm/itn/fr/whitelist.h"
#include "textnorm/itn/fr/word.h"

#include <set>

namespace fr = textnorm::itn::fr;

namespace {

// The title must be the whole input apart from outer spaces and case, so "madame dupont" is
// declined here.
constexpr frtest::Case kWhitelistCases[] = {
    {"Monsieur", "M."},
    {"messieurs", "MM."},
    {"madame", "Mᵐᵉ"},
    {"mesdames", "Mᵐᵉˢ"},
    {"mademoiselle", "Mˡˡᵉ"},
    {"mademoiselles", "Mˡˡᵉˢ"},
    {" docteur ", "Dʳ"},
    {"docteures", "Dʳᵉˢ"},
    {"docteurs", std::nullopt},
    {"madame dupont", std::nullopt},
};

TEST(FrWhitelist, GoldenTable) {
    frtest::expect_cases(fr::whitelist::parse, kWhitelistCases);
    // Fixes the number of entries, so a title added to the list needs a change here too.
    EXPECT_EQ(fr::whitelist::WHITELIST().size(), 8u);
}

// The whole input has to be a listed name: "point" is accepted, "un point" and "point final" are
// not. The names with "d'" are also read without the apostrophe.
constexpr frtest::Case kPunctuationCases[] = {
    {"point d'interrogation", "?"},
    {"point dinterrogation", "?"},
    {"Point d'exclamation", "!"},
    {"point dexclamation", "!"},
    {"Point", "."},
    {"deux points", ":"},
    {"point virgule", ";"},
    {"guillemet ouvrant", "«"},
    {"guillemet fermant", "»"},
    {"parenthèse ouvrante", "("},
    {"Parenthèse Fermante", ")"},
    {"crochet ouvrant", "["},
    {"accolade fermante", "}"},
    {"trait d'union", "-"},
    {"barre oblique", "/"},
    {"slash", "/"},
    {"virgule", ","},
    {"tiret", "-"},
    {"arobase", "@"},
    {"dièse", "#"},
    {"pourcent", "%"},
    {"plus", "+"},
    {"égal", "="},
    {"astérisque", "*"},
    {"point final", std::nullopt},
    {"un point", std::nullopt},
};

TEST(FrPunctuation, GoldenTable) {
    frtest::expect_cases(fr::punctuation::parse, kPunctuationCases);
    const auto& table = fr::punctuation::PUNCTUATION();
    // Stops the test on a wrong size, which also keeps front() and back() below from being called
    // on an empty table.
    ASSERT_EQ(table.size(), 26u);
    // The longer names come before "point" so the list order decides nothing wrongly.
    EXPECT_EQ(table.front().first, "point d'interrogation");
    EXPECT_EQ(table.back().first, "slash");
}

// One plain letter name is declined, since "a" is also an ordinary word, while "i grec" gives "Y"
// from two words. An "i" without "grec" after it is the letter I, and "double" counts only before
// "vé".
constexpr frtest::Case kWordCases[] = {
    {"a", std::nullopt},
    {"a bé", "AB"},
    {"a bé cé", "ABC"},
    {"hache té emme elle", "HTML"},
    {"double vé double vé double vé", "WWW"},
    {"i grec", "Y"},
    {"i grec zède", "YZ"},
    {"i i", "II"},
    {"erre té ixe", "RTX"},
    {"A Bé", "AB"},
    {"a bonjour", std::nullopt},
    {"double", std::nullopt},
    {"double a", std::nullopt},
    {"", std::nullopt},
};

TEST(FrWord, GoldenTable) {
    frtest::expect_cases(fr::word::parse, kWordCases);
}

TEST(FrWord, EveryLetterHasOneName) {
    const char* names[] = {"a",    "bé",   "cé", "dé",   "e",    "effe", "gé",  "hache",     "i",
                           "ji",   "ka",   "elle", "emme", "enne", "o",  "pé",  "ku",        "erre",
                           "esse", "té",   "u",  "vé",   "double vé", "ixe", "i grec", "zède"};
    std::string spoken;
    for (const char* name : names) {
        // Puts a space between names only, so the text does not start with one.
        if (!spoken.empty()) spoken += ' ';
        spoken += name;
    }
    EXPECT_EQ(fr::word::parse(spoken), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
