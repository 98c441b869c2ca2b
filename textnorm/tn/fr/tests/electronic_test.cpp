/*
 * Checks how e-mail and web addresses are spelled out in French, letter by letter with names for
 * the marks. The first tests go through electronic::parse, and the later ones also call the shared
 * spelling functions with the French WORDS, so a failure can be traced to the whole or to a piece.
 */
#include "textnorm/tn/fr/electronic.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace electronic = textnorm::tn::fr::electronic;

// Capitals are read as small letters, and outer blanks are ignored. Accented letters are left out
// without a gap, so "café" gives "c a f". Only the first "@" is spoken: "a@b@c" gives "a arobase b
// c". Full stops in a row are each spoken.
TEST(FrElectronic, SpellsAddresses) {
    const OptionalGolden rows[] = {
        {"prenom.nom@exemple.fr", "p r e n o m point n o m arobase e x e m p l e point f r"},
        {"https://www.exemple.fr",
         "h t t p s deux-points barre oblique barre oblique w w w point e x e m p l e point f r"},
        {"www.exemple.fr/page", "w w w point e x e m p l e point f r barre oblique p a g e"},
        {"HTTPS://Exemple.FR", "h t t p s deux-points barre oblique barre oblique e x e m p l e point f r"},
        {"http://", "h t t p deux-points barre oblique barre oblique"},
        {"  Info-2@x.fr ", "i n f o tiret deux arobase x point f r"},
        {"jean_9~x:y@ex.fr", "j e a n tiret bas neuf tilde x deux-points y arobase e x point f r"},
        {"a@b@c", "a arobase b c"},
        {"a..b@c", "a point point b arobase c"},
        {"café@exemple.fr", "c a f arobase e x e m p l e point f r"},
        {"été.fr@x", "t point f r arobase x"},
    };
    expect_table(electronic::parse, rows);
}

TEST(FrElectronic, RefusesWhatIsNoAddress) {
    const OptionalGolden rows[] = {
        {"", std::nullopt},          {"   ", std::nullopt},        {"@exemple.fr", std::nullopt},
        {"exemple@", std::nullopt},  {"exemple.fr", std::nullopt}, {"ftp://x.fr", std::nullopt},
        {"www", std::nullopt},       {"www.", std::nullopt},       {"a b@c.fr", std::nullopt},
        {"http://a\tb", std::nullopt}, {"(x@y.fr)", std::nullopt},
    };
    expect_table(electronic::parse, rows);
}

TEST(FrElectronic, PiecesSpeakAsTheWholeDoes) {
    EXPECT_EQ(textnorm::tn::spell_chars("Info-2", electronic::WORDS), "i n f o tiret deux");
    // Characters with no spoken form add nothing, not even a space, so a text made only of them
    // gives an empty string. "@" is among them here, as its "arobase" comes from elsewhere.
    EXPECT_EQ(textnorm::tn::spell_chars("+&=?%#@ é", electronic::WORDS), "");
    EXPECT_EQ(textnorm::tn::speak_dotted("a.b", electronic::WORDS), "a point b");
    EXPECT_EQ(textnorm::tn::speak_dotted("a..b", electronic::WORDS), "a point point b");
    EXPECT_EQ(textnorm::tn::speak_url("www.x.fr", electronic::WORDS), "w w w point x point f r");
    EXPECT_EQ(textnorm::tn::speak_url("Http://x", electronic::WORDS),
              "h t t p deux-points barre oblique barre oblique x");
}

// Spoken text has single spaces and none at the ends, whatever the pieces
// spell to; a side of the "@" with nothing to say is no address.
TEST(FrElectronic, OddPiecesKeepCleanSpacing) {
    const OptionalGolden rows[] = {
        {"www.x..fr", "w w w point x point point f r"},
        {"www.été", "w w w point t"},
        {"www.é", "w w w point"},
        {"http://é", "h t t p deux-points barre oblique barre oblique"},
        {"é@exemple.fr", std::nullopt},
        {"x@é", std::nullopt},
    };
    expect_table(electronic::parse, rows);
    EXPECT_EQ(textnorm::tn::speak_dotted(".a.", electronic::WORDS), "point a point");
    // Both sides are silent, so the full stop must stand without blanks around it.
    EXPECT_EQ(textnorm::tn::speak_dotted("é.é", electronic::WORDS), "point");
    EXPECT_EQ(textnorm::tn::speak_url("https://é", electronic::WORDS),
              "h t t p s deux-points barre oblique barre oblique");
}

}  // namespace
