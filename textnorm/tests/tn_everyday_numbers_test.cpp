// Everyday numbers as a copy editor reads them, through both paths at once:
// the rule path (ruvo_tn_normalize_sentence_lang) and the grammars
// (ruvo_tn_fst) must give the same spoken text, row by row, per language.

#include "tn_sentence_table.h"

namespace {

using textnorm::test_support::SentenceCase;
using textnorm::test_support::expect_both_paths;
using textnorm::test_support::take;

// Hours and minutes written with unit letters are one span of time; "min" and
// "sec" are minutes and seconds; seconds and hours glued to their number.
TEST(EverydayNumbers, EnglishDurations) {
    static constexpr SentenceCase kRows[] = {
        {"The flight takes 2h 30m door to door.", "The flight takes two hours thirty minutes door to door."},
        {"The drive was 1h45m without traffic.", "The drive was one hour forty five minutes without traffic."},
        {"Bake for 1h 5m 30s.", "Bake for one hour five minutes thirty seconds."},
        {"Her best lap was 5m 30s.", "Her best lap was five minutes thirty seconds."},
        {"The drive took 1h 05m in all.", "The drive took one hour five minutes in all."},
        {"Please wait 45s before retrying.", "Please wait forty five seconds before retrying."},
        {"The battery lasts 12h on a charge.", "The battery lasts twelve hours on a charge."},
        {"Allow 10 min for setup and 90 sec to cool.", "Allow ten minutes for setup and ninety seconds to cool."},
    };
    expect_both_paths("en", kRows);
}

// "N0s" after a word about time are seconds on both paths; after "for" and
// "in" a noun that follows makes them a decade.
TEST(EverydayNumbers, EnglishDecadesAndSecondsInContext) {
    static constexpr SentenceCase kRows[] = {
        {"Retry after 30s please.", "Retry after thirty seconds please."},
        {"wait 30s", "wait thirty seconds"},
        {"The timeout is 10 min, so wait 20s and retry.", "The timeout is ten minutes, so wait twenty seconds and retry."},
        {"Hold the button for 10s then release it.", "Hold the button for ten seconds then release it."},
        {"Keep it there for 10s then.", "Keep it there for ten seconds then."},
        {"She was known for 80s hits.", "She was known for eighties hits."},
        {"The band is famous for 90s grunge.", "The band is famous for nineties grunge."},
        {"He bought a 1980s-style jacket.", "He bought a nineteen eighties style jacket."},
        {"They played 70s-era songs all night.", "They played seventies era songs all night."},
        {"the 1990s and the 80s", "the nineteen nineties and the eighties"},
    };
    expect_both_paths("en", kRows);
}

// Negative temperatures, abbreviated amounts and web addresses with a query
// string are read in full.
TEST(EverydayNumbers, EnglishTemperaturesAmountsAndQueries) {
    static constexpr SentenceCase kRows[] = {
        {"It was -5 \u00B0C outside.", "It was minus five degrees Celsius outside."},
        {"Lows of -12\u00B0C are expected.", "Lows of minus twelve degrees Celsius are expected."},
        {"It fell to \u221212\u00B0C at night.", "It fell to minus twelve degrees Celsius at night."},
        {"They raised $3.2M in seed funding.", "They raised three point two million dollars in seed funding."},
        {"The deal is worth $5B.", "The deal is worth five billion dollars."},
        {"A budget of $250K was approved.", "A budget of two hundred fifty thousand dollars was approved."},
        {"Visit https://example.com/search?q=tts&lang=en today.",
         "Visit HTTPS colon slash slash example dot com slash search question mark q equals tts ampersand lang equals en "
         "today."},
    };
    expect_both_paths("en", kRows);
}

// A round number of millions takes "de" before its currency.
TEST(EverydayNumbers, SpanishMillionsOfMoney) {
    static constexpr SentenceCase kRows[] = {
        {"El premio es de 2.000.000 \u20AC.", "El premio es de dos millones de euros."},
        {"Costó $1.000.000 en total.", "Costó un millón de dólares en total."},
        {"Recaudaron $3.000.000 para la obra.", "Recaudaron tres millones de dólares para la obra."},
        {"La multa fue de 2.500.000 \u20AC.", "La multa fue de dos millones quinientos mil euros."},
        {"Un fondo de 1.000.000.000 \u20AC.", "Un fondo de mil millones de euros."},
    };
    expect_both_paths("es", kRows);
}

TEST(EverydayNumbers, FrenchMillionsOfMoney) {
    static constexpr SentenceCase kRows[] = {
        {"Le budget atteint 2 000 000 \u20AC.", "Le budget atteint deux millions d'euros."},
        {"Il a re\u00E7u $3000000 de subvention.", "Il a re\u00E7u trois millions de dollars de subvention."},
        {"Un pr\u00EAt de 1 000 000 000 \u20AC.", "Un pr\u00EAt de un milliard d'euros."},
        {"La facture est de 2 500 000 \u20AC.", "La facture est de deux millions cinq cent mille euros."},
    };
    expect_both_paths("fr", kRows);
}

// After a word such as "teléfono", digits grouped by full stops are a
// telephone number, read in groups.
TEST(EverydayNumbers, SpanishPhonesWithFullStops) {
    static constexpr SentenceCase kRows[] = {
        {"Llame al teléfono 612.345.678 hoy.", "Llame al teléfono seis uno dos, tres cuatro cinco, seis siete ocho hoy."},
        {"Teléfono: 915.123.456", "Teléfono: nueve uno cinco, uno dos tres, cuatro cinco seis"},
        {"Mi móvil 654.321.987 está apagado.", "Mi móvil seis cinco cuatro, tres dos uno, nueve ocho siete está apagado."},
        // Without such a word, full stops group thousands.
        {"Asistieron 612.345 personas.", "Asistieron seiscientos doce mil trescientos cuarenta y cinco personas."},
    };
    expect_both_paths("es", kRows);
}

// German words keep their letters ("fünf", "zwölf", "dreißig") and nouns their
// capital ("Uhr", "Oktober", "Euro"); after "am", "zum", "im"... the day or
// ordinal is dative, after "der" it takes -e; years before 2000 are said in
// hundreds.
TEST(EverydayNumbers, GermanNumbersDatesAndTimes) {
    static constexpr SentenceCase kRows[] = {
        {"Der Termin ist am 3. Oktober.", "Der Termin ist am dritten Oktober."},
        {"Am 3. Oktober 2024 feiern wir.", "Am dritten Oktober zweitausendvierundzwanzig feiern wir."},
        {"Wir treffen uns um 14:30 Uhr.", "Wir treffen uns um vierzehn Uhr dreißig."},
        {"Sie kam am 03.10.1990 an.", "Sie kam am dritten Oktober neunzehnhundertneunzig an."},
        {"Bis zum 15. März bitte.", "Bis zum fünfzehnten März bitte."},
        {"Heute ist der 1. Mai.", "Heute ist der erste Mai."},
        {"Wir wohnen im 2. Stock links.", "Wir wohnen im zweiten Stock links."},
        {"Er ist 12 Jahre alt und läuft 5 km.", "Er ist zwölf Jahre alt und läuft fünf Kilometer."},
        {"Die Miete beträgt 1.250 € im Monat.", "Die Miete beträgt eintausend zweihundertfünfzig Euro im Monat."},
        {"Es sind 30 °C und 50 % Regen.", "Es sind dreißig Grad Celsius und fünfzig Prozent Regen."},
        {"Die Fahrt dauert 1 h und 35 min.", "Die Fahrt dauert eine Stunde und fünfunddreißig Minuten."},
        {"Das kostet 2,99 € pro Stück.", "Das kostet zwei Euro und neunundneunzig Cent pro Stück."},
        {"Über 1.500.000 Menschen kamen.", "Über eine Million fünfhunderttausend Menschen kamen."},
        {"Der Zug fährt um 0:00 Uhr ab.", "Der Zug fährt um Mitternacht ab."},
    };
    expect_both_paths("de", kRows);
}

}  // namespace
