#include <gtest/gtest.h>

#include "TokenParser.h"

namespace textnorm::fst::driver {
namespace {

Field text(std::string key, std::string value) { return {std::move(key), Val{Val::Text{std::move(value)}}}; }
Field group(std::string key, std::vector<Field> fields) { return {std::move(key), Val{Val::Group{std::move(fields)}}}; }
Field flag() { return {kPreserveOrder, Val{Val::Flag{}}}; }

TEST(TokenParser, ReadsFields) {
    struct Case {
        const char* tokenText;
        std::vector<Field> expected;
    };
    const Case cases[] = {
        {R"(tokens { name: "I" } tokens { cardinal { integer: "twelve" } })",
         {group("tokens", {text("name", "I")}), group("tokens", {group("cardinal", {text("integer", "twelve")})})}},
        // A quote followed by a letter belongs to the value.
        {R"(name: "a"b" )", {text("name", "a\"b")}},
        // The word after preserve_order is not examined.
        {R"(date { month: "may" preserve_order: false })", {group("date", {text("month", "may"), flag()})}},
        // A key directly followed by "}" is an empty group that consumes the brace.
        {"a} b: \"c\"", {group("a", {}), text("b", "c")}},
        // No closing quote: the value runs to the end.
        {R"(name: "open ended)", {text("name", "open ended")}},
        {"name:", {text("name", "")}},
        {"name:  \"x\"", {text("name", "x")}},
        // Nothing readable.
        {"} tokens { name: \"x\" }", {}},
        {"", {}},
        // Quotes are not escaped; a backslash is an ordinary character.
        {R"(name: "a\" )", {text("name", "a\\")}},
        // Non-ASCII values and whitespace between parts.
        {"tokens\t{\u3000name : \"é\" }", {group("tokens", {text("name", "é")})}},
    };
    for (const auto& c : cases) {
        TokenParser parser(c.tokenText);
        EXPECT_EQ(parser.parse_fields(), c.expected) << c.tokenText;
    }
}

TEST(TokenParser, ParsingStopsWhereNoKeyStarts) {
    TokenParser parser(R"(tokens { name: "a" } !! tokens { name: "b" })");
    auto fields = parser.parse_fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(parser.position(), 21u);
}

TEST(TokenParser, RecordsByteEndOfEachTopLevelField) {
    // "é" takes two bytes, so character positions and byte offsets differ.
    const std::string tokenText = "tokens { name: \"é\" } tokens { name: \"b\" }";
    TokenParser parser(tokenText);
    std::vector<std::size_t> ends;
    auto fields = parser.parse_fields_with_ends(ends);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(ends, (std::vector<std::size_t>{21, tokenText.size()}));
}

TEST(TokenParser, DeepNestingIsBounded) {
    std::string deep;
    for (int k = 0; k < 100000; ++k) deep += "a { ";
    TokenParser parser(deep);
    auto fields = parser.parse_fields();
    EXPECT_EQ(fields.size(), 1u);  // terminates without exhausting the stack
}

}  // namespace
}  // namespace textnorm::fst::driver
