#pragma once
// Golden-table helper: each span with its written form, or nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace es_golden {

struct Case {
    const char* span;
    std::optional<std::string> expected;
};

template <typename Converter, std::size_t N>
void expect_all(Converter convert, const Case (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(convert(std::string_view(c.span)), c.expected) << "span: \"" << c.span << "\"";
    }
}

}  // namespace es_golden
