/*
 * Checks InferenceLengthPolicy, a set of options held as bits, through its text form, its set
 * operations and the raw values behind them. It also fixes the order in which AsrManager tries
 * policies after an empty decode.
 */
#include "ombrisonic/asr/InferenceLengthPolicy.h"

#include "ombrisonic/asr/AsrManager.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using Policy = InferenceLengthPolicy;

TEST(InferenceLengthPolicyTest, Description) {
    struct Case {
        Policy policy;
        const char* text;
    };
    // Names come out in bit order, not in the order given. 10 is 8 + 2: the unknown 8 is dropped
    // and preprocessorFull remains.
    const Case cases[]{
        {Policy{}, "actual"},
        {Policy::encoderFull, "encoderFull"},
        {Policy{Policy::trimmedTail, Policy::encoderFull}, "encoderFull+trimmedTail"},
        {Policy(7), "encoderFull+preprocessorFull+trimmedTail"},
        {Policy(8), "actual"},  // unknown bits are ignored
        {Policy(10), "preprocessorFull"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.policy.description(), c.text) << c.policy.rawValue();
}

TEST(InferenceLengthPolicyTest, SetAlgebra) {
    Policy policy{Policy::encoderFull, Policy::trimmedTail};
    EXPECT_EQ(policy.rawValue(), 5);
    EXPECT_TRUE(policy.contains(Policy::trimmedTail));
    EXPECT_FALSE(policy.contains(Policy::preprocessorFull));
    EXPECT_EQ(policy.unionWith(Policy::preprocessorFull).rawValue(), 7);
    // 5 and 6 share bit 4; the bits in just one of them are 1 and 2, hence 3 below.
    EXPECT_EQ(policy.intersection(Policy(6)).rawValue(), 4);
    EXPECT_EQ(policy.symmetricDifference(Policy(6)).rawValue(), 3);
    EXPECT_EQ(policy.subtracting(Policy::encoderFull), Policy::trimmedTail);
    EXPECT_TRUE(Policy::trimmedTail.isSubset(policy));
    EXPECT_TRUE(policy.isSuperset(Policy::encoderFull));
    EXPECT_TRUE(policy.isDisjoint(Policy::preprocessorFull));
    EXPECT_TRUE(Policy{}.isEmpty());

    // insert and remove return whether the set changed; the raw value goes from 5 to 7 to 6.
    EXPECT_FALSE(policy.insert(Policy::encoderFull));  // already there
    EXPECT_TRUE(policy.insert(Policy::preprocessorFull));
    EXPECT_TRUE(policy.remove(Policy::encoderFull));
    EXPECT_FALSE(policy.remove(Policy::encoderFull));
    EXPECT_EQ(policy.rawValue(), 6);
}

TEST(InferenceLengthPolicyTest, RetryOrder) {
    const auto& order = AsrManager::emptyDecodeRetryOrder();
    // The sets with both full bits, 3 and 7, are not in the order.
    const std::int64_t raw[]{1, 2, 4, 5, 6};
    ASSERT_EQ(order.size(), 5U);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].rawValue(), raw[i]);
}

}  // namespace
}  // namespace ombrisonic
