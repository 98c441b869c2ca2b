#pragma once
// The French written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the French chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kFrenchSentenceGolden[] = {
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

}  // namespace textnorm::test_support
