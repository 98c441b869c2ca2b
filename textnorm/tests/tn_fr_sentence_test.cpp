// French sentences and expressions through the flat interface, one span per
// written-to-spoken class of the French chain where it reads naturally.

#include "tn_sentence_table.h"

namespace {

using textnorm::test_support::SentenceCase;
using textnorm::test_support::take;

TEST(FrenchSentence, ClassesRewriteTheirSpans) {
    static const SentenceCase rows[] = {
        {"Le 14 juillet 1789, il a payé 12,50 € à 14h30.",
         "Le quatorze juillet mille sept cent quatre-vingt-neuf, il a payé douze euros et cinquante centimes à "
         "quatorze heures trente."},
        {"Mme Dupont habite au 3e étage, tél. 01 23 45 67 89.",
         "madame Dupont habite au troisieme étage, tél. zero un, deux trois, quatre cinq, six sept, huit neuf."},
        {"Il a gagné $1,000 et couru 5 km le 01/01/2000", "Il a gagné mille dollars et couru cinq kilometres le "
                                                          "premier janvier deux mille"},
        {"Écrivez à prenom.nom@exemple.fr ou visitez www.exemple.fr",
         "Écrivez à p r e n o m point n o m arobase e x e m p l e point f r ou visitez w w w point e x e m p l e "
         "point f r"},
        {"Il y a 71 ou 91 chats, soit 3,5 pour cent", "Il y a soixante et onze ou quatre-vingt-onze chats, soit "
                                                      "trois virgule cinq pour cent"},
        {"Les années 1980s, etc.", "Les années les annees mille neuf cent quatre-vingts, et cetera"},
    };
    textnorm::test_support::expect_sentences("fr", rows);
}

TEST(FrenchExpression, OneExpressionChain) {
    EXPECT_EQ(take(ruvo_tn_normalize_lang(" 2,5 kg ", "fr")), "deux virgule cinq kilogrammes");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("1.5", "fr")), "un virgule cinq");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("1 234", "fr")), "mille deux cent trente-quatre");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("bonjour", "fr")), "bonjour");
}

}  // namespace
