// Hindi grammars end to end: one table per class, sentences mixing the
// classes with punctuation around the tokens, and the input spans each token
// came from. Words are the rule path's (romanized: "ikkees", "lakh").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct HindiRow {
    const char* input;
    const char* spoken;
};

void expectHindi(const std::vector<HindiRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "hi"), row.spoken) << row.input;
}

TEST(HindiGrammar, CardinalsGroupTheIndianWay) {
    expectHindi({
        {"Ve 21 log the.", "Ve ikkees log the."},
        {"Taapmaan -7 hai", "Taapmaan rhin saat hai"},
        // Commas group anywhere between digits; the value is what counts.
        {"Kul 1,00,000 ya 1,000,000 ya 12,34", "Kul ek lakh ya das lakh ya ek hazaar do sau chautees"},
        // A space groups three digits; full stops around groups of three make a number a telephone number.
        {"Kul 12 345 ya 1.000.000", "Kul baarah hazaar teen sau paintaalees ya das lakh"},
        {"Sankhya 007 aur 0", "Sankhya shunya shunya saat aur shunya"},
        {"Kul 123456789012 log", "Kul ek kharab teis arab paintaalees crore sarsath lakh navaasi hazaar baarah log"},
        {"Kul 999999999999999 taare",
         "Kul ninyaanbe sau ninyaanbe kharab ninyaanbe arab ninyaanbe crore ninyaanbe lakh ninyaanbe hazaar nau sau ninyaanbe taare"},
        {"Kul 1000000000000000 taare", "Kul ek sau sau kharab taare"},
        {"(16) ank!", "(solah) ank!"},
        // Plain Devanagari digits: the same words as the ASCII digits (the rule path leaves them as written).
        {"Kul \u096B aur \u0967\u0968\u0969", "Kul paanch aur ek sau teis"},
    });
}

TEST(HindiGrammar, OrdinalsAndDecimals) {
    expectHindi({
        {"Vah 1st aur 2nd aur 11th aur 101vaan tha", "Vah pehla aur doosra aur gyaarahvaan aur ek sau ekvaan tha"},
        {"Pi 3.14 aur -0.5 hai", "Pi teen dashmlav ek chaar aur rhin shunya dashmlav paanch hai"},
        {"Kul 1.5 crore log", "Kul ek dashmlav paanch crore log"},
        // One full stop is a decimal mark here, as in the rule path.
        {"Kul 1.000 log", "Kul ek dashmlav shunya shunya shunya log"},
    });
}

TEST(HindiGrammar, MoneyAndMeasures) {
    expectHindi({
        {"Keemat \u20B91 ya \u20B921 ya Rs. 5 ya Rs 10.50 hai",
         "Keemat ek rupaya ya ikkees rupaye ya paanch rupaye ya das rupaye aur pachaas paise hai"},
        {"Keemat $0.01 ya \u20AC2.5 ya \u00A31.01 hai", "Keemat ek cent ya do euro aur pachaas cents ya ek pound aur ek penny hai"},
        {"Keemat 5 INR ya 10 EUR ya 20\u20B9 hai", "Keemat paanch rupaye ya das euro ya bees rupaye hai"},
        {"Keemat \u20B92.5 lakh ya \u20B90 ya \u20B90.00 hai", "Keemat do dashmlav paanch lakh rupaye ya shunya rupaye ya shunya rupaye hai"},
        {"Vah 1 km aur 21 km aur 2.5 kg aur 1 h aur 2 h chala",
         "Vah ek kilometre aur ikkees kilometre aur do dashmlav paanch kilogram aur ek ghanta aur do ghante chala"},
        // A single mark before other than three digits is a decimal mark.
        {"Kul 2,5 km aur 1,000 km aur 37 \u00B0C", "Kul do dashmlav paanch kilometre aur ek hazaar kilometre aur saintees digri selsiyas"},
        {"Kul 5kg aur 3km aur 50%", "Kul paanch kilogram aur teen kilometre aur pachaas pratishat"},
        // An amount past the number words is said digit by digit before its unit; a
        // count before an amount is no telephone number.
        {"Kul 150025050250505000000.5 km aur -99999999999999999999 kg", "Kul ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav paanch kilometre aur rhin nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau kilogram"},
        {"Kul 2 150025050250505000000,5 km", "Kul do ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav paanch kilometre"},
        {"Kul 2 15002505025050.5", "Kul do ek sau pachaas kharab do arab pachaas crore pachaas lakh pachchees hazaar pachaas dashmlav paanch"},
        {"Phone +91 123456789012 ya +91 1234567890123", "Phone plus nau ek, ek do teen chaar paanch chhah saat aath nau shunya ek do ya +91 baarah kharab chautees arab "
         "chhappan crore athahattar lakh nabbe hazaar ek sau teis"},
    });
}

