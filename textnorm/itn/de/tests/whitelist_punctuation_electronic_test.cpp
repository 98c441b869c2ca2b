#include "textnorm/testing/Golden.h"
#include "textnorm/itn/de/electronic.h"
#include "textnorm/itn/de/punctuation.h"
#include "textnorm/itn/de/whitelist.h"

namespace de = textnorm::itn::de;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(DeWhitelist, GoldenTable) {
    const OptionalGolden rows[] = {
        {"Zum Beispiel", "z.B."},
        {"das heisst", "d.h."},
        {"das heißt", "d.h."},
        {"und so weiter", "usw."},
        {"zum beispielsweise", std::nullopt},
        {"das ist zum beispiel gut", "das ist z.B. gut"},
        {"professor doktor meier", "professor Dr. meier"},
        {"Herr Doktor Müller", "Herr Dr. Müller"},
        {"ich bin Doktor", "ich bin Dr."},
        {"Zum Beispiel  drei Äpfel", "z.B. drei Äpfel"},
        {"missing", std::nullopt},
        {"miss", "Ms."},
        {"misses", "Mrs."},
        {"  nummer ", "Nr."},
        {"", std::nullopt},
    };
    textnorm::test_support::expect_table(de::whitelist::parse, rows);
}

TEST(DeWhitelist, LengthChangingLowerCaseOnlyMatchesWholePhrases) {
    // U+0130 lower-cases to two characters, U+1E9E to the shorter "ß".
    EXPECT_EQ(de::whitelist::parse("\xC4\xB0stanbul doktor"), std::nullopt);
    EXPECT_EQ(de::whitelist::parse("Doktor GRO\xE1\xBA\x9E"), std::nullopt);
    EXPECT_EQ(de::whitelist::parse("DAS HEI\xE1\xBA\x9E"
                                   "T"),
              "d.h.");
}

TEST(DeWhitelist, TablesKeepTheirOrder) {
    ASSERT_EQ(de::whitelist::WHITELIST().size(), 11U);
    EXPECT_EQ(de::whitelist::WHITELIST().front().first, "zum beispiel");
    ASSERT_EQ(de::punctuation::PUNCTUATION().size(), 9U);
    EXPECT_EQ(de::punctuation::PUNCTUATION().back().second, "\"");
}

TEST(DePunctuation, GoldenTable) {
    const OptionalGolden rows[] = {
        {"Fragezeichen", "?"},
        {"ausrufezeichen", "!"},
        {"punkt", "."},
        {" komma ", ","},
        {"ein punkt", std::nullopt},
        {"gedankenstrich", "\xE2\x80\x94"},
        {"anführungszeichen", "\""},
        {"", std::nullopt},
    };
    textnorm::test_support::expect_table(de::punctuation::parse, rows);
}

TEST(DeElectronic, GoldenTable) {
    const OptionalGolden rows[] = {
        {"a punkt b", "a.b"},
        {"a punkt", std::nullopt},
        {"doppelpunkt", std::nullopt},
        {"name at host", "name@host"},
        {"A Punkt B", "a.b"},
        {"a punkt b unterstrich c", "a.b_c"},
        {"x y doppelpunkt slash slash z", "xy://z"},
        {"test fünf punkt host", "test5.host"},
        {"a bindestrich b punkt c", "a-b.c"},
        {"zwölf punkt dot", "zwölf.dot"},
        {"name at host punkt de", "name@host.de"},
        {"a b c", std::nullopt},
    };
    textnorm::test_support::expect_table(de::electronic::parse, rows);
}

// Words of the sentence in front of a spoken address are not glued into the
// name; they keep their letter case.
TEST(DeElectronic, SentenceWordsStayOutOfTheAddress) {
    const OptionalGolden rows[] = {
        {"schreib an name at host punkt de", "schreib an name@host.de"},
        {"Schreib An Max Punkt Muster at Web Punkt DE", "Schreib An max.muster@web.de"},
        {"meine adresse ist info eins at firma punkt de", "meine adresse ist info1@firma.de"},
        {"schick mir eine mail an vorname unterstrich nachname at host punkt es",
         "schick mir eine mail an vorname_nachname@host.es"},
        {"max punkt von at host punkt de", "max.von@host.de"},
        // No name left after the sentence words.
        {"schreib an at host punkt de", std::nullopt},
        {"ich bin at home punkt", std::nullopt},
        // Inside a sentence the host needs a dot; only the bare form goes without.
        {"schreib an name at host", std::nullopt},
        {"vor name at host", std::nullopt},
        {"name at host bindestrich x", std::nullopt},
        {"name at", std::nullopt},
        // Words after the address end the span; a shorter span holds the address.
        {"name at host punkt de und so weiter", std::nullopt},
        {"name at host punkt de", "name@host.de"},
        {"a punkt b und c", std::nullopt},
        // Any word after the last label, sentence word or not, ends the address.
        {"host punkt de lesen", std::nullopt},
        {"name at host punkt de bitte", std::nullopt},
        {"host punkt de slash hilfe lesen", std::nullopt},
        {"host punkt de slash seite eins", std::nullopt},
        {"host punkt d e", "host.de"},
        // A dotted name starts with a spelled character, a digit word or a word
        // tied on by a symbol word.
        {"besuche host punkt de", std::nullopt},
        {"das ist gut punkt danach", std::nullopt},
        {"host punkt de", "host.de"},
        {"fünf punkt de", "5.de"},
        {"w w w punkt host punkt de", "www.host.de"},
        {"die punkt zahl", std::nullopt},
    };
    textnorm::test_support::expect_table(de::electronic::parse, rows);
}

}  // namespace

namespace {

// In a sentence only a span that is one whole phrase is read, so a span never
// carries the other words, numbers among them, into the rewrite.
TEST(DeWhitelist, SentenceSpansAreOnePhrase) {
    const OptionalGolden rows[] = {
        {"Zum Beispiel", "z.B."},
        {" doktor ", "Dr."},
        {"das heißt", "d.h."},
        {"und so weiter", "usw."},
        {"zwanzig euro zum beispiel", std::nullopt},
        {"zum beispiel zwanzig", std::nullopt},
        {"doktor zwanzig doktor", std::nullopt},
        {"professor doktor", std::nullopt},
        {"zum", std::nullopt},
        {"", std::nullopt},
    };
    textnorm::test_support::expect_table(
        [](std::string_view text) { return de::whitelist::parse_in_sentence(textnorm::SpanText(text)); }, rows);
}

}  // namespace
