/*
 * Checks how split_scale_word parts a text into a number and the scale word it ends with. Words
 * are tried in list order, and one counts only if something other than white space stands before
 * it.
 */
#include "textnorm/tn/scale_word.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace textnorm::tn {
namespace {

TEST(SplitScaleWord, FirstWordWithANumberBeforeIt) {
    // "mil millones" has to come before "millones", or "3 mil millones" would split into "3 mil"
    // and "millones".
    static constexpr std::array<std::string_view, 4> words{"mil millones", "millones", "millon", "mil"};
    const struct {
        std::string_view text;
        bool found;
        std::string_view number;
        std::string_view scale;
    } cases[] = {
        {"2,5 millones", true, "2,5", "millones"},
        {"3 mil millones", true, "3", "mil millones"},  // listed before the word it ends with
        {"mil millones", true, "mil", "millones"},      // nothing before the first: the next is tried
        {"1 millon", true, "1", "millon"},
        {"5mil", true, "5", "mil"},
        {"millones", false, "", ""},
        {"  millones", false, "", ""},  // only white space before
        {"5 mill", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto split = split_scale_word(c.text, words);
        // Has to come before the fields are read: on a mismatch it leaves the test, so a missing
        // split is skipped below only where none was expected.
        ASSERT_EQ(split.has_value(), c.found) << c.text;
        if (!split) continue;
        EXPECT_EQ(split->number, c.number) << c.text;
        EXPECT_EQ(split->scale, c.scale) << c.text;
    }
}

}  // namespace
}  // namespace textnorm::tn
