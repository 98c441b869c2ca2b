// Numbers read as what they are, one table per language, each row through
// both paths: the rule path (ruvo_tn_normalize_sentence_lang) and the grammars
// (ruvo_tn_fst) must both give exactly the expected text. Telephone numbers
// are said in digit groups, counts as numbers, amounts with their currency
// on either side, scores, versions, days after one article in its case,
// seconds and decades by the words around them, signs and units, short
// ranges; fractions and scores that no class of a language reads stay as
// written.

#include "tn_sentence_table.h"

namespace {

using textnorm::test_support::SentenceCase;
using textnorm::test_support::expect_both_paths;
using textnorm::test_support::take;

TEST(NumberKinds, English) {
    static constexpr SentenceCase kRows[] = {
        // Telephone numbers in groups; after "call", "phone"... also digits
        // grouped as thousands would be; a count grouped by spaces is a number.
        {"Call (555) 123-4567 today.", "Call five five five, one two three, four five six seven today."},
        {"My phone number is 555 123 4567.", "My phone number is five five five, one two three, four five six seven."},
        {"Call me at 800 555 123 now.", "Call me at eight zero zero, five five five, one two three now."},
        {"About 1 234 567 people came.",
         "About one million two hundred thirty four thousand five hundred and sixty seven people came."},
        {"Its number is 555-1234.", "Its number is five five five, one two three four."},
        // "N0s": seconds by a word about time before or after them, a decade or
        // an age after "the", "early", "her"...
        {"Rest 30s between sets.", "Rest thirty seconds between sets."},
        {"Take a 20s pause.", "Take a twenty seconds pause."},
        {"It happened 40s ago.", "It happened forty seconds ago."},
        {"Sprint 20s, rest 10s.", "Sprint twenty seconds, rest ten seconds."},
        {"Microwave it 30s then stir.", "Microwave it thirty seconds then stir."},
        {"in the 30s between the wars", "in the thirties between the wars"},
        {"She is in her 40s now.", "She is in her forties now."},
        {"He loved 80s music.", "He loved eighties music."},
        {"The early 90s were loud.", "The early nineties were loud."},
        // One-letter units glued to their number.
        {"The pole is 5m long.", "The pole is five meters long."},
        {"Add 250g of flour.", "Add two hundred and fifty grams of flour."},
        {"Buy 2L of milk.", "Buy two liters of milk."},
        // Fractions, vulgar ones too.
        {"Add ½ cup and ⅔ spoon.", "Add one half cup and two thirds spoon."},
        {"Mix 1½ cups.", "Mix one and a half cups."},
        {"Use 2 ¾ cups.", "Use two and three quarters cups."},
        {"Take 2/5 of it.", "Take two fifths of it."},
        // Ranges and scores as the range class reads them.
        {"Aim for 15-25 reps.", "Aim for fifteen to twenty five reps."},
        {"They won 4-1 last night.", "They won four to one last night."},
        {"They won 2-0.", "They won two to zero."},
        {"We lost 10\u20137 to Leeds.", "We lost ten to seven to Leeds."},
        {"From 1990-1995 it grew.", "From nineteen ninety to nineteen ninety five it grew."},
        {"It costs $5-$10 each.", "It costs five dollars to ten dollars each."},
        {"Open 9am-5pm daily.", "Open nine AM to five PM daily."},
        {"Add 5-10 kg of sand.", "Add five to ten kilograms of sand."},
        {"In the 1980s-1990s it grew.", "In the nineteen eighties to nineteen nineties it grew."},
        // Versions, never dates; full stops make a date with a four-digit year.
        {"Update to 3.5.17 now.", "Update to three point five point seventeen now."},
        {"Install v2.10.3 today.", "Install version two point ten point three today."},
        {"On 25.12.2020 we met.", "On the twenty fifth of december twenty twenty we met."},
        // Service numbers after "call", "dial"... are dialled; other counts are not.
        {"Call 911 now.", "Call nine one one now."},
        {"In an emergency dial 999.", "In an emergency dial nine nine nine."},
        {"Call 100 people.", "Call one hundred people."},
        // Amounts per unit, milliseconds, and a number glued to a capital.
        {"It costs $2.50/hr.", "It costs two dollars fifty cents per hour."},
        {"Apples are $3/kg today.", "Apples are three dollars per kilogram today."},
        {"It took 883ms.", "It took eight hundred and eighty three milliseconds."},
        {"A 7B model has 13B parameters.", "A seven B model has thirteen B parameters."},
        {"A 4K screen on 5G.", "A four K screen on five G."},
        {"She lives at 12b Elm Street.", "She lives at twelve b Elm Street."},
        {"A 10000000A fuse.", "A ten million A fuse."},
        // Letters before a number too, as the serial reads them.
        {"Print it on A4 paper.", "Print it on A four paper."},
        {"Use M30 bolts (B12, x86).", "Use M thirty bolts (B twelve, x eighty six)."},
        {"The iPhone15 and B2B or H2O.", "The iPhone fifteen and B two B or H two O."},
        {"Room A04 then A400 and 4x4.", "Room A zero four then A four hundred and four x four."},
        {"CO2 and A1 stay.", "CO2 and A1 stay."},
        // Two numbers around a small "x", each as a number alone reads; a
        // capital "X" is a serial's letter.
        {"Buy 30000x63 bolts, 3000x63 or 30000X63.",
         "Buy three zero zero zero zero x sixty three bolts, three thousand x sixty three or thirty thousand X sixty three."},
        {"A 1920x1080 screen, 123x45 tiles.",
         "A one thousand nine hundred and twenty x one thousand eighty screen, one hundred and twenty three x forty five tiles."},
        // A quarter and its year, the letter in either case; other shapes
        // are serials.
        {"It was 2Q2024, then 3Q 24 and 2q43.",
         "It was the second quarter of twenty twenty four, then the third quarter of twenty four and the second quarter of forty three."},
        {"From Q2 2043 on, 5q43 and a2q43.", "From Q2 twenty forty three on, five q forty three and a two q forty three."},
        // Marks around a number or a serial, more than one on a side too.
        {"See (12). Then (A4)! Or [7], \"3\".", "See (twelve). Then (A four)! Or [seven], \"three\"."},
        {"An F-16 and a B-52 flew.", "An F-sixteen and a B-fifty two flew."},
        {"From Q3-Q4, on A4/A5 sheets.", "From Q three-Q four, on A four/A five sheets."},
        // Digits first and pieces joined more than once; a number to dial
        // needs four digits and three letters.
        {"A 2-in-1 tool, a 5-star hotel, a 3-D film.", "A two-in-one tool, a five-star hotel, a three-D film."},
        {"The B-8-7 and 1-800-FLOWERS.", "The B-eight-seven and one, eight hundred, FLOWERS."},
        {"It was 63/D, then 2/g.", "It was sixty three per D, then two per gram."},
        // A range, a number in thousands or a decimal before "/" and a unit,
        // glued or set apart.
        {"Is it 5-1108/l? Or 1,108/l, 2.5/kg and 5 - 8/h.",
         "Is it five to one thousand one hundred and eight per liter? Or one thousand one hundred and eight per liter, two point five per kilogram and five to eight per hour."},
        {"It ran 10\u201320/min, then 5-8 /km and 2.5-3/l.",
         "It ran ten to twenty per minute, then five to eight per kilometer and two point five to three per liter."},
        // Words joined by a slash without a number: a unit per a unit.
        {"The limit in km/h or m/s, yes/no.", "The limit in kilometers per hour or meters per second, yes slash no."},
        // A unit after zero or after leading zeros.
        {"It is 05 kg, then 0t and 0.5t.", "It is five kilograms, then zero tons and zero point five tons."},
        // Signs and units; the sentence's full stop after an amount stays.
        {"It fell to -12°C overnight.", "It fell to minus twelve degrees Celsius overnight."},
        {"It costs $500.", "It costs five hundred dollars."},
        {"It costs ¥1,200.", "It costs one thousand two hundred yen."},
    };
    expect_both_paths("en", kRows);
}

TEST(NumberKinds, German) {
    static constexpr SentenceCase kRows[] = {
        {"Siehe 52115a und 1000000b.", "Siehe zweiundfünfzigtausend einhundertfünfzehn a und eine Million b."},
        {"Meine Handynummer lautet 151 234 567.",
         "Meine Handynummer lautet eins fünf eins, zwei drei vier, fünf sechs sieben."},
        {"Ruf mich unter 089 1234567 an.", "Ruf mich unter null acht neun, eins zwei drei vier fünf sechs sieben an."},
        {"Telefon: 0171 2345678", "Telefon: null eins sieben eins, zwei drei vier fünf sechs sieben acht"},
        {"Es kamen 1 500 000 Menschen.", "Es kamen eine Million fünfhunderttausend Menschen."},
        // Version numbers, never dates.
        {"Version 4.2.1 ist da.", "Version vier Punkt zwei Punkt eins ist da."},
        {"Wir nutzen v10.15.7.", "Wir nutzen Version zehn Punkt fünfzehn Punkt sieben."},
        {"Das Update 2.0 kommt.", "Das Update zwei Punkt null kommt."},
        // Scores and ratios, never clock times; a clock time stays one.
        {"Das Spiel endete 2:1.", "Das Spiel endete zwei zu eins."},
        {"Bayern gewann mit 3:0 gegen Dortmund.", "Bayern gewann mit drei zu null gegen Dortmund."},
        {"Endstand 1:1.", "Endstand eins zu eins."},
        {"Zur Halbzeit stand es 10:12.", "Zur Halbzeit stand es zehn zu zwölf."},
        {"Das Mischverhältnis ist 1:3.", "Das Mischverhältnis ist eins zu drei."},
        {"Wir treffen uns um 14:30 Uhr.", "Wir treffen uns um vierzehn Uhr dreißig."},
        // Two days after one article, both in its case.
        {"Der Termin ist vom 12. bis 14. Mai.", "Der Termin ist vom zwölften bis vierzehnten Mai."},
        {"Die Messe läuft vom 3. bis 5. Oktober 2024.",
         "Die Messe läuft vom dritten bis fünften Oktober zweitausendvierundzwanzig."},
        {"Wir haben am 24. und 25. Dezember zu.", "Wir haben am vierundzwanzigsten und fünfundzwanzigsten Dezember zu."},
        {"zwischen dem 3. und 5. Juni", "zwischen dem dritten und fünften Juni"},
        {"Der 1. und 2. Mai sind frei.", "Der erste und zweite Mai sind frei."},
        // Days padded with a zero, a month after them or not.
        {"Geöffnet vom 03. bis 05. Mai.", "Geöffnet vom dritten bis fünften Mai."},
        {"Geöffnet vom 3. bis 05.", "Geöffnet vom dritten bis fünften"},
        {"Wir sehen uns am 07.", "Wir sehen uns am siebten"},
        // An address after "N." ends a sentence after a count, marks after it or not.
        {"Es waren 12. www.talvero.com.", "Es waren zwölf. w w w Punkt t a l v e r o Punkt c o m."},
        // A number or an abbreviation after "N." ends a sentence after a count;
        // after its article a day is an ordinal where the text ends.
        {"Es kamen 3. 5 Leute.", "Es kamen drei. fünf Leute."},
        {"Es waren 3. Dr. Meier kam.", "Es waren drei. Doktor Meier kam."},
        {"Wir sehen uns am 8.", "Wir sehen uns am achten"},
        // Cents alone are euros: a dollar amount below one keeps its unit.
        {"Es kostet 0,4 $ heute.", "Es kostet null Dollar und vierzig Cent heute."},
        {"Es kostet 0,40 € heute.", "Es kostet vierzig Cent heute."},
        // Currencies behind the amount.
        {"Es kostet 30 £.", "Es kostet dreißig Pfund."},
        {"Das kostet 200 ¥ und 5 $.", "Das kostet zweihundert Yen und fünf Dollar."},
        {"Es hat -12 °C draußen.", "Es hat minus zwölf Grad Celsius draußen."},
        {"Er zahlte 1$ bar.", "Er zahlte ein Dollar bar."},
        // Short ranges: the smaller count first, or a year and a later one of its century.
        {"Es kamen 5-10 Leute.", "Es kamen fünf bis zehn Leute."},
        {"Von 1981-89 lebte er hier.", "Von neunzehnhunderteinundachtzig bis neunundachtzig lebte er hier."},
        // No German class reads fractions: they stay as written.
        {"Nimm 2/5 davon.", "Nimm 2/5 davon."},
        {"Er isst ½ Pizza.", "Er isst ½ Pizza."},
        // Signs no class reads are said first; thousands said join the rest below one hundred.
        {"Er sagte 8&7 und 3+4=7 heute.", "Er sagte acht und sieben und drei plus vier gleich sieben heute."},
        {"Der Server 10.0.0.1:8080 antwortet in 25 ms.",
         "Der Server zehn Punkt null Punkt null Punkt eins Port achttausendachtzig antwortet in fünfundzwanzig Millisekunden."},
        {"Folge @anna und #TalveroVoice oder #3 heute.", "Folge at anna und Hashtag Talvero Voice oder Nummer drei heute."},
        {"Es kamen 2050 Leute, im Jahr 341.007.050 Gäste.",
         "Es kamen zweitausendfünfzig Leute, im Jahr dreihunderteinundvierzig Millionen siebentausendfünfzig Gäste."},
    };
    expect_both_paths("de", kRows);
}

TEST(NumberKinds, Hindi) {
    static constexpr SentenceCase kRows[] = {
        {"Usne 82 $ aur 440£ diye.", "Usne bayaasi dollar aur chaar sau chaalis pound diye."},
        {"Usne 8&7 aur 3 + 4 = 7 kaha.", "Usne aath aur saat aur teen plus chaar barabar saat kaha."},
        {"Phone +91 98765 43210 par karo", "Phone plus nau ek, nau aath saat chhah paanch, chaar teen do ek shunya par karo"},
        {"Server 10.0.0.1:80 par @anna", "Server das dot shunya dot shunya dot ek port assi par at anna"},
        {"Ve 5-10 log aaye.", "Ve paanch se das tak log aaye."},
        // No Hindi class reads fractions or a version glued to its "v".
        {"Usne ½ aur v1.2.3 kaha.", "Usne ½ aur v1.2.3 kaha."},
    };
    expect_both_paths("hi", kRows);
}

TEST(NumberKinds, Spanish) {
    static constexpr SentenceCase kRows[] = {
        {"Mi teléfono es 912.345.678.", "Mi teléfono es nueve uno dos, tres cuatro cinco, seis siete ocho."},
        {"Mi móvil es 654 321 987.", "Mi móvil es seis cinco cuatro, tres dos uno, nueve ocho siete."},
        {"Mi número de teléfono es el 912.345.678.",
         "Mi número de teléfono es el nueve uno dos, tres cuatro cinco, seis siete ocho."},
        {"Llame al 612 345 678 hoy.", "Llame al seis uno dos, tres cuatro cinco, seis siete ocho hoy."},
        {"Son 1 234 567 personas.", "Son un millón doscientos treinta y cuatro mil quinientos sesenta y siete personas."},
        {"Cuesta 3.000.000 $ en total.", "Cuesta tres millones de dólares en total."},
        {"Cuesta 40 $ nada más.", "Cuesta cuarenta dólares nada más."},
        {"Pagó 30 £ y 200 ¥.", "Pagó treinta libras y doscientos yenes."},
        {"Hace -5 °C hoy.", "Hace menos cinco grados celsius hoy."},
        {"Vinieron 5-10 personas.", "Vinieron cinco a diez personas."},
        {"Vivió aquí 1981-89.", "Vivió aquí mil novecientos ochenta y uno a ochenta y nueve."},
        // Letters after a number past the ordinal words are kept after it.
        {"Ver 52115a, 2000000a y 69380o; el 12a.",
         "Ver cincuenta y dos mil ciento quince a, dos millones a y sesenta y nueve mil trescientos ochenta o; el duodécima."},
        // No Spanish class reads fractions or scores (a larger count first).
        {"Tome 2/5 del total.", "Tome 2/5 del total."},
        {"Ganaron 2-1 el domingo.", "Ganaron 2-1 el domingo."},
    };
    expect_both_paths("es", kRows);
}

TEST(NumberKinds, French) {
    static constexpr SentenceCase kRows[] = {
        {"Ça coûte 40 $ seulement.", "Ça coûte quarante dollars seulement."},
        {"Le prix est de 5 000 000 $ au total.", "Le prix est de cinq millions de dollars au total."},
        {"Il a payé 30 £ et 200 ¥.", "Il a payé trente livres et deux cents yens."},
        {"Il y a 1 234 567 habitants.",
         "Il y a un million deux cent trente-quatre mille cinq cent soixante-sept habitants."},
        {"Téléphone : 06 12 34 56 78", "Téléphone : zero six, un deux, trois quatre, cinq six, sept huit"},
        {"Appelez le 612 345 678.", "Appelez le six un deux, trois quatre cinq, six sept huit."},
        {"Il fait -12 °C ce matin.", "Il fait moins douze degres celsius ce matin."},
        {"Il y avait 5-10 personnes.", "Il y avait cinq à dix personnes."},
        {"Voir 52115a et 2000000b.", "Voir cinquante-deux mille cent quinze a et deux millions b."},
        // No French class reads fractions or scores (a larger count first).
        {"Le score final est 2-1.", "Le score final est 2-1."},
        {"Prenez 2/5 du gâteau.", "Prenez 2/5 du gâteau."},
    };
    expect_both_paths("fr", kRows);
}

// A number glued to the characters around it is read where it stands, spoken
// with a space on either side.
TEST(NumberKinds, Chinese) {
    static constexpr SentenceCase kRows[] = {
        {"手机 13812345678 。", "手机 yi san ba, yi er san si, wu liu qi ba 。"},
        {"号码 13912345678", "号码 yi san jiu, yi er san si, wu liu qi ba"},
        // A place in thousands after 第, set apart or glued.
        {"他是第 2,139 名，第2,139,000名。", "他是 di er qian yi bai san shi jiu 名， di er bai yi shi san wan jiu qian 名。"},
        {"电话 88886666 。", "电话 ba ba ba ba liu liu liu liu 。"},
        {"有 1 234 567 人", "有 yi bai er shi san wan si qian wu bai liu shi qi 人"},
        {"今天 -5℃ 。", "今天 fu wu sheshidu 。"},
        {"气温 30℃ 左右", "气温 san shi sheshidu 左右"},
        {"我有5个苹果。", "我有 wu 个苹果。"},
        {"有5-10个人", "有 wu dao shi 个人"},
        {"他在 1981-89 年间工作。", "他在 yi jiu ba yi nian dao ba jiu nian 年间工作。"},
        {"价格是12.5元", "价格是 shi er yuan wu jiao"},
        {"他是第3名。", "他是 di san 名。"},
        {"比赛结果是3:1。", "比赛结果是 san bi yi 。"},
        {"价格是499,597元", "价格是 si shi jiu wan jiu qian wu bai jiu shi qi yuan"},
        {"价格是5:17元", "价格是 wu dian shi qi fen 元"},
        // After 第, numbers of one or two digits joined by commas are places;
        // other commas that make no groups of three are dropped, in no amount.
        {"他是第1,2名。", "他是 di yi, er 名。"},
        {"第3,12,5名", "di san, shi er, wu 名"},
        // Spaced, after other characters, or with another list mark or a range.
        {"他是第 1,2 名。", "他是 di yi, er 名。"},
        {"我们是 第 3 名", "我们是 di san 名"},
        {"第 1、2 名", "di yi 、 er 名"},
        {"第1，2名", "di yi ， er 名"},
        {"第 1 - 3 名", "di yi dao san 名"},
        {"请看第1~3章。", "请看 di yi dao san 章。"},
        {"第 2 到 5 届", "di er 到 wu 届"},
        {"价格是12,34元", "价格是 yi qian er bai san shi si 元"},
    };
    expect_both_paths("zh", kRows);
}

TEST(NumberKinds, Japanese) {
    static constexpr SentenceCase kRows[] = {
        {"今日は -3℃ です。", "今日は mainasu san do です。"},
        {"電話は 03-1234-5678 です。", "電話は zero san, ichi ni san yon, go roku nana hachi です。"},
        {"気温 50℉ です", "気温 go juu do です"},
        {"りんごが3個", "りんごが san 個"},
        {"期間は 5-10 です。", "期間は go kara juu です。"},
        {"2024年3月15日です", "ni sen ni juu yon nen san gatsu juu go nichi です"},
        {"全部で44.2円", "全部で yon juu yon ten ni 円"},
        {"第2:55回です。", "第 ni ji go juu go fun 回です。"},
        {"全部で19:49円", "全部で juu ku ji yon juu kyuu fun 円"},
        {"第2.5回", "第 ni ten go 回"},
        // After 第, numbers joined by commas are places; elsewhere one comma
        // that groups no thousands is a decimal mark, and more are dropped.
        {"第1,2名", "dai ichi, ni 名"},
        {"全部で12,34円", "全部で juu ni ten san yon 円"},
        {"番号は1,2,3", "番号は hyaku ni juu san"},
    };
    expect_both_paths("ja", kRows);
}

// The grammar reads a Chinese mobile number glued to the words around it too.
TEST(NumberKinds, ChineseGrammarReadsGluedNumbers) {
    EXPECT_EQ(take(ruvo_tn_fst("我的手机号码是13812345678。", "zh")), "我的手机号码是 yi san ba, yi er san si, wu liu qi ba 。");
    EXPECT_EQ(take(ruvo_tn_fst("电话：88886666", "zh")), "电话： ba ba ba ba liu liu liu liu");
}

}  // namespace
