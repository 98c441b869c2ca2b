/*
 * Follows Spanish text to phonemes from the inside out: one word at a given stress level, then the
 * allophone step that adapts consonants to their neighbours, then whole sentences, with and
 * without a lexicon. Word results keep plain b, d and ɡ; softening appears once the preceding
 * sound is known, so "beso" is bˈeso alone but βˈeso after a vowel.
 */
#include "ombrisonic/g2p/spanish/SpanishG2P.h"

#include <gtest/gtest.h>

namespace spanish_g2p_tests {

using namespace ombrisonic::SpanishG2P;

struct Case {
    std::string input;
    std::string expected;
};

TEST(SpanishWordPhonology, Words) {
    const std::vector<Case> cases = {
        {"casa", "kˈasa"},        {"canción", "kanθjˈon"}, {"ciudad", "θjudˈad"},   {"hielo", "jˈelo"},
        {"huevo", "wˈebo"},       {"muy", "mˈuj"},         {"hoy", "ˈoɪ"},          {"rey", "rˈA"},
        {"aire", "ˈIɾe"},         {"río", "rˈio"},         {"rio", "rˈio"},         {"ahora", "aˈoɾa"},
        {"deshacer", "dˌesaθˈeɾ"}, {"perro", "pˈero"},      {"pero", "pˈeɾo"},       {"honra", "ˈonra"},
        {"Israel", "ˌisraˈel"},    {"camping", "kampˈiŋ"},  {"guerra", "ɡˈera"},     {"pingüino", "pinɡwˈino"},
        {"universidad", "ˌunibˌeɾsidˈad"}, {"cuento", "kwˈɛnto"}, {"bien", "bjˈen"}, {"tiempo", "tjˈempo"},
        {"pst", "pst"},           {"rápidamente", "rˈapidamˈente"}, {"clemente", "klˈemˈente"},
        {"mente", "mˈɛnte"},      {"ñandú", "ɲandˈu"},     {"chico", "ʧˈiko"},      {"queso", "kˈeso"},
        {"gente", "xˈɛnte"},      {"llave", "ʎˈabe"},      {"taxi", "tˈaksi"},      {"yo", "ʝˈo"},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizeWord(c.input, Stress::primary), c.expected) << c.input;
    EXPECT_EQ(phonemizeWord("para", Stress::secondary), "pˌaɾa");
    EXPECT_EQ(phonemizeWord("casa", Stress::none), "kasa");
}

TEST(SpanishWordPhonology, LettersOutsideTheAlphabet) {
    // Accented letters fall back to their base letter, and letters without one are dropped.
    EXPECT_EQ(normalizeLetters("öçßπ"), U"oc");
    EXPECT_EQ(phonemizeWord("ßπ", Stress::primary), "");
}

TEST(SpanishWordPhonology, Allophones) {
    EXPECT_EQ(applyAllophones("ˌunibˌeɾsidˈad", std::nullopt, false), "ˌuniβˌeɾsiðˈad");
    // The second argument is the last sound of the previous word: after n the b stays hard, after
    // a vowel it softens.
    EXPECT_EQ(applyAllophones("bˈeso", U'n', false), "bˈeso");
    EXPECT_EQ(applyAllophones("bˈeso", U'a', false), "βˈeso");
    EXPECT_EQ(applyAllophones("ˈapto", std::nullopt, false), "ˈapːto");
    EXPECT_EQ(applyAllophones("ˈanfoɾa", std::nullopt, false), "ˈamfoɾa");
    EXPECT_EQ(applyAllophones("bˈaba", U'a', true), "βˈaba");  // only the first sound adapts
}

TEST(SpanishG2P, Sentences) {
    const PhonemeTable none;
    // Function words lose their stress before another word but keep it before punctuation: "la
    // casa" against "de, casa". Sounds adapt across a space, as in "un beso" with m, but not
    // across a comma, as in "un, beso" with n. A word that yields nothing, such as ß, leaves both
    // its spaces.
    const std::vector<Case> cases = {
        {"¿Qué tal?", "¿kˈe tˈal?"},
        {"la casa", "la kˈasa"},
        {"para ti", "pˌaɾa tˈi"},
        {"Es de.", "ˈes ðˈe."},
        {"de, casa", "dˈe, kˈasa"},
        {"tú y yo", "tˈu i ʝˈo"},
        {"un beso", "ˈum bˈeso"},
        {"un gato", "ˈuŋ ɡˈato"},
        {"usted es", "ustˈeð ˈes"},
        {"un, beso", "ˈun, bˈeso"},
        {"ONU", "ˈonu"},
        {"PP", "pˌepˈe"},
        {"B", "bˈe"},
        {"A", "ˈa"},
        {"l'agua", "l ˈaɣwa"},
        {"3 gatos", "ɡˈatos"},
        {"mi_casa", "mi kˈasa"},
        {"casa — casa", "kˈasa — kˈasa"},
        {"casa - beso", "kˈasa - βˈeso"},
        {"casa ß casa", "kˈasa  kˈasa"},
        {"«Hola»", "“ˈola”"},
        {"", ""},
        {"123", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizeText(c.input, none, none), c.expected) << c.input;
}

TEST(SpanishG2P, LexiconOverridesStressedWordsOnly) {
    const PhonemeTable lower = {{"casa", "kˈaza"}, {"de", "DE"}, {"beso", "bˈEso"}};
    const PhonemeTable caseSensitive = {{"casa", "KASA"}};
    EXPECT_EQ(phonemizeText("casa", lower, caseSensitive), "KASA");
    // Here "de" is unstressed and its entry is not consulted; at the end of the text below it is
    // stressed and becomes DE.
    EXPECT_EQ(phonemizeText("de casa", lower, {}), "de kˈaza");
    EXPECT_EQ(phonemizeText("casa de", lower, {}), "kˈaza DE");
    EXPECT_EQ(phonemizeText("la beso", lower, {}), "la βˈEso");  // the entry's first sound still adapts
}

TEST(SpanishG2P, TokenizeAndJoin) {
    EXPECT_EQ(tokenize("¡Ay, 3x_y!"), (std::vector<Token>{{"¡", false}, {"Ay", true}, {",", false}, {"x", true},
                                                       {"y", true}, {"!", false}}));
    // In a piece, true marks punctuation, the reverse of a token, where true marks a word.
    EXPECT_EQ(joinPieces({{true, "¿"}, {false, "a"}, {true, "?"}, {true, "—"}, {false, "b"}}), "¿a? — b");
    EXPECT_FALSE(isAcronym("PSOE"));
    EXPECT_TRUE(isAcronym("DNV"));
    // Having no vowels is not enough: six letters are too many to be spelled out.
    EXPECT_FALSE(isAcronym("BCDFGH"));
    EXPECT_TRUE(isAcronym("Ñ"));
}

}  // namespace spanish_g2p_tests
