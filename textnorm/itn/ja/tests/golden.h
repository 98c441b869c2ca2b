#pragma once
// A table of (input, expected) texts run through one rewriter.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace jatest {

struct Golden {
    std::string_view input;
    std::string_view expected;
};

template <typename Rewriter, std::size_t N>
void expect_table(Rewriter rewrite, const Golden (&table)[N]) {
    for (const auto& row : table) {
        EXPECT_EQ(rewrite(row.input), row.expected) << "input: " << row.input;
    }
}

}  // namespace jatest
