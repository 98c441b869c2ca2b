/*
 * Tests the way from text to phonemes: normalizing, saying number forms in words, splitting into
 * words, looking them up, and running the model for the words that remain. Static steps are tested
 * alone, and phonemize() covers the whole chain. The model's run counter shows when a lookup
 * spared a prediction and how records are batched. The last three tests feed generated sentences
 * from a seed and print the seed and index with a failure, so a case can be replayed.
 */
#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include "platform/ml/Model.h"

#include "GeneratedNumbers.h"
#include "MorvaneFixture.h"
#include "MorvaneScalars.h"

#include <span>

namespace ombrisonic {
namespace {

using platform::ml::Model;
using Lang = MorvaneLanguage;

// Loaded once, on first use, and shared by the tests of this file. It is const because a change
// would leak from one test into the next; a test that needs other entries copies it first.
std::shared_ptr<const MorvaneG2PData> fixtureData() {
    static const auto data = std::make_shared<const MorvaneG2PData>(
        MorvaneG2PData::load(morvanetest::fixtureRepo() / "v1.3/g2p/morvane_g2p.json"));
    return data;
}

// The fixture model gives each letter of the word as its upper-case class.
MorvaneG2P fixtureG2P(const std::string& modelPath = "morvane-8m-coreml/v1.3/g2p/MorvaneG2P.onnx") {
    // modelPath is relative to tts/morvane, so a test can swap in a model with another output type
    // while the vocabulary and lexicon stay the same.
    return MorvaneG2P(fixtureData(), Model::load(tvtest::fixturePath("tts/morvane/" + modelPath)));
}

// The counter runs on over the life of the model, so tests take its value before a step and
// compare the difference.
std::uint64_t calls(const MorvaneG2P& g2p) { return g2p.model()->runStatistics().calls; }

TEST(MorvaneG2PTest, PhonemizeGoldenTable) {
    const auto g2p = fixtureG2P();
    // In these rows upper-case letters come from the fixture model, lower-case phonemes from the
    // tables, and angle brackets mark a number piece the table lacks. Context matters: casa right
    // after la gives a z, but a comma or another word between them brings back the s. A word or
    // dash without phonemes keeps its spaces, hence the double space in "A  B". Spanish does not
    // join digit groups split by spaces, so 1 000 000 reads as three numbers there and as one
    // million in French.
    const struct {
        Lang language;
        const char* text;
        const char* expected;
    } cases[] = {
        {Lang::french, "(bonjour),", "(b\u0254\u0303\u0292u\u0281),"},
        {Lang::spanish, "\u00ABHola\u00BB", "\u201CHOLA\u201D"},
        {Lang::hindi, "\u0928\u092E\u0938\u094D\u0924\u0947\u0964\u0926\u0941\u0928\u093F\u092F\u093E",
         "n\u0259maste\u0964 duniya"},
        {Lang::french, "50 %", "\u02C8\u27E850\u27E9 pu\u0281 s\u0251\u0303"},
        {Lang::french, "50%", "\u02C8\u27E850\u27E9 pu\u0281 s\u0251\u0303"},
        {Lang::hindi, "\u096B\u0966%", "\u27E850\u27E9 pr\u0259t\u026A\u0283\u0259t"},
        {Lang::french, "1 000 000 \u20AC", "\u0153\u0303 \u02C8\u27E8million\u27E9 D?EUROS"},
        {Lang::spanish, "1 000 000 \u20AC", "\u27E81\u27E9 \u27E80\u27E9 \u27E80\u27E9 EUROS"},
        {Lang::french, "3,14", "\u02C8\u27E83\u27E9 VIRGULE \u02C8\u27E814\u27E9"},
        {Lang::french, "10:30", "\u02C8\u27E810\u27E9 HEURES \u02C8\u27E830\u27E9"},
        {Lang::spanish, "covid19", "COVID \u27E819\u27E9"},
        {Lang::spanish, "ab1ab", "AB \u27E81\u27E9 AB"},
        {Lang::spanish, "la casa", "la \u02C8kaza"},
        {Lang::spanish, "la, casa", "la, \u02C8kasa"},
        {Lang::spanish, "perro", "\u02C8pero"},
        {Lang::spanish, "la y casa", "la  \u02C8kasa"},
        {Lang::spanish, "ca\u200Bsa", "\u02C8kasa"},
        {Lang::spanish, "\u2026", "\u2026"},
        {Lang::spanish, "a - b", "A  B"},
        {Lang::spanish, "", ""},
        {Lang::spanish, " \t ", ""},
        {Lang::americanEnglish, "5%", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(g2p.phonemize(c.text, c.language), c.expected) << c.text;
}

TEST(MorvaneG2PTest, LexiconHitsNeverReachTheModelAndMissesShareOneRun) {
    const auto g2p = fixtureG2P();
    const auto before = calls(g2p);
    // The word y is a lexicon hit with no phonemes. It leaves two spaces in the result and must
    // not count as a miss, or the model would run.
    EXPECT_EQ(g2p.phonemize("la y casa perro", Lang::spanish), "la  \u02C8kasa \u02C8pero");
    EXPECT_EQ(calls(g2p), before);
    EXPECT_EQ(g2p.phonemize("uno dos tres", Lang::spanish), "UNO DOS TRES");
    // Three unknown words raise the count by one only, since phonemize() gathers the misses of a
    // text before it predicts.
    EXPECT_EQ(calls(g2p), before + 1);
}

TEST(MorvaneG2PTest, NormalizeSteps) {
    // French joins groups of exactly three digits. "1 0000" stays because its group has four, "1
    // 000a" because a letter follows, while a decimal comma after the group, as in "12 345,5", is
    // allowed. Spanish keeps the spaces.
    EXPECT_EQ(MorvaneG2P::normalize("1 000 000", Lang::french, "x"), U"1000000");
    EXPECT_EQ(MorvaneG2P::normalize("12 345,5", Lang::french, "x"), U"12345,5");
    EXPECT_EQ(MorvaneG2P::normalize("1 0000", Lang::french, "x"), U"1 0000");
    EXPECT_EQ(MorvaneG2P::normalize("1 000a", Lang::french, "x"), U"1 000a");
    EXPECT_EQ(MorvaneG2P::normalize("1 000", Lang::spanish, "x"), U"1 000");
    // With two spaces before it the percent sign is left as it stands; the golden table above
    // shows that none or one is accepted.
    EXPECT_EQ(MorvaneG2P::normalize("5  %", Lang::spanish, "x"), U"5  %");
    EXPECT_EQ(MorvaneG2P::normalize("5%", Lang::americanEnglish, ""), U"5 ");
    // Each danda gets a space after it, so the marks and the word that follows become separate
    // tokens.
    EXPECT_EQ(MorvaneG2P::normalize("\u0964\u0964a", Lang::hindi, ""), U"\u0964 \u0964 a");
}

// The field normalized holds the text expected after both steps, normalize() and
// speakNumberForms(), not after the first alone.
struct SpokenFormCase {
    Lang language;
    const char* text;
    std::u32string normalized;
};

void expectSpokenForms(std::span<const SpokenFormCase> cases) {
    for (const auto& c : cases) {
        // normalize() must run first, because it joins the digit groups that the number forms are
        // read from: "1 000 000 €" becomes "1000000 €" and only then "1000000 d'euros".
        const auto spoken = MorvaneG2P::speakNumberForms(MorvaneG2P::normalize(c.text, c.language, ""), c.language);
        EXPECT_TRUE(spoken == c.normalized) << c.text;
    }
}

// Decimals, clock times and money are said with their words, the numbers left to the number words.
TEST(MorvaneG2PTest, DecimalsTimesAndMoneyInTheVoicesLanguage) {
    // Digits stay digits here and only the signs turn into words. A French fraction that begins
    // with zero is split, so 3,05 gives "0 5" while 3,14 keeps 14 whole; Hindi splits 14 as well.
    // Clock minutes drop their leading zero, 10h05 giving 5, and full hours lose the minutes in
    // French but gain "en punto" in Spanish. American English passes through unchanged, as do
    // digits glued to a word, as in covid19.
    const SpokenFormCase cases[] = {
        {Lang::french, "pi vaut 3,14", U"pi vaut 3 virgule 14"},
        {Lang::french, "3,05", U"3 virgule 0 5"},
        {Lang::french, "à 10:30.", U"à 10 heures 30."},
        {Lang::french, "10h05 et 1h", U"10 heures 5 et 1 heure"},
        {Lang::french, "22:00", U"22 heures"},
        {Lang::french, "5,20 €", U"5 euros 20"},
        {Lang::french, "(1€)", U"(1 euro)"},
        {Lang::french, "$12", U"12 dollars"},
        {Lang::french, "1 000 000 €", U"1000000 d'euros"},
        {Lang::spanish, "3,14", U"3 coma 14"},
        {Lang::spanish, "a las 10:30", U"a las 10 y 30"},
        {Lang::spanish, "10:00", U"10 en punto"},
        {Lang::spanish, "5,20 €", U"5 euros con 20"},
        {Lang::spanish, "$1", U"1 dólar"},
        {Lang::hindi, "3.14", U"3 दशमलव 1 4"},
        {Lang::hindi, "10:30", U"10 बजकर 30 मिनट"},
        {Lang::hindi, "₹5.20", U"5 रुपये और 20 पैसे"},
        {Lang::french, "covid19 et 2024", U"covid19 et 2024"},
        {Lang::french, "1,2", U"1 virgule 2"},
        {Lang::americanEnglish, "3,14 10:30", U"3,14 10:30"},
        // Spanish groups thousands with full stops, Hindi with commas in lakhs or
        // thousands; a whole number of millions takes "de" before the currency word.
        {Lang::spanish, "1.000.000 €", U"1000000 de euros"},
        {Lang::spanish, "cuesta 2.500 $.", U"cuesta 2500 dólares."},
        {Lang::spanish, "1.000 habitantes", U"1000 habitantes"},
        {Lang::spanish, "1.234,50 €", U"1234 euros con 50"},
        {Lang::spanish, "1.5 y 1.00", U"1.5 y 1.00"},
        {Lang::hindi, "₹1,00,000", U"100000 रुपये"},
        {Lang::hindi, "1,00,000 लोग", U"100000 लोग"},
        {Lang::hindi, "12,34,567.5", U"1234567 दशमलव 5"},
        {Lang::hindi, "1,000,000", U"1000000"},
        {Lang::hindi, "1,00,00 1,0000", U"1,00,00 1,0000"},
    };
    // A group counts as thousands only when its digits fit: Spanish 1.5 and 1.00 stay as written,
    // and Hindi 1,00,00 stays because its last group has two digits instead of three. In 1.234,50
    // the full stop goes first, which leaves 1234 euros and 50 cents.
    expectSpokenForms(cases);
}

// A whole number of millions puts "de" before the currency word, "d'" before a
// French vowel; any other amount says the currency word straight after it.
TEST(MorvaneG2PTest, RoundMillionsOfMoneyTakeDe) {
    // The test is whether the amount divides by a million: 1 000 000 000 does and takes "de", 2
    // 500 000 does not, and 1 000 lies below it. A sign in front of the number gives the same
    // wording as one behind it.
    const SpokenFormCase cases[] = {
        {Lang::french, "Le budget atteint 2 000 000 €.", U"Le budget atteint 2000000 d'euros."},
        {Lang::french, "une levée de 5000000 €", U"une levée de 5000000 d'euros"},
        {Lang::french, "il a reçu $3000000", U"il a reçu 3000000 de dollars"},
        {Lang::french, "un prêt de 1 000 000 000 £", U"un prêt de 1000000000 de livres"},
        {Lang::french, "2 500 000 € investis", U"2500000 euros investis"},
        {Lang::french, "1 000 € par mois", U"1000 euros par mois"},
        {Lang::spanish, "El premio es de 2.000.000 €.", U"El premio es de 2000000 de euros."},
        {Lang::spanish, "costó $1.000.000", U"costó 1000000 de dólares"},
        {Lang::spanish, "unos 3.000.000 £", U"unos 3000000 de libras"},
        {Lang::spanish, "2.500.000 € en total", U"2500000 euros en total"},
    };
    expectSpokenForms(cases);
}

// "un euro", "veintiún dólares": uno loses its final vowel before a masculine
// currency word, not before a feminine one ("una libra" keeps the full number).
TEST(MorvaneG2PTest, SpanishOneShortensBeforeMasculineCurrency) {
    // A copy, since the shared data is const and other tests rely on its number table.
    auto data = std::make_shared<MorvaneG2PData>(*fixtureData());
    // The fixture would give a bracketed piece for a number it lacks, with no final vowel to drop,
    // so real endings in uno are set here for 1 and 21.
    data->numbers["es"]["1"] = "\u02C8uno";
    data->numbers["es"]["21"] = "bejnti\u02C8uno";
    const MorvaneG2P g2p(data, Model::load(tvtest::fixturePath("tts/morvane/morvane-8m-coreml/v1.3/g2p/MorvaneG2P.onnx")));
    // Upper-case words come from the model. The typed word euro shortens the number just as the
    // sign does, while gato is no currency and leaves uno whole.
    const std::pair<const char*, const char*> rows[] = {
        {"1 \u20AC", "\u02C8un EURO"},
        {"21 \u20AC", "bejnti\u02C8un EUROS"},
        {"1 euro", "\u02C8un EURO"},
        {"1 \u00A3", "\u02C8uno LIBRA"},
        {"1 gato", "\u02C8uno GATO"},
    };
    for (const auto& [text, phonemes] : rows) EXPECT_EQ(g2p.phonemize(text, Lang::spanish), phonemes) << text;
}

TEST(MorvaneG2PTest, WordsOfTokens) {
    // Punctuation around a token is taken off the word but still shows in the other fields:
    // "(ab)," and "ab" share the word ab and differ in the rest.
    EXPECT_EQ(MorvaneG2P::makeWord(U"(ab),"), (MorvaneG2P::Word{U"ab", 1, true, true}));
    EXPECT_EQ(MorvaneG2P::makeWord(U"ab"), (MorvaneG2P::Word{U"ab", 0, false, false}));
    // A token without a letter or digit, be it dots or a lone combining accent, yields no word at
    // all.
    EXPECT_EQ(MorvaneG2P::makeWord(U"..."), std::nullopt);
    EXPECT_EQ(MorvaneG2P::makeWord(U"\u0301"), std::nullopt);
    // The control character U+001F separates words like a space does, and runs of separators give
    // no empty entries.
    EXPECT_EQ(MorvaneG2P::splitOnWhitespace(U" a\u001Fb  c "), (std::vector<std::u32string>{U"a", U"b", U"c"}));
}

TEST(MorvaneG2PTest, EnglishWordFallback) {
    const auto g2p = fixtureG2P();
    // nullopt tells the caller that the word cannot be handled here: one holds a digit, the other
    // has no letters.
    EXPECT_EQ(g2p.phonemizeEnglishWord("3D", false), std::nullopt);
    EXPECT_EQ(g2p.phonemizeEnglishWord("--", false), std::nullopt);
    EXPECT_EQ(g2p.phonemizeEnglishWord("'hello'", false), "h\u0259l\u02C8O");
    EXPECT_EQ(g2p.phonemizeEnglishWord("Hello", true), "h\u0259l\u02C8\u0259\u028A");
    EXPECT_EQ(g2p.phonemizeEnglishWord("paris", false), "B");
    const auto before = calls(g2p);
    // World is not in the lexicon, so this lookup costs one model run and comes back as the
    // upper-case letters of the fixture model.
    EXPECT_EQ(g2p.phonemizeEnglishWord("World", false), "WORLD");
    EXPECT_EQ(calls(g2p), before + 1);
}

TEST(MorvaneG2PTest, RecordEncoding) {
    const auto g2p = fixtureG2P();
    // <es>, "#", <s1>, c a s a, <s2>, "#".
    EXPECT_EQ(g2p.encodeRecord({Lang::spanish, "#", "casa", "#"}),
              (std::vector<std::int32_t>{5, 9, 6, 12, 10, 28, 10, 7, 9}));
    // CASA gives the same letter ids as casa, so the word is lower-cased before it is encoded. The
    // contexts "ab" and "" match no single symbol, and both become 8.
    EXPECT_EQ(g2p.encodeRecord({Lang::hindi, "ab", "CASA", ""}),
              (std::vector<std::int32_t>{3, 8, 6, 12, 10, 28, 10, 7, 8}));
    const std::string seventy(70, 'b');
    const auto ids = g2p.encodeRecord({Lang::french, "a", seventy, "z"});
    // A record is the language, the left context, <s1>, the word, <s2> and the right context. With
    // the 70 letters cut to 60 that makes 1 + 1 + 1 + 60 + 1 + 1 = 65 ids, so index 62 is the last
    // b, 63 is <s2> and 64 is the z.
    ASSERT_EQ(ids.size(), 65U);
    EXPECT_EQ(ids[62], 11);
    EXPECT_EQ(ids[63], 7);
    EXPECT_EQ(ids[64], 35);
}

TEST(MorvaneG2PTest, SixtyFiveRecordsTakeTwoPredictionsInOrder) {
    const auto g2p = fixtureG2P();
    std::vector<MorvaneG2P::Record> records;
    std::vector<std::string> expected;
    for (int i = 0; i < 65; ++i) {
        // Length and letter vary with the index, so a result returned in the wrong place would
        // show. Record 64, which falls into the second run, is "mm" and must come back last as
        // "MM".
        const std::string word(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
        records.push_back({Lang::spanish, "#", word, "#"});
        expected.emplace_back(word.size(), static_cast<char>('A' + i % 26));
    }
    // The model sees a long word's first 60 scalars only.
    records[3].word = std::string(70, 'q');
    expected[3] = std::string(60, 'Q');
    const auto before = calls(g2p);
    EXPECT_EQ(g2p.predictWords(records), expected);
    EXPECT_EQ(calls(g2p), before + 2);
    // An empty list returns at once, without a model run.
    EXPECT_TRUE(g2p.predictWords({}).empty());
    EXPECT_EQ(calls(g2p), before + 2);
}

TEST(MorvaneG2PTest, CollapseMergesRepeatsAndSkipsBlanksAndStrangers) {
    const auto g2p = fixtureG2P();
    // The two 10s merge into one A, the blank 0 lets the next 10 count as a second A, and the two
    // 11s merge into B. The ids -3 and 9999 lie outside the output table and are dropped, which
    // gives "AAB".
    const std::vector<std::int32_t> ids{0, 10, 10, 0, 10, 11, 11, -3, 9999, 0, 0};
    EXPECT_EQ(g2p.collapseBest(ids), "AAB");
    EXPECT_EQ(g2p.collapseBest(std::vector<std::int32_t>{0, 0, 0}), "");
}

TEST(MorvaneG2PTest, OutputTypesAndShapes) {
    const std::vector<MorvaneG2P::Record> records{{Lang::spanish, "#", "hola", "#"}, {Lang::spanish, "#", "si", "#"}};
    // Besides the default model's output type, 32-bit floats are accepted as class ids; 64-bit
    // floats are refused by type and not converted.
    const auto float32 = fixtureG2P("g2p-outputs/float32.onnx");
    EXPECT_EQ(float32.predictWords(records), (std::vector<std::string>{"HOLA", "SI"}));
    EXPECT_EQ(morvanetest::errorTextOf([&] { fixtureG2P("g2p-outputs/float64.onnx").predictWords(records); }),
              "Morvane CoreML prediction failed: G2P output 'best' has data type 65600");
    // The shape is checked before the output is read. Both shapes begin with 2, one row for each
    // record, and the second number is too small here, so reading on would run past the data.
    EXPECT_EQ(morvanetest::errorTextOf([&] { fixtureG2P("g2p-outputs/short.onnx").predictWords(records); }),
              "Morvane CoreML prediction failed: G2P output 'best' has shape [2, 2], expected at least [2, 27]");
}

// Numbers of every written kind in French, Spanish and Hindi sentences: the
// text the voice reads holds no listed sign and no "-" or "/" between digits,
// which the G2P would drop. Its number words read the digit runs.
TEST(MorvaneG2PTest, GeneratedNumbersLeaveNoSign) {
    namespace gn = tvtest::generated_numbers;
    struct Templates {
        Lang language;
        std::span<const std::string_view> sentences;
    };
    static constexpr std::string_view kFrench[] = {
        "Il a dit # puis il est parti.", "Regarde # maintenant.", "Puis # est venu", "# suffisait.", "On a vu #.",
    };
    static constexpr std::string_view kSpanish[] = {
        "Dijo # y se fue.", "Mira # ahora.", "Luego vino #", "# era todo.", "Vimos #.",
    };
    static constexpr std::string_view kHindi[] = {
        "\u0909\u0938\u0928\u0947 # \u0915\u0939\u093E\u0964", "# \u0926\u0947\u0916\u094B\u0964",
        "\u0928\u0924\u0940\u091C\u093E # \u0925\u093E\u0964",
    };
    const Templates all[] = {{Lang::french, kFrench}, {Lang::spanish, kSpanish}, {Lang::hindi, kHindi}};
    const unsigned long seed = gn::seed();
    for (const Templates& templates : all) {
        // The generator restarts from the same seed for each language, so a failure in one does
        // not depend on what the others drew. To replay index i, the earlier draws of that
        // language must be repeated too.
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        int failures = 0;
        // Twelve failures end the run for a language, which keeps one broken rule from flooding
        // the log.
        for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
            const std::string input = gn::fill(gn::pick(random, templates.sentences), gn::anyMoreNumber(random));
            const auto language = templates.language;
            const std::string spoken = morvane_detail::utf8Of(MorvaneG2P::spokenText(input, language));
            // Plain digits are allowed at this stage, because the number words replace them later;
            // signs and joiners between digits are not.
            const std::string left = gn::rawLeft(spoken, gn::Digits::readByModel, gn::Joiners::spoken);
            EXPECT_EQ(left, "") << MorvaneLanguages::rawValue(language) << " seed " << seed << " #" << i << ": " << input
                                << " -> " << spoken;
            if (!left.empty()) ++failures;
        }
    }
}

// Serials of letters and digits ("A4", "MP3", "3D", "x86") in French and
// Spanish sentences: the G2P reads their digits in the voice's number words
// and hands no digit on (the fixture table writes a number piece it lacks
// as "⟨3⟩", which counts as read).
TEST(MorvaneG2PTest, SerialsLeaveNoDigit) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kFrench[] = {"J'ai le # ici.", "Le # est arriv\u00E9.", "#", "Prends le #, puis pars."};
    static constexpr std::string_view kSpanish[] = {"Tengo el # aqu\u00ED.", "El # lleg\u00F3.", "#", "Mira el #, luego vete."};
    const std::pair<Lang, std::span<const std::string_view>> all[] = {{Lang::french, kFrench}, {Lang::spanish, kSpanish}};
    const auto g2p = fixtureG2P();
    const unsigned long seed = gn::seed();
    for (const auto& [language, sentences] : all) {
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
            // About one case in three takes a word from the fixed list of glued words, and the
            // others build a new serial.
            const std::string input = gn::fill(gn::pick(random, sentences), gn::below(random, 3) == 0 ? gn::pick(random, gn::kGluedWords)
                                                                                                    : gn::serialWord(random, true, false));
            const std::string phonemes = g2p.phonemize(input, language);
            std::string unread = phonemes;
            for (std::size_t open = unread.find("\u27E8"); open != std::string::npos; open = unread.find("\u27E8")) {
                const std::size_t close = unread.find("\u27E9", open);
                // An opening without its closing ends the loop. Its digits then stay in the text
                // and are reported, and the erase below never works with npos.
                if (close == std::string::npos) break;
                unread.erase(open, close + std::string_view("\u27E9").size() - open);
            }
            // Stricter than the check on spoken text: these are finished phonemes, so a digit
            // still present was never read.
            const std::string left = gn::rawLeft(unread, gn::Digits::spoken);
            EXPECT_EQ(left, "") << MorvaneLanguages::rawValue(language) << " seed " << seed << " #" << i << ": " << input
                                << " -> " << phonemes;
            if (!left.empty()) ++failures;
        }
    }
}

// Sentences about a game with its score and telephone numbers dialled
// abroad, in French, Spanish and Hindi, words before and after: a score with
// a dash reads as the same score with a colon, never a range; a number abroad
// has its sign said and each digit apart for the number words. No listed sign
// and no "-" between digits is left.
TEST(MorvaneG2PTest, GeneratedScoresAndCallsAbroadReadAsWhatTheyAre) {
    namespace gn = tvtest::generated_numbers;
    // The member plus is the word the voice must say for the leading sign of a number abroad;
    // games and calls are sentences with # where the score or telephone number goes.
    struct Sentences {
        Lang language;
        std::string_view plus;
        std::vector<std::string_view> games, calls;
    };
    const Sentences all[] = {
        {Lang::french, "plus",
         {"Ils ont gagn\u00E9 # en finale.", "Le match s'est fini #.", "Nous avons perdu # hier.", "Victoire # pour Lyon."},
         {"Appelle le # demain.", "Mon num\u00E9ro est le #.", "#, c'est son num\u00E9ro."}},
        {Lang::spanish, "m\u00E1s",
         {"Ganaron # en la final.", "El partido termin\u00F3 #.", "Perdimos # ayer.", "# fue el marcador."},
         {"Llama al # hoy.", "Mi n\u00FAmero es el #.", "# es su n\u00FAmero."}},
        {Lang::hindi, "\u092A\u094D\u0932\u0938",
         {"\u092D\u093E\u0930\u0924 \u0928\u0947 \u092E\u0948\u091A # \u0938\u0947 \u091C\u0940\u0924\u093E\u0964",
          "\u091F\u0940\u092E # \u0938\u0947 \u0939\u093E\u0930 \u0917\u0908\u0964",
          "\u092B\u093E\u0907\u0928\u0932 \u092E\u0947\u0902 \u0938\u094D\u0915\u094B\u0930 # \u0930\u0939\u093E\u0964"},
         {"\u092E\u0947\u0930\u093E \u0928\u0902\u092C\u0930 # \u0939\u0948\u0964", "# \u092A\u0930 \u092B\u094B\u0928 \u0915\u0930\u094B\u0964"}},
    };
    const unsigned long seed = gn::seed();
    for (const Sentences& sentences : all) {
        // Passed to scoreAsRatio so that the score is read by the same spokenText() call, in the
        // same language, as the telephone numbers.
        const auto said = [&sentences](const std::string& text) {
            return morvane_detail::utf8Of(MorvaneG2P::spokenText(text, sentences.language));
        };
        gn::Random random(static_cast<gn::Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
            std::string input;
            std::string spoken;
            std::string wrong;
            // Even indexes test a score and odd ones a telephone number; both leave their
            // complaint in wrong, which is empty when the case passes.
            if (i % 2 == 0) {
                auto score = gn::scoreAsRatio(random, sentences.games, said);
                input = std::move(score.input);
                spoken = std::move(score.spoken);
                wrong = std::move(score.wrong);
            } else {
                std::string digits;
                // The call also stores the number's bare digits, from which the expected reading
                // is built.
                input = gn::fill(gn::pick(random, sentences.calls), gn::internationalTelephone(random, &digits));
                spoken = said(input);
                std::string apart(sentences.plus);
                // Digits 331 in French give "plus 3 3 1".
                for (const char c : digits) apart += std::string(" ") + c;
                std::string ungrouped;
                for (const char c : spoken) {
                    // Commas are dropped because the reading may pause between groups: "plus 3 3,
                    // 1" still matches "plus 3 3 1".
                    if (c != ',') ungrouped += c;
                }
                if (ungrouped.find(apart) == std::string::npos) wrong = "not digit by digit: " + apart;
            }
            // Runs for both kinds of input, and a sign left over replaces an earlier complaint, so
            // the message shows one reason for each case.
            if (const std::string left = gn::rawLeft(spoken, gn::Digits::readByModel, gn::Joiners::spoken); !left.empty()) wrong = left;
            EXPECT_EQ(wrong, "") << MorvaneLanguages::rawValue(sentences.language) << " seed " << seed << " #" << i << ": "
                                 << input << " -> " << spoken;
            if (!wrong.empty()) ++failures;
        }
    }
}

}  // namespace
}  // namespace ombrisonic
