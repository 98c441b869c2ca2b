/*
 * Checks how text is split into words, single marks and the white space before them, and how
 * pieces are put together again. tokenize supplies the tokens from which join_tokens rebuilds a
 * range, while append_token adds one piece to a growing text. keep_ascii_digits is a separate
 * filter on plain text.
 */
#include "textnorm/tokenizer.h"
#include "textnorm/tn/integer_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textnorm {
namespace {

// Tokens shown as "sep|text" pairs joined by spaces, e.g. "|(  |Hello  |,".
std::string show(const std::vector<Pretoken>& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += "  ";
        // Shows only whether white space came before the token, not which kind: a tab, a no-break
        // space and a run of spaces print alike.
        out += t.separator.empty() ? "|" : "_|";
        out += t.text;
    }
    return out;
}

struct TokenCase {
    const char* input;
    const char* tokens;
};

class TokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, SplitsAsSpecified) {
    EXPECT_EQ(show(tokenize(GetParam().input)), GetParam().tokens) << GetParam().input;
}

// A mark is a token even beside another mark, so "..." gives three. White space at the start is
// not recorded as a separator, so the "a" of "  a" prints as "|a", and white space at the end
// gives no token.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeTest,
    ::testing::Values(
        TokenCase{"(Hello,", "|(  |Hello  |,"},
        TokenCase{"don't", "|don  |'  |t"},
        TokenCase{"1990\u20132000", "|1990  |\u2013  |2000"},
        TokenCase{"...", "|.  |.  |."},
        TokenCase{"Hello,   world.", "|Hello  |,  _|world  |."},
        TokenCase{"  a\tb\u00A0c\u3000d  ", "|a  _|b  _|c  _|d"},
        TokenCase{"\"quoted\"", "|\"  |quoted  |\""},
        TokenCase{"a(b)c", "|a  |(  |b  |)  |c"},
        TokenCase{"\u00A7 12 \u00A712", "|\u00A7  _|12  _|\u00A7  |12"},
        TokenCase{"5\u2032\u2033", "|5  |\u2032  |\u2033"},
        TokenCase{"", ""},
        TokenCase{" \n\t ", ""},
        TokenCase{"x.", "|x  |."},
        TokenCase{"caf\u00E9!", "|caf\u00E9  |!"}));

TEST(JoinTokens, GluesPiecesAndSpacesWords) {
    const auto tokens = tokenize("Hello,   (dear) world's end.");
    // The three spaces after the comma come back as one.
    EXPECT_EQ(join_tokens(tokens, 0, tokens.size()), "Hello, (dear) world's end.");
    // The first token's own separator is not included.
    EXPECT_EQ(join_tokens(tokens, 2, 5), "(dear)");
    // The end index is excluded, so equal indices give an empty text.
    EXPECT_EQ(join_tokens(tokens, 3, 3), "");
}

struct AppendCase {
    const char* out;
    const char* separator;
    const char* text;
    const char* expected;
};

class AppendTokenTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTokenTest, Glues) {
    std::string out = GetParam().out;
    append_token(out, GetParam().separator, GetParam().text);
    EXPECT_EQ(out, GetParam().expected);
}

// Even with an empty separator a space goes in when the text so far ends in a closing mark such as
// ")", "!" or an en dash and the piece starts with an ASCII letter or digit. A comma or "é" is
// glued on.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTokenTest,
    ::testing::Values(AppendCase{"", "", "a", "a"},
                      AppendCase{"a", " ", "b", "a b"},
                      AppendCase{"(hello)", "", "world", "(hello) world"},
                      AppendCase{"a\u2013", "", "b", "a\u2013 b"},
                      AppendCase{"wow!", "", "9", "wow! 9"},
                      AppendCase{"x]", "", "y", "x] y"},
                      AppendCase{"x}", "", "Y", "x} Y"},
                      AppendCase{"what?", "", "no", "what? no"},
                      AppendCase{"(hello)", "", ",", "(hello),"},
                      AppendCase{"don", "", "'", "don'"},
                      AppendCase{"(", "", "a", "(a"},
                      AppendCase{"a)", "", "\u00E9", "a)\u00E9"}));

TEST(KeepAsciiDigits, KeepsOnlyDigits) {
    // The decimal point goes the same way as the grouping comma, so the result is a row of digits
    // and no longer the written value.
    EXPECT_EQ(keep_ascii_digits("1,234.56"), "123456");
    EXPECT_EQ(keep_ascii_digits("no digits"), "");
    EXPECT_EQ(keep_ascii_digits("\u0661\u0662 3"), "3");  // Arabic-Indic digits are not ASCII
}

}  // namespace
}  // namespace textnorm
