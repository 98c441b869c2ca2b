/*
 * Checks countWords against a table of texts, where a word is any run between Unicode white space,
 * so punctuation alone counts ("a - b" is 3) and a dash without spaces does not cut.
 */
#include "talvero/WordCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordCase {
    std::string text;
    long long words;
};

}  // namespace

TEST(WordCountTest, CutsAtWhiteSpaceCharacters) {
    const std::vector<WordCase> cases{
        {"", 0},
        {" \n\r\n  \t", 0},
        {" two   words ", 2},
        {"three\twords\r\nhere", 3},
        {"it's, wow!", 2},
        {"no\u00A0break", 2},
        {"em\u2014dash", 1},
        {"a - b", 3},
        {"line\u2028sep\u0085next\u2029para", 4},
        {"caf\u00E9 au lait", 3},
        {"cafe\u0301 noir", 2},
        {"ideo\u3000space", 2},
        {"zero\u200Bwidth", 1},  // not White_Space
        {" \u0301x", 1},         // a space with a combining mark is still a gap
    };
    // The text is printed on failure to identify the case.
    for (const auto& [text, words] : cases) EXPECT_EQ(talvero::countWords(text), words) << text;
}
