// German grammars end to end: one table per class, sentences mixing the
// classes with punctuation around the tokens, and the input spans each token
// came from. Words are the rule path's ("fünf", "dreißig", "Uhr").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct GermanRow {
    const char* input;
    const char* spoken;
};

void expectGerman(const std::vector<GermanRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "de"), row.spoken) << row.input;
}

TEST(GermanGrammar, Cardinals) {
    expectGerman({
        {"Ich habe 21 Äpfel.", "Ich habe einundzwanzig Äpfel."},
        {"Es sind -7 Grad", "Es sind minus sieben Grad"},
        {"Es waren 1.000 oder 1 000 Leute", "Es waren eintausend oder eintausend Leute"},
        {"Genau 1234567 Stück", "Genau eine Million zweihundertvierunddreißigtausend fünfhundertsiebenundsechzig Stück"},
        {"Über 1.000.000.000.000.000 Sterne", "Über eine Billiarde Sterne"},
        {"Nummer 007 und 0", "Nummer null null sieben und null"},
        {"(12) Punkte!", "(zwölf) Punkte!"},
    });
}

TEST(GermanGrammar, Ordinals) {
    expectGerman({
        {"Am 1. Tag und 20. Mal", "Am ersten Tag und zwanzigste Mal"},
        // At the end of a sentence the full stop is a mark after a cardinal.
        {"Ich bin 7.", "Ich bin sieben."},
    });
}

TEST(GermanGrammar, DecimalsMoneyAndMeasures) {
    expectGerman({
        {"Pi ist 3,14 und -0,5", "Pi ist drei Komma eins vier und minus null Komma fünf"},
        {"Das kostet \u20AC2,50.", "Das kostet zwei Euro und fünfzig Cent."},
        {"Nur 5 \u20AC oder 1 EUR oder $1", "Nur fünf Euro oder ein Euro oder ein Dollar"},
        {"Nur \u00A32,01 und \u20AC1.234,56", "Nur zwei Pfund und ein Penny und eintausend zweihundertvierunddreißig Euro und sechsundfünfzig Cent"},
        {"Er lief 5 km und 1 km und 2,5 kg", "Er lief fünf Kilometer und ein Kilometer und zwei Komma fünf Kilogramm"},
        {"Mit 100 km/h und 50% bei 20 \u00B0C", "Mit einhundert Kilometer pro Stunde und fünfzig Prozent bei zwanzig Grad Celsius"},
    });
}

TEST(GermanGrammar, TimesDatesAndAbbreviations) {
    expectGerman({
        {"Um 9:30 Uhr oder 14:05 oder 9 Uhr", "Um neun Uhr dreißig oder vierzehn Uhr fünf oder neun Uhr"},
        {"Am 5. Januar 2024 um 0:00", "Am fünften Januar zweitausendvierundzwanzig um Mitternacht"},
        {"Am 05.01.2024 und 31.12.99.", "Am fünften Januar zweitausendvierundzwanzig und einunddreißigster Dezember neunundneunzig."},
        {"z.B. Dr. Meier", "zum Beispiel Doktor Meier"},
    });
}

TEST(GermanGrammar, EmailAndWebAddresses) {
    expectGerman({
        {"jana@beispiel.de", "j a n a at b e i s p i e l Punkt d e"},
        {"www.beispiel.de", "w w w Punkt b e i s p i e l Punkt d e"},
        {"Schreib an Info.Team@Firma.de, bitte.", "Schreib an i n f o Punkt t e a m at f i r m a Punkt d e, bitte."},
        {"Siehe https://www.beispiel.de/a_b", "Siehe h t t p s Doppelpunkt Schrägstrich Schrägstrich w w w Punkt b e i s p i e l Punkt d e Schrägstrich a Unterstrich b"},
    });
}

TEST(GermanGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to letters stays as written unless a class reads the whole ("5km").
    for (const char* text : {"Raum 12B neben A4.", "Modell X1.2.3 jetzt", "beispiel.de", "a@b@c", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "de"), std::string(text)) << text;
    }
}

TEST(GermanGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "Am 5. Januar zahlte er \u20AC2,50 (um 9:30 Uhr).";
    auto aligned = normalize_aligned(input, "de");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "Am fünften Januar zahlte er zwei Euro und fünfzig Cent (um neun Uhr dreißig).");
    spanchecks::expectSpans(input, *aligned, {
        {"Am", "Am", "word"},
        {"5. Januar", "fünften Januar", "date"},
        {"zahlte", "zahlte", "word"},
        {"er", "er", "word"},
        {"\u20AC2,50", "zwei Euro und fünfzig Cent", "money"},
        // A mark glued to a plain word stays in the word's span.
        {"(um", "(um", "word"},
        {"9:30 Uhr", "neun Uhr dreißig", "time"},
        {")", ")", "punctuation"},
        {".", ".", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
