#pragma once
// A golden row: spoken input and the written form, or nothing for a decline.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace detest {

struct Golden {
    const char* input;
    std::optional<std::string> expected;
};

template <typename Convert, std::size_t N>
void expect_table(Convert convert, const Golden (&rows)[N]) {
    for (const auto& row : rows) {
        EXPECT_EQ(convert(row.input), row.expected) << "input: \"" << row.input << "\"";
    }
}

}  // namespace detest
