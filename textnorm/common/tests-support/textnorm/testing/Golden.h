#pragma once
// Golden tables for the language tests: each input run through one converter
// and compared with its written form.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::test_support {

// A row whose written form is always text (whole-text rewriters).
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

// A row whose written form is nothing when the converter declines.
struct OptionalGolden {
    const char* input;
    std::optional<std::string> expected;
};

template <typename Convert, std::size_t N>
void expect_table(Convert convert, const OptionalGolden (&rows)[N]) {
    for (const auto& row : rows) {
        EXPECT_EQ(convert(row.input), row.expected) << "input: \"" << row.input << "\"";
    }
}

}  // namespace textnorm::test_support
