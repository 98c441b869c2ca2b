/*
 * Checks that a spoken punctuation name becomes its symbol only when it makes up the whole span,
 * and that the table behind the lookup has no repeated names.
 */
#include "textnorm/itn/en/punctuation.h"

#include "golden.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace punctuation = textnorm::itn::en::punctuation;

TEST(EnPunctuation, Golden) {
    // Case and outer spaces don't matter, but inner spacing does: "question  mark" with two spaces
    // is declined.
    tvtest::expect_golden(punctuation::parse, {
        {"Question Mark", "?"},
        {"  comma  ", ","},
        {"double quote", "\""},
        {"back slash", "\\"},
        {"pipe", "|"},
        {"at sign", "@"},
        {"ellipsis", "..."},
        {"slash", "/"},
        {"forward slash", "/"},
        {"period", "."},
        {"dot", "."},
        {"exclamation point", "!"},
        {"right brace", "}"},
        {"dot dot", std::nullopt},
        {"a comma", std::nullopt},
        {"question  mark", std::nullopt},
        {"", std::nullopt},
    });
}

TEST(EnPunctuation, TableHasDistinctSpokenForms) {
    const auto& table = punctuation::PUNCTUATION();
    EXPECT_EQ(table.size(), 38u);
    std::set<std::string_view> spoken;
    for (const auto& row : table) spoken.insert(row.spoken);
    // A set drops repeats, so equal sizes mean no spoken form occurs twice.
    EXPECT_EQ(spoken.size(), table.size());
    EXPECT_EQ(table.front().spoken, "exclamation point");
    EXPECT_EQ(table.back().spoken, "slash");
}

}  // namespace
