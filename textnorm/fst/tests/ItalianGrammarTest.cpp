// Italian grammars end to end: one table per class, sentences mixing the
// classes with punctuation around the tokens, and the input spans each token
// came from. Italian has no rule path; its words follow written Italian
// ("ventitré", "centottanta", "duemilaventi").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct ItalianRow {
    const char* input;
    const char* spoken;
};

void expectItalian(const std::vector<ItalianRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "it"), row.spoken) << row.input;
}

TEST(ItalianGrammar, Cardinals) {
    expectItalian({
        {"Ho 23 anni.", "Ho ventitré anni."},
        // One word below a million; a tens word loses its vowel before "uno" and "otto".
        {"Sono 21000 e 1003 e 180 e 108 e 33", "Sono ventunomila e milletré e centottanta e centotto e trentatré"},
        // A full stop or a space groups thousands; a grouped number is no telephone number.
        {"Sono 1.234.567 persone", "Sono un milione duecentotrentaquattromilacinquecentosessantasette persone"},
        {"Da 1 000 003 a 2000000000", "Da un milione tre a due miliardi"},
        {"Fino a 1000000000000000", "Fino a un biliardo"},
        {"Fa -7 gradi, 007 e 0", "Fa meno sette gradi, zero zero sette e zero"},
    });
}

TEST(ItalianGrammar, OrdinalsAndDecimals) {
    expectItalian({
        {"Il 1º e la 1ª e il 3° piano", "Il primo e la prima e il terzo piano"},
        {"Il 21º e il 23º e l'11ª", "Il ventunesimo e il ventitreesimo e l'11ª"},
        // The comma is the decimal mark; "1,000" is a decimal.
        {"Pi è 3,14 e -0,5 e 1,000", "Pi è tre virgola uno quattro e meno zero virgola cinque e uno virgola zero zero zero"},
    });
}

TEST(ItalianGrammar, MoneyAndMeasures) {
    expectItalian({
        {"Costa € 12,50 o 1 € o 21 EUR.", "Costa dodici euro e cinquanta centesimi o un euro o ventuno euro."},
        {"Solo $1 o $2,01 o £1 o €0,05", "Solo un dollaro o due dollari e un centesimo o una sterlina o cinque centesimi"},
        {"Corre 5 km in 1 h a 25°C", "Corre cinque chilometri in un'ora a venticinque gradi Celsius"},
        {"Pesa 2,5 kg e 1 kg e 1 t", "Pesa due virgola cinque chilogrammi e un chilogrammo e una tonnellata"},
    });
}

TEST(ItalianGrammar, TimesDatesAndAbbreviations) {
    expectItalian({
        {"Alle 14:30 o 9:00 o 00:00 o 12:15", "Alle quattordici e trenta o nove o mezzanotte o mezzogiorno e quindici"},
        {"Alle 9:05:01 e 23:59:30", "Alle nove e cinque e un secondo e ventitré e cinquantanove e trenta secondi"},
        {"Il 5 maggio 2020 e il 1º Giugno", "Il cinque maggio duemilaventi e il primo giugno"},
        {"Il 05/03/2020 e 1-12-1999.", "Il cinque marzo duemilaventi e primo dicembre millenovecentonovantanove."},
        {"Il Dott. Rossi e la Sig.ra Bianchi, ecc.", "Il dottor Rossi e la signora Bianchi, eccetera"},
    });
}

TEST(ItalianGrammar, TelephonesAndAddresses) {
    expectItalian({
        {"Chiama il +39 06 1234 5678", "Chiama il più tre nove, zero sei, uno due tre quattro, cinque sei sette otto"},
        {"Scrivi a mario.rossi@esempio.it.", "Scrivi a m a r i o punto r o s s i chiocciola e s e m p i o punto i t."},
        {"Vai su https://www.ab.it/", "Vai su h t t p s due punti barra barra w w w punto a b punto i t barra"},
    });
}

TEST(ItalianGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to letters stays as written unless a class reads the whole ("5km", "3º").
    for (const char* text : {"Sala 12B con A4.", "Versione v1.2.3", "ciao", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "it"), std::string(text)) << text;
    }
}

TEST(ItalianGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "Il 5 maggio pagò €2,50 (alle 9:30).";
    auto aligned = normalize_aligned(input, "it");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "Il cinque maggio pagò due euro e cinquanta centesimi (alle nove e trenta).");
    spanchecks::expectSpans(input, *aligned, {
        {"Il", "Il", "word"},
        {"5 maggio", "cinque maggio", "date"},
        {"pagò", "pagò", "word"},
        {"\u20AC2,50", "due euro e cinquanta centesimi", "money"},
        {"(alle", "(alle", "word"},
        {"9:30", "nove e trenta", "time"},
        {")", ")", "punctuation"},
        {".", ".", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
