#pragma once
// Golden tables for converters: an input and its written form, or nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvtest {

struct Golden {
    std::string_view input;
    std::optional<std::string_view> expected;  // nullopt: the converter declines
};

template <typename Converter>
void expect_golden(Converter convert, const std::vector<Golden>& table) {
    for (const Golden& row : table) {
        const std::optional<std::string> got = convert(row.input);
        if (row.expected) {
            EXPECT_EQ(got, std::optional<std::string>(std::string(*row.expected)))
                << "input: '" << row.input << "'";
        } else {
            EXPECT_EQ(got, std::nullopt) << "input: '" << row.input << "' gave '" << got.value_or("") << "'";
        }
    }
}

}  // namespace tvtest
