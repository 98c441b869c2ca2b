// The French sentence chain bounds each converter's spans by its reach: the
// bound must never cut a reading short, or the sentence loop would write
// something else than it does without it.

#include "textnorm/itn_chains.h"
#include "textnorm/testing/ReachChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textnorm::fr_reach_test {

// The longest and oddest readings of each converter (the custom rules,
// step 0, have none without rules).
const std::vector<test_support::ReachExample>& examples() {
    // The number in a row is the step of the French chain the phrase is meant for, counted from 0.
    // When a converter is inserted or moved, the numbers after it have to follow.
    static const std::vector<test_support::ReachExample> rows = {
        {1, "madame"}, {1, "Mademoiselles"}, {1, "docteur"},
        {2, "point d'interrogation"}, {2, "trait d'union"}, {2, "parenthèse fermante"},
        {3, "hache té emme elle"}, {3, "double vé double vé double vé"}, {3, "i grec a"},
        {4, "deux heures et trois quarts du soir"}, {4, "trois heures de l'après-midi"},
        {4, "dix heures moins le quart"}, {4, "midi moins cinq"}, {4, "minuit dix"}, {4, "huit heures cinq du soir"},
        {5, "premier janvier deux mille vingt-quatre"}, {5, "quatorze juillet mille sept cent quatre-vingt-neuf"},
        {5, "dix-huit juin"}, {5, "premierjanvier"},
        {6, "douze euros et cinquante centimes"}, {6, "deux virgule cinq milliards de dollars"},
        {6, "deux millions d'euros et puis nous sommes rentrés"}, {6, "cinq francs suisses"},
        {6, "trois livres et dix pence"}, {6, "vingt centimes"}, {6, "deux dollars et cinquante"},
        {7, "cent kilomètres par heure"}, {7, "moins cinq degrés celsius"}, {7, "un virgule cinq kilogrammes"},
        {7, "trois par mètre carré"}, {7, "deux mètres cubes"},
        {8, "envoyez le devis à jean arobase exemple point fr pour lundi"},
        {8, "écrivez à service point client arobase exemple point fr"}, {8, "service tiret du bas client arobase site"},
        {8, "a at b arobase c point fr"},
        {9, "un quatre-vingt-dixième"}, {9, "deux et trois quarts"}, {9, "trois cinquièmes"},
        {10, "vingt et unième siècle"}, {10, "dix-neuvième siècle"}, {10, "vingt et unième"}, {10, "première"},
        {11, "trois virgule un quatre un cinq neuf"}, {11, "moins deux virgule cinq"}, {11, "un virgule deux Milliard"},
        {11, "cinq millions"},
        {12, "un million deux cent trente-quatre mille cinq cent soixante-sept"}, {12, "moins cinq"},
        {12, "deux mille trois cent vingt et un"},
        {13, "zéro six douze trente-quatre cinquante-six soixante-dix-huit"},
        {13, "zéro un double deux trois quatre cinq six"},
    };
    // The table is static, so the returned reference stays valid after the call and the rows are
    // built once.
    return rows;
}

// Gives the reference to compare with: the built-in chains without the French reaches. They are
// cleared in a local object, so the other tests still see the built-in ones.
ItnChains unbounded() {
    ItnChains chains = ItnChains::builtin();
    chains.fr_reach.clear();
    return chains;
}

TEST(FrReach, EveryConverterHasOne) {
    const ItnChains& chains = ItnChains::builtin();
    // The sizes must agree before the loop means anything, because a converter without an entry
    // would otherwise go unnoticed.
    ASSERT_EQ(chains.fr_reach.size(), chains.fr.size());
    // An entry that exists but holds no function converts to false and fails here.
    for (const SpanReach& reach : chains.fr_reach) EXPECT_TRUE(reach);
}

// Takes the hand-picked readings, where a bound that is too tight is most likely to show, and
// hands over both the bounded and the unbounded chains.
TEST(FrReach, ExamplesInASentenceStayWithinReach) {
    const ItnChains& chains = ItnChains::builtin();
    test_support::expect_examples_within_reach("fr", chains.fr, chains.fr_reach, unbounded(), examples());
}

TEST(FrReach, RandomSentencesReadTheSame) {
    const ItnChains& chains = ItnChains::builtin();
    // Built once outside the loop and used as the reference for each sentence.
    const ItnChains plain = unbounded();
    // Mixes words that several converters compete for, such as "point", "heures" and "premier",
    // with lookalikes such as "eurostar" and "milliardaire" that merely begin like a currency or a
    // scale word. Loose pieces such as "d'", the punctuation marks and the non-Latin "Σ" put token
    // borders in odd places.
    const std::vector<std::string> vocabulary = {
        "cinq", "douze", "vingt", "cent", "mille", "millions", "milliard", "de", "d'", "et", "virgule", "moins",
        "euros", "Euro", "dollars", "livres", "francs", "suisses", "centimes", "pence", "kilomètres", "par",
        "heure", "heures", "degrés", "celsius", "quart", "le", "mai", "midi", "j'ai", "il", "est", "arobase",
        "point", "eurostar", "milliardaire", "minuit", "du", "matin", "soir", "juillet", "premier", "dix-neuvième",
        "siècle", "tiers", "demi", "double", "vé", "hache", "madame", "tiret", "bas", "at", "quatre-vingt",
        "x", ",", ".", "Σ"};
    for (const std::string& text : test_support::random_sentences(vocabulary, 150, 12, 20261219)) {
        // Both checks get the same sentence: this one the converters with their reaches, the next
        // one the chains without them.
        test_support::expect_reaches_cover(chains.fr, chains.fr_reach, text);
        test_support::expect_reach_keeps_output("fr", plain, text);
    }
}

}  // namespace textnorm::fr_reach_test
