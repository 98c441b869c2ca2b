// French grammars end to end: one table per class, sentences mixing the
// classes with punctuation around the tokens, and the input spans each token
// came from. Words are the rule path's (ASCII: "zero", "kilometres").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct FrenchRow {
    const char* input;
    const char* spoken;
};

void expectFrench(const std::vector<FrenchRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "fr"), row.spoken) << row.input;
}

TEST(FrenchGrammar, Cardinals) {
    expectFrench({
        {"J'ai 80 ans et 21 chats.", "J'ai quatre-vingts ans et vingt et un chats."},
        // "cents" takes its s only when it ends the whole number.
        {"Il y a 200 ou 1200 ou 200 000 ou 80 000 places", "Il y a deux cents ou mille deux cent ou deux cent mille ou quatre-vingts mille places"},
        // As in the rule path, a single full stop or comma is a decimal mark, and
        // seven digits or more with separators are a telephone number.
        {"Soit 1.000 ou 1 000 ou 1.000.000", "Soit un virgule zero zero zero ou mille ou un million"},
        {"Environ 2000000000 et 1001000", "Environ deux milliards et un million mille"},
        {"Plus de 1000000000000000 etoiles", "Plus de un billiard etoiles"},
        {"Il fait -7 degres, 007 et 0", "Il fait moins sept degres, zero zero sept et zero"},
        {"(16) points!", "(seize) points!"},
    });
}

TEST(FrenchGrammar, OrdinalsAndDecimals) {
    expectFrench({
        {"Le 1er et la 1re et le 2nd et le 21e", "Le premier et la premiere et le second et le vingt et unieme"},
        {"Pi vaut 3,14 et -0,5", "Pi vaut trois virgule un quatre et moins zero virgule cinq"},
    });
}

TEST(FrenchGrammar, MoneyAndMeasures) {
    expectFrench({
        {"Ca coute 12,50 € ou $1 ou €2.", "Ca coute douze euros et cinquante centimes ou un dollar ou deux euros."},
        {"Seulement 5 EUR ou £1 ou $0,01", "Seulement cinq euros ou une livre ou un cent"},
        {"Il a couru 1 km et 21 km et 2,5 kg", "Il a couru un kilometre et vingt et un kilometres et deux virgule cinq kilogrammes"},
        {"Il fait 25°C et 1,000 km", "Il fait vingt-cinq degres celsius et mille kilometres"},
    });
}

TEST(FrenchGrammar, TimesDatesAndAbbreviations) {
    expectFrench({
        {"A 14h30 ou 14H ou 08:05 ou 0h00 ou 12h", "A quatorze heures trente ou quatorze heures ou huit heures cinq ou minuit ou midi"},
        {"Le 1er janvier 2024 et le 14 Juillet", "Le premier janvier deux mille vingt-quatre et le quatorze juillet"},
        {"Le 05/03/2020 et 31-12-1999.", "Le cinq mars deux mille vingt et trente et un decembre mille neuf cent quatre-vingt-dix-neuf."},
        {"Le January 15, 2024 ou March 3rd 1999 ou May 1", "Le quinze janvier deux mille vingt-quatre ou trois mars mille neuf cent quatre-vingt-dix-neuf ou premier mai"},
        {"Les 1980s et M. Martin, etc.", "Les les annees mille neuf cent quatre-vingts et monsieur Martin, et cetera"},
    });
}

TEST(FrenchGrammar, TelephonesAndAddresses) {
    expectFrench({
        {"Appelez le 01 23 45 67 89.", "Appelez le zero un, deux trois, quatre cinq, six sept, huit neuf."},
        {"Appelez le +33 1 23 45 67 89", "Appelez le plus trois trois, un, deux trois, quatre cinq, six sept, huit neuf"},
        {"Visitez https://ex.fr/", "Visitez h t t p s deux-points barre oblique barre oblique e x point f r barre oblique"},
    });
}

TEST(FrenchGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to letters stays as written unless a class reads the whole ("5km", "3e").
    for (const char* text : {"Salle 12B pres de A4.", "Version v1.2.3", "bonjour", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "fr"), std::string(text)) << text;
    }
}

TEST(FrenchGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "Le 5 mai il a payé €2,50 (à 9h30).";
    auto aligned = normalize_aligned(input, "fr");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "Le cinq mai il a payé deux euros et cinquante centimes (à neuf heures trente).");
    spanchecks::expectSpans(input, *aligned, {
        {"Le", "Le", "word"},
        {"5 mai", "cinq mai", "date"},
        {"il", "il", "word"},
        {"a", "a", "word"},
        {"payé", "payé", "word"},
        {"\u20AC2,50", "deux euros et cinquante centimes", "money"},
        {"(à", "(à", "word"},
        {"9h30", "neuf heures trente", "time"},
        {")", ")", "punctuation"},
        {".", ".", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
