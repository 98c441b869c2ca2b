/*
 * Pins the two lists of readers, with their order and priorities, so that a reader moved, dropped
 * or given another priority fails a test. Both lists are compared entry by entry through one
 * helper. Position and priority are checked separately because they do not follow the same order.
 */
#include "textnorm/tn/en/address_class.h"
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/chain.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/duration.h"
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/fraction.h"
#include "textnorm/tn/en/math.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/range.h"
#include "textnorm/tn/en/roman_class.h"
#include "textnorm/tn/en/serial.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/tn/en/time.h"
#include "textnorm/tn/en/whitelist.h"
#include "textnorm/tn/en/word.h"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::tn::en {
namespace {

// Entries are compared by the address of their parse function, so swapping a reader for its
// in-sentence variant shows up as a difference.
void expect_chain(std::span<const TnClass> chain, const std::vector<TnClass>& expected) {
    // A failed ASSERT returns from this helper alone, which keeps the loop from indexing past the
    // end of a shorter chain.
    ASSERT_EQ(chain.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chain[i].parse, expected[i].parse) << "class " << i;
        EXPECT_EQ(chain[i].priority, expected[i].priority) << "class " << i;
    }
}

// The order is not the order of priority: roman (94) before money (95),
// fraction (81) before electronic (82).
TEST(EnglishChains, OrderAndPriorities) {
    // This chain uses the in-sentence variants of duration, measure and telephone. It also holds
    // address, serial and word, which the expression chain lacks.
    expect_chain(convert_chain(), {
                                      {whitelist::parse, 100}, {math::parse, 96},       {roman::parse, 94},
                                      {money::parse, 95},      {duration::parse_in_sentence, 92},
                                      {measure::parse_in_sentence, 90}, {address::parse, 89},
                                      {date::parse, 88},       {ratio, 86},             {time::parse, 85},
                                      {fraction::parse, 81},
                                      {electronic::parse, 82}, {range::parse, 79},
                                      {telephone::parse_in_sentence, 78},
                                      {ordinal::parse, 75},    {decimal::parse, 73},    {cardinal::parse, 70},
                                      {serial::parse, 65},     {word::parse, 60},
                                  });
    // Here the plain variants of duration, measure and telephone stand in the same relative order.
    // Duration has priority 91 instead of 92, so the two lists cannot share one expected table.
    expect_chain(expression_chain(), {
                                         {whitelist::parse, 100}, {math::parse, 96},       {roman::parse, 94},
                                         {money::parse, 95},      {duration::parse, 91},   {measure::parse, 90},
                                         {date::parse, 88},       {ratio, 86},
                                         {time::parse, 85},       {fraction::parse, 81},   {electronic::parse, 82},
                                         {range::parse, 79},      {telephone::parse, 78},  {ordinal::parse, 75},
                                         {decimal::parse, 73},    {cardinal::parse, 70},
                                     });
}

}  // namespace
}  // namespace textnorm::tn::en
