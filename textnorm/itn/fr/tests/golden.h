/*
 * Runs a converter over a table of inputs and compares each result with the listed text or with a
 * refusal.
 */
#pragma once
// Golden-table check shared by the converter tests.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace frtest {

struct Case {
    std::string_view input;
    std::optional<std::string_view> expected;  // nothing: declined
};

inline void expect_cases(const std::function<std::optional<std::string>(std::string_view)>& convert,
                         std::span<const Case> cases) {
    for (const Case& c : cases) {
        // Names the input in a failure message, because all rows fail at the same source lines.
        SCOPED_TRACE(std::string("input: \"") + std::string(c.input) + "\"");
        const std::optional<std::string> got = convert(c.input);
        if (c.expected) {
            // A failed ASSERT leaves the function, which keeps the dereference below valid but
            // also skips the remaining rows.
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *c.expected);
        } else {
            EXPECT_FALSE(got.has_value()) << "got \"" << got.value_or("") << "\"";
        }
    }
}

}  // namespace frtest
