// Spanish grammars end to end: one table per class, sentences mixing the
// classes with punctuation around the tokens, and the input spans each token
// came from. Words are the rule path's (with their accents: "dieciséis", "veintiún").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct SpanishRow {
    const char* input;
    const char* spoken;
};

void expectSpanish(const std::vector<SpanishRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "es"), row.spoken) << row.input;
}

TEST(SpanishGrammar, Cardinals) {
    expectSpanish({
        {"Tengo 21 manzanas.", "Tengo veintiuno manzanas."},
        {"Hace -7 grados", "Hace menos siete grados"},
        // A full stop before exactly three digits groups thousands; a comma is a decimal mark.
        {"Hay 1.000 o 1 000 o 1,000 personas", "Hay mil o mil o uno coma cero cero cero personas"},
        {"Hay 12 345 o 12.345,6", "Hay doce mil trescientos cuarenta y cinco o doce mil trescientos cuarenta y cinco coma seis"},
        {"Son 1.000.000 y 2.500 y -1.000", "Son un millón y dos mil quinientos y menos mil"},
        {"Son 1.5 y 1.5000 y 0.500 y 1234.5", "Son uno coma cinco y uno coma cinco cero cero cero y cero coma cinco cero cero y mil doscientos treinta y cuatro coma cinco"},
        // Full stops between other groups stay a telephone number.
        {"Llama al 91.123.45.67", "Llama al nueve uno, uno dos tres, cuatro cinco, seis siete"},
        {"Unos 1234567 granos", "Unos un millón doscientos treinta y cuatro mil quinientos sesenta y siete granos"},
        {"Son 21000000 y 1001000000", "Son veintiuno millones y mil uno millones"},
        {"Más de 1000000000000000 estrellas", "Más de mil billones estrellas"},
        {"Hasta 999999999999999999", "Hasta novecientos noventa y nueve mil novecientos noventa y nueve billones novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve"},
        {"Número 007 y 0", "Número cero cero siete y cero"},
        {"(16) puntos!", "(dieciséis) puntos!"},
    });
}

TEST(SpanishGrammar, OrdinalsAndDecimals) {
    expectSpanish({
        {"El 1.o y la 3.a y el 3.er piso", "El primero y la tercera y el tercero piso"},
        {"El 21o lugar", "El veintiuno lugar"},
        // Ordinal indicators, with or without the full stop before them.
        {"El piso 3º y la 1ª y el 2.º y la 4.ª", "El piso tercero y la primera y el segundo y la cuarta"},
        {"El 7º y el 10º y el 1000º", "El séptimo y el décimo y el mil"},
        {"Pi es 3,14 y -0,5", "Pi es tres coma uno cuatro y menos cero coma cinco"},
    });
}

TEST(SpanishGrammar, MoneyAndMeasures) {
    expectSpanish({
        {"Cuesta $21 o $1 o €2,50.", "Cuesta veintiún dólares o un dólar o dos euros con cincuenta céntimos."},
        {"Solo 5 € o 1 EUR o £1", "Solo cinco euros o un euro o una libra"},
        {"Son $0,01 y £21,31", "Son un centavo y veintiuno libras con treinta y un peniques"},
        {"Recaudó $2,5 millones y €3 mil millones, no $1.5 mil.",
         "Recaudó dos coma cinco millones de dólares y tres mil millones de euros, no uno coma cinco mil de dólares."},
        {"Son $1.000 millones o $12 billones o $999999 mil", "Son mil millones de dólares o doce billones de dólares o novecientos noventa y nueve mil novecientos noventa y nueve mil de dólares"},
        {"Corrió 1 km y 21 km y 2,5 kg", "Corrió un kilómetro y veintiún kilómetros y dos coma cinco kilogramos"},
        {"Corrió 1.000 km y 2.500 m y 1.5 km", "Corrió mil kilómetros y dos mil quinientos metros y uno coma cinco kilómetros"},
        {"Cuesta \u20AC1.234 o \u20AC1.234,56", "Cuesta mil doscientos treinta y cuatro euros o mil doscientos treinta y cuatro euros con cincuenta y seis céntimos"},
    });
}

TEST(SpanishGrammar, TimesDatesAndAbbreviations) {
    expectSpanish({
        {"A las 14:05 o 0:00 o 12:00 o 9:00", "A las catorce cinco o medianoche o mediodía o nueve en punto"},
        {"El 5 de mayo de 2020 y el 1 de enero", "El cinco de mayo de dos mil veinte y el uno de enero"},
        {"El 05 de MAYO y el 1 de Enero de 1999", "El cinco de mayo y el uno de enero de mil novecientos noventa y nueve"},
        {"El 05/03/2020 y 31-12-1999.", "El cinco de marzo de dos mil veinte y treinta y uno de diciembre de mil novecientos noventa y nueve."},
        {"El Dr. Perez y la Sra. Gomez, etc.", "El doctor Perez y la señora Gomez, etcétera"},
    });
}

TEST(SpanishGrammar, TelephonesAndAddresses) {
    expectSpanish({
        // Seven digits or more with a separator are a telephone number, grouped as written.
        {"Llama al (91) 123-4567 o al 612 34 56 78.", "Llama al nueve uno, uno dos tres, cuatro cinco seis siete o al seis uno dos, tres cuatro, cinco seis, siete ocho."},
        // Digits grouped as thousands are a count unless a word announces a number.
        {"Vinieron 1 234 567 y llamó al 912 345 678.", "Vinieron un millón doscientos treinta y cuatro mil quinientos sesenta y siete y llamó al nueve uno dos, tres cuatro cinco, seis siete ocho."},
        {"Llama al +34 600 12 34 56", "Llama al más tres cuatro, seis cero cero, uno dos, tres cuatro, cinco seis"},
        {"Escribe a Ana_1@mail.es.", "Escribe a a n a guion bajo uno arroba m a i l punto e s."},
        {"Visita https://www.ej.es/ o www.ej.es", "Visita h t t p s dos puntos barra barra w w w punto e j punto e s barra o w w w punto e j punto e s"},
    });
}

TEST(SpanishGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to letters stays as written unless a class reads the whole ("5km", "3.er").
    for (const char* text : {"Sala 12B junto a A4.", "Version v1.2.3 ya", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "es"), std::string(text)) << text;
    }
}

TEST(SpanishGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "El 5 de mayo pagó €2,50 (a las 9:30).";
    auto aligned = normalize_aligned(input, "es");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "El cinco de mayo pagó dos euros con cincuenta céntimos (a las nueve treinta).");
    spanchecks::expectSpans(input, *aligned, {
        {"El", "El", "word"},
        {"5 de mayo", "cinco de mayo", "date"},
        {"pagó", "pagó", "word"},
        {"\u20AC2,50", "dos euros con cincuenta céntimos", "money"},
        {"(a", "(a", "word"},
        {"las", "las", "word"},
        {"9:30", "nueve treinta", "time"},
        {")", ")", "punctuation"},
        {".", ".", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
