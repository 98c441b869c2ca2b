#include "textnorm/tn/ja/electronic.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaElectronic, SpellsInRomaji) {
    const OptionalGolden rows[] = {
        {"user@example.jp", "u s e r atto e x a m p l e dotto j p"},
        // Edge characters are accepted and dropped by the speller; white space
        // inside is not, or the words around an address would vanish unsaid.
        {"abc user@example.jp", std::nullopt},
        {"user@example.jp abc", std::nullopt},
        {"http://a b.jp", std::nullopt},
        {"(a@b)", "a atto b"},
        {"https://a-1.jp/~x_y:", "h t t p s koron surasshu surasshu a haifen ichi dotto j p surasshu chiruda x anda baa y koron"},
        {"www.", "w w w dotto"},
        {"@x", std::nullopt},
        {"x@", std::nullopt},
        {"example.jp", std::nullopt},
        {"www", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(textnorm::tn::ja::electronic::parse, rows);
}

// The reader accepts any edge characters here, so pieces that spell to
// nothing must still leave single spaces and no blank at the ends; a side of
// the "@" with nothing to say is no address.
TEST(JaElectronic, OddPiecesKeepCleanSpacing) {
    const OptionalGolden rows[] = {
        {"9@,", std::nullopt},
        {"第@man", std::nullopt},
        {", @ .", std::nullopt},
        {".a@b.", "dotto a atto b dotto"},
        {"a..b@c", "a dotto dotto b atto c"},
        {"http://第", "h t t p koron surasshu surasshu"},
        {"www.第", "w w w dotto"},
    };
    expect_table(textnorm::tn::ja::electronic::parse, rows);
}

}  // namespace