TEST(HindiGrammar, TimesDatesAndAbbreviations) {
    expectHindi({
        {"Vah 5:30 par, 05:07 par aur 23:59 par aaya",
         "Vah paanch baj kar tees minat par, paanch baj kar saat minat par aur teis baj kar unsath minat par aaya"},
        {"Vah 5 baje aaya, 7 Baje nahin", "Vah paanch baje aaya, saat baje nahin"},
        {"Vah 5 baj kar 30 minat par aaya", "Vah paanch baj kar tees minat par aaya"},
        {"Vah 5 baj kar 7 par", "Vah paanch baj kar saat minat par"},
        {"Vah 15 january 2024 ko aaya", "Vah pandrah janvari do hazaar chaubees ko aaya"},
        {"Vah January 15, 2024 ko aaya", "Vah pandrah janvari do hazaar chaubees ko aaya"},
        {"Vah 15/01/2024 aur 1-2-24 ko aaya", "Vah pandrah janvari do hazaar chaubees aur ek farvari chaubees ko aaya"},
        {"Vah 1980s mein tha, 3rd March ko", "Vah ek hazaar nau sau assi ka dashak mein tha, teen march ko"},
        {"Dr. Sharma aur Mrs. Gupta, etc.", "daaktor Sharma aur shreemati Gupta, ityaadi"},
    });
}

TEST(HindiGrammar, TelephonesAndAddresses) {
    expectHindi({
        {"Phone +91 98765 43210 par karo", "Phone plus nau ek, nau aath saat chhah paanch, chaar teen do ek shunya par karo"},
        {"Phone (011) 2345-6789 par", "Phone shunya ek ek, do teen chaar paanch, chhah saat aath nau par"},
        {"Likhen a.b@c.in ya https://www.x.in/ ya www.x.in",
         "Likhen a dot b at c dot i n ya h t t p s colon slash slash w w w dot x dot i n slash ya w w w dot x dot i n"},
    });
}

TEST(HindiGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to letters stays as written unless a class reads the whole ("5kg", "21st").
    for (const char* text : {"Sala 12B aur A4 mein", "v1.2.3 hai", "namaste duniya", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "hi"), std::string(text)) << text;
    }
}

TEST(HindiGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "Dr. Sharma ne \u20B95 crore (15 january 2024) 5:30 par diye.";
    auto aligned = normalize_aligned(input, "hi");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text,
              "daaktor Sharma ne paanch crore rupaye (pandrah janvari do hazaar chaubees) paanch baj kar tees minat par diye.");
    spanchecks::expectSpans(input, *aligned, {
        {"Dr.", "daaktor", "abbreviation"},
        {"Sharma", "Sharma", "word"},
        {"ne", "ne", "word"},
        {"\u20B95 crore", "paanch crore rupaye", "money"},
        {"(", "(", "punctuation"},
        {"15 january 2024", "pandrah janvari do hazaar chaubees", "date"},
        {")", ")", "punctuation"},
        {"5:30", "paanch baj kar tees minat", "time"},
        {"par", "par", "word"},
        {"diye.", "diye.", "word"},
    });
}

}  // namespace
}  // namespace textnorm::fst
