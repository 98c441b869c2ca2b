// The Spanish sentence chain bounds each converter's spans by its reach: the
// bound must never cut a reading short, or the sentence loop would write
// something else than it does without it.

#include "textnorm/itn_chains.h"
#include "textnorm/testing/ReachChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textnorm::es_reach_test {

// The longest and oddest readings of each converter (the custom rules,
// step 0, have none without rules).
const std::vector<test_support::ReachExample>& examples() {
    // The number in each row is the converter's step in the Spanish sentence chain, so moving or
    // inserting a converter there means renumbering these rows. A converter that learns a longer
    // phrase needs a row here, since a reach that is too short shows up only on text that long.
    static const std::vector<test_support::ReachExample> rows = {
        {1, "por ejemplo"}, {1, "estados unidos"}, {1, "Señorita"},
        {2, "signo de interrogación"}, {2, "punto y coma"}, {2, "dos puntos"},
        {3, "las tres y cuarto u t c menos cinco"}, {3, "las tres de la tarde u t c más uno"},
        {3, "las diez y media de la mañana"}, {3, "cuarto para las tres"}, {3, "las dos menos cuarto"},
        {3, "la una con cinco"}, {3, "cinco y media de la tarde"},
        {4, "primero de enero de mil novecientos noventa"}, {4, "siglo tres mil novecientos noventa y nueve"},
        {4, "miércoles veinte de agosto"}, {4, "quinientos antes de cristo"}, {4, "el cinco de mayo"},
        {5, "dos mil dólares con cincuenta centavos"}, {5, "dos punto veinte millones de pesos"},
        {5, "cinco dólares y diez dólares"}, {5, "diez dólares estadounidenses"}, {5, "cinco dólares noventa y nueve"},
        {5, "cincuenta céntimos"}, {5, "dos veintepesos"}, {5, "tres millones de pesos mexicanos"},
        {6, "cinco menos dos es igual a tres"}, {6, "tres coma cinco kilómetros"}, {6, "dos horas y media"},
        {6, "menos cinco grados celsius"}, {6, "tres cuartos de litro"}, {6, "cien kilómetros por hora"},
        {7, "escribe a juan arroba correo punto com"}, {7, "ejemplo punto com barra fotos y más"},
        {7, "pe de efe arroba correo punto com"}, {7, "casa dos puntos ocho barra uno"},
        {7, "juan y ana arroba correo punto com"},
        {8, "centésimo vigésimo quinto"}, {8, "(a) décimo"}, {8, "(uno dos tres) vigésimo segundo"}, {8, "décima"},
        {9, "treinta y dos y un cuarto"}, {9, "menos tres cientodosavos"}, {9, "dos y medio"}, {9, "cinco octavos"},
        {10, "uno coma ciento treinta y dos"}, {10, "menos dos punto cinco millones"}, {10, "punto cinco"},
        {10, "tres millones"}, {10, "doscientos mil millones"},
        {11, "dos millones trescientos mil"}, {11, "entre cinco y diez"}, {11, "menos cinco"},
        {11, "doscientos treinta y cinco"},
        {12, "más treinta y cuatro seis uno dos tres cuatro cinco seis siete ocho"},
        {12, "cinco cinco cinco uno dos tres cuatro extensión doce"}, {12, "triple cinco uno dos tres cuatro"},
    };
    return rows;
}

// Gives the baseline for the comparisons: the same converters with no reaches. It clears the list
// on its own copy, so the built-in chains keep theirs for the bounded side.
ItnChains unbounded() {
    ItnChains chains = ItnChains::builtin();
    chains.es_sentence_reach.clear();
    return chains;
}

// Reaches and converters are matched by position, so the lists must have equal length. A converter
// added without its reach fails the size check, and an empty entry fails the loop.
TEST(EsReach, EveryConverterHasOne) {
    const ItnChains& chains = ItnChains::builtin();
    ASSERT_EQ(chains.es_sentence_reach.size(), chains.es_sentence.size());
    for (const SpanReach& reach : chains.es_sentence_reach) EXPECT_TRUE(reach);
}

// Runs the hand-picked phrases, which aim at the far end of what each converter reads. Random text
// would seldom build something as long as "siglo tres mil novecientos noventa y nueve".
TEST(EsReach, ExamplesInASentenceStayWithinReach) {
    const ItnChains& chains = ItnChains::builtin();
    test_support::expect_examples_within_reach("es", chains.es_sentence, chains.es_sentence_reach, unbounded(),
                                               examples());
}

// Looks for word mixes that the fixed examples do not foresee, by comparing the bounded chains
// with the unbounded ones on generated sentences.
TEST(EsReach, RandomSentencesReadTheSame) {
    const ItnChains& chains = ItnChains::builtin();
    // Built once before the loop, so the chains are not copied again for each sentence.
    const ItnChains plain = unbounded();
    // Mixes words from many converters with ordinary ones such as "tengo" and "piso", so that
    // spans begin and break off in odd places. "eurovisión" starts like "euro" without being a
    // currency, "Euros" brings a capital, and the brackets and punctuation test token edges. A new
    // trigger word in a converter should be added here too, or the random sentences will not reach
    // it.
    const std::vector<std::string> vocabulary = {
        "cinco", "veinte", "veintiuno", "doscientos", "mil", "millones", "y", "con", "de", "menos", "punto",
        "coma", "dólares", "Euros", "euro", "céntimos", "centavos", "pesos", "mexicanos", "kilómetros", "metros",
        "por", "ciento", "hora", "horas", "grados", "celsius", "es", "igual", "a", "más", "medio", "media", "tres",
        "cuartos", "mayo", "enero", "siglo", "antes", "cristo", "las", "la", "el", "tengo", "piso", "arroba",
        "barra", "correo", "juan", "escribe", "décimo", "vigésimo", "(", ")", "triple", "extensión", "entre",
        "u", "t", "c", "tarde", "para", "signo", "eurovisión", "x", ",", ".", "Σ"};
    for (const std::string& text : test_support::random_sentences(vocabulary, 150, 12, 20261218)) {
        // The two checks complement each other: the first takes the converters with their reaches,
        // and the second compares the finished sentence with the unbounded result. A reach that is
        // too short may leave the sentence unchanged when another converter reads the same words,
        // so the second check alone could miss it.
        test_support::expect_reaches_cover(chains.es_sentence, chains.es_sentence_reach, text);
        test_support::expect_reach_keeps_output("es", plain, text);
    }
}

}  // namespace textnorm::es_reach_test
