// French sentences end to end through the library's flat interface and entries.
#include "textnorm/lib.h"
#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

struct SentenceCase {
    std::string_view spoken;
    std::string_view written;
};

std::string normalize_fr(std::string_view spoken) {
    // The flat interface takes a C string, and a string_view need not end in a null byte, so the
    // text is copied first.
    const std::string text(spoken);
    // The result belongs to the caller and has to go back through ruvo_free_string, which the
    // unique_ptr calls on every way out.
    const std::unique_ptr<char, decltype(&ruvo_free_string)> out(
        ruvo_normalize_sentence_lang(text.c_str(), "fr"), &ruvo_free_string);
    // Building a std::string from a null pointer is undefined, so null becomes a visible marker
    // that no row expects.
    return out ? std::string(out.get()) : std::string("<null>");
}

// Some rows depend on the search over spans, not on one converter. The address converter by itself
// declines "écrivez à jean arobase exemple", but inside a sentence the shorter "jean arobase
// exemple" can still be written as "jean@exemple" with the words around it kept.
constexpr SentenceCase kSentences[] = {
    {"il est huit heures", "il est 8 h"},
    {"rendez-vous à dix heures moins le quart", "rendez-vous à 9 h 45"},
    {"la réunion est à midi", "la réunion est à 12 h"},
    {"j'ai douze euros et cinquante centimes", "j'ai 12,50 €"},
    {"il a deux millions d'euros", "il a 2 millions d'euros"},
    {"rendez-vous le quatorze juillet", "rendez-vous le 14 juillet"},
    {"le premier mai", "le 1ᵉʳ mai"},
    {"né le dix-huit juin mille huit cent quinze", "né le 18 juin 1815"},
    {"trois virgule quatorze", "3,14"},
    {"appelez le zéro six douze trente-quatre cinquante-six soixante-dix-huit",
     "appelez le 06 12 34 56 78"},
    {"madame dupont", "Mᵐᵉ dupont"},
    {"point d'interrogation", "?"},
    {"il fait moins cinq degrés celsius", "il fait -5 °C"},
    {"une route à cent kilomètres par heure", "une route à 100 km/h"},
    {"le dix-neuvième siècle", "le XIXᵉ siècle"},
    {"deux et trois quarts", "2 3/4"},
    {"service point client arobase exemple point fr", "service.client@exemple.fr"},
    {"écrivez à service point client arobase exemple point fr", "écrivez à service.client@exemple.fr"},
    {"écrivez à jean arobase exemple pour le devis", "écrivez à jean@exemple pour le devis"},
    {"envoyez le devis à jean arobase exemple point fr pour lundi", "envoyez le devis à jean@exemple.fr pour lundi"},
    {"le format hache té emme elle", "le format HTML"},
    {"quatre-vingt-dix-sept ans", "97 ans"},
    {"vingt et un", "21"},
    {"neuf pommes", "neuf pommes"},
    {"bonjour tout le monde", "bonjour tout le monde"},
};

TEST(FrSentence, ThroughFlatInterface) {
    for (const SentenceCase& c : kSentences) {
        SCOPED_TRACE(std::string(c.spoken));
        EXPECT_EQ(normalize_fr(c.spoken), c.written);
    }
}

TEST(FrSentence, OneExpression) {
    EXPECT_EQ(textnorm::normalize_with_lang("douze euros !", "fr"), "12 € !");
    // Two words whose first reads as 10 or more: the number, then the word as written.
    EXPECT_EQ(textnorm::normalize_with_lang("dix-sept Pommes", "fr"), "17 Pommes");
    // Nine is below 10, so the number stays a word here, unlike the 17 above.
    EXPECT_EQ(textnorm::normalize_with_lang("neuf pommes", "fr"), "neuf pommes");
}

TEST(FrSentence, OverflowingSpansShrinkInsteadOfWrapping) {
    // With room for 40 tokens a span of "cent" words would pass 128 bits from
    // the twentieth word on; the search falls back to the longest run that fits.
    std::string spoken;
    // The words multiply: n times "cent" reads as 100^n.
    for (int i = 0; i < 200; ++i) spoken += "cent ";
    const std::unique_ptr<char, decltype(&ruvo_free_string)> out(
        ruvo_normalize_sentence_lang_with_options(spoken.c_str(), "fr", 0, 40, 0, 0), &ruvo_free_string);
    ASSERT_TRUE(out);
    // 100^19 is 10^38 and fits below 2^127, about 1.7 × 10^38; one more "cent" gives 10^40, which
    // does not.
    const std::string largest = "1" + std::string(38, '0');  // 100^19
    std::string expected;
    // Ten runs of 19 words use up 190 of the 200.
    for (int i = 0; i < 10; ++i) expected += largest + " ";
    // 100^10 is 10^20, a 1 with twenty zeros. No space follows, although the spoken text ends in
    // one.
    expected += "1" + std::string(20, '0');  // the last ten words
    EXPECT_EQ(std::string(out.get()), expected);
}

}  // namespace
