/*
 * Golden tables fix how the Chinese fraction pass rewrites text around 分之: a test hands its rows
 * and fraction::process to expect_table, and a row gives the whole expected text, so untouched
 * characters count too.
 */
#include "textnorm/itn/zh/fraction.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace fraction = textnorm::itn::zh::fraction;

namespace {

// The denominator stands first in the input, so 三分之一 gives 1/3. Nothing is reduced or rejected:
// 百分之五十 stays 50/100 and a zero denominator gives 1/0.
TEST(ZhFraction, RewritesFractions) {
    const textnorm::test_support::Golden table[] = {
        {"三分之一", "1/3"},
        {"十分之一", "1/10"},
        {"一百分之一", "1/100"},
        {"千分之五", "5/1000"},
        {"一万分之三", "3/10000"},
        {"百分之百", "100/100"},
        {"百分之五十", "50/100"},
        {"零分之一", "1/0"},
        {"三分之一和四分之三", "1/3和3/4"},
        {"负三分之一", "负1/3"},
    };
    textnorm::test_support::expect_table(fraction::process, table);
}

// An unreadable whole part such as 一二 stays as text while the fraction after 又 is still converted.
TEST(ZhFraction, MixedNumbers) {
    const textnorm::test_support::Golden table[] = {
        {"一又三分之二", "1又2/3"},
        {"两又三分之一", "2又1/3"},
        {"三又二分之一米", "3又1/2米"},
        {"壹又叁分之贰", "1又2/3"},
        {"又三分之一", "又1/3"},
        {"一二又三分之一", "一二又1/3"},
        {"二分之一又", "1/2又"},
    };
    textnorm::test_support::expect_table(fraction::process, table);
}

// A part that cannot be read keeps the match as text: a bare 万 is no denominator, though 一万 is.
TEST(ZhFraction, UnreadablePartsLeaveText) {
    const textnorm::test_support::Golden table[] = {
        {"分之一", "分之一"},
        {"三分之", "三分之"},
        {"万分之一", "万分之一"},
        {"三分之一二三", "三分之一二三"},
        {"二〇分之一", "二〇分之一"},
        {"", ""},
    };
    textnorm::test_support::expect_table(fraction::process, table);
}

// A decimal numerator is not cut at its point.
TEST(ZhFraction, DecimalNumeratorIsLeftAlone) {
    const textnorm::test_support::Golden table[] = {
        {"百分之三点五", "百分之三点五"},
        {"百分之三點五和四分之一", "百分之三點五和1/4"},
        {"百分之三点", "3/100点"},
    };
    textnorm::test_support::expect_table(fraction::process, table);
}

}  // namespace
