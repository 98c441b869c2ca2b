/*
 * Checks how mail and web addresses are spelled in pinyin, letter by letter with named symbols,
 * and which spans are refused.
 */
#include "textnorm/tn/zh/electronic.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(ZhElectronic, SpellsInPinyin) {
    const OptionalGolden rows[] = {
        {"user@example.cn", "u s e r at e x a m p l e dian c n"},
        // White space inside would let the words around an address vanish.
        {"abc user@example.cn", std::nullopt},
        {"www.a.cn 谢谢", std::nullopt},
        {"a_b~c@d-e/f", "a xia hua xian b bo lang hao c at d gang e xie gang f"},
        {"http://1.cn:8", "h t t p mao hao xie gang xie gang yi dian c n mao hao ba"},
        {"www.", "w w w dian"},
        {"@x", std::nullopt},
        {"example.cn", std::nullopt},
    };
    expect_table(textnorm::tn::zh::electronic::parse, rows);
}

TEST(ZhElectronic, OddPiecesKeepCleanSpacing) {
    // Characters without a reading, such as 中, are left out and must not leave a double or
    // trailing space. Full stops at the edges are still spoken, as in ".a@b.".
    const OptionalGolden rows[] = {
        {"9@,", std::nullopt},
        {"第@man", std::nullopt},
        {".a@b.", "dian a at b dian"},
        {"a..b@c", "a dian dian b at c"},
        {"https://中", "h t t p s mao hao xie gang xie gang"},
        {"www.中文", "w w w dian"},
    };
    expect_table(textnorm::tn::zh::electronic::parse, rows);
}

}  // namespace
