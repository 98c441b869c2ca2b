#include "golden.h"
#include "textnorm/itn/fr/electronic.h"

namespace electronic = textnorm::itn::fr::electronic;

namespace itn_fr_electronic_test {

constexpr frtest::Case kCases[] = {
    {"service point client arobase exemple", "service.client@exemple"},
    {"service point client arobase exemple point fr", "service.client@exemple.fr"},
    {"contact at site", "contact@site"},
    {"info deux trois arobase site", "info23@site"},
    {"service tiret du bas client arobase site", "service_client@site"},
    {"service sous-tiret client arobase site", "service_client@site"},
    {"service underscore client arobase site", "service_client@site"},
    {"jean tiret marc arobase zéro un point fr", "jean-marc@01.fr"},
    {"Contact Arobase Site", "contact@site"},
    {"a at b arobase c", "aatb@c"},
    {"arobase site", std::nullopt},
    {"info arobase", std::nullopt},
    {"rien du tout", std::nullopt},
};

TEST(FrElectronic, GoldenTable) {
    frtest::expect_cases(electronic::parse, kCases);
}

// The name starts after the last stop word and the host ends at the first
// one; the words around the address stay as spoken.
constexpr frtest::Case kSentenceCases[] = {
    {"écrivez à service point client arobase exemple point fr", "écrivez à service.client@exemple.fr"},
    {"Écrivez à Jean arobase Exemple point fr", "Écrivez à jean@exemple.fr"},
    {"envoyez un message à jean tiret du bas marc arobase exemple point fr",
     "envoyez un message à jean_marc@exemple.fr"},
    {"mon adresse est info un arobase site tiret du bas web point fr",
     "mon adresse est info1@site_web.fr"},
    {"jean arobase exemple point fr pour le devis", "jean@exemple.fr pour le devis"},
    {"jean arobase exemple point fr demain matin", "jean@exemple.fr demain matin"},
    {"jean arobase exemple point de merci", "jean@exemple.de merci"},
    {"écrivez à jean arobase exemple point fr  pour  le devis", "écrivez à jean@exemple.fr pour  le devis"},
    {"a at b arobase c point fr", "aatb@c.fr"},
    // No name left after the stop words.
    {"écrivez à arobase exemple point fr", std::nullopt},
    {"je vous arobase exemple point fr", std::nullopt},
    // No host before the sentence goes on.
    {"jean arobase de la mairie point fr", std::nullopt},
    // Inside a sentence the host needs a "point" before the address ends.
    {"écrivez à jean arobase exemple", std::nullopt},
    {"jean arobase exemple de la mairie point fr", std::nullopt},
};

TEST(FrElectronic, WordsAroundTheAddressStay) {
    frtest::expect_cases(electronic::parse, kSentenceCases);
}

TEST(FrElectronic, SpokenToAddress) {
    EXPECT_EQ(electronic::spoken_to_address("tiret du bas"), "_");
    EXPECT_EQ(electronic::spoken_to_address("tiret du"), "-du");
    EXPECT_EQ(electronic::spoken_to_address("un  deux\ttrois"), "123");
    EXPECT_EQ(electronic::spoken_to_address("   "), "");
}

}  // namespace itn_fr_electronic_test
