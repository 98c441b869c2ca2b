/*
 * Tests feed small tables of characters and bopomofo readings to the catalog and check the lists
 * it builds. Labels and characters are each sorted without duplicates, and their positions serve
 * as indices; a character's candidates are label indices in file order. Other tests cover indices
 * out of range, malformed lines and tone marks rewritten as digits.
 */
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"

#include <gtest/gtest.h>

namespace mandarin_polyphone_catalog_tests {

using ombrisonic::MandarinPolyphoneCatalog;
using Indices = std::vector<std::int64_t>;

TEST(MandarinPolyphoneCatalog, ParsesLinesWhateverTheLineEnds) {
    // LF, CR and CRLF, tabs or blanks as separator, and an indented comment must all give the same
    // catalog. The repeated line in the last text adds no third candidate.
    for (const std::string text : {
             "行\tㄏㄤ2\n行 ㄒㄧㄥ2\n# comment\n\n",
             "行\tㄏㄤ2\r行 ㄒㄧㄥ2\r# comment\r\r",
             "行\tㄏㄤ2\r\n行\t\t\tㄒㄧㄥ2\r\n  # comment\r\n",
             "行\tㄏㄤ2\n行 ㄒㄧㄥ2\n行\tㄏㄤ2\n",
         }) {
        const MandarinPolyphoneCatalog catalog(text);
        EXPECT_EQ(catalog.labels(), (std::vector<std::string>{"ㄏㄤ2", "ㄒㄧㄥ2"}));
        EXPECT_EQ(catalog.chars(), (std::vector<std::string>{"行"}));
        EXPECT_EQ(catalog.candidates("行"), Indices({0, 1}));
        EXPECT_EQ(catalog.charIndex().at("行"), 0);
    }
}

TEST(MandarinPolyphoneCatalog, CandidatesFollowTheFileLabelsTheSort) {
    const MandarinPolyphoneCatalog catalog("行\tㄒㄧㄥ2\n行\tㄏㄤ2\n长\tㄔㄤ2\n长\tㄓㄤ3\n");
    // The sorted labels are ㄏㄤ2, ㄒㄧㄥ2, ㄓㄤ3, ㄔㄤ2, numbered 0 to 3. The file gives ㄒㄧㄥ2 first for 行,
    // hence 1 before 0.
    EXPECT_EQ(catalog.candidates("行"), Indices({1, 0}));
    EXPECT_EQ(catalog.chars(), (std::vector<std::string>{"行", "长"}));  // U+884C before U+957F
    EXPECT_EQ(catalog.candidates("长"), Indices({3, 2}));
    EXPECT_FALSE(catalog.candidates("好").has_value());
    EXPECT_EQ(catalog.bopomofo(3), "ㄔㄤ2");  // U+3114 after U+3113
    EXPECT_FALSE(catalog.bopomofo(4).has_value());
    EXPECT_FALSE(catalog.bopomofo(-1).has_value());
    EXPECT_FALSE(catalog.bopomofoDigitForm(4).has_value());
}

TEST(MandarinPolyphoneCatalog, LabelKeepsInnerBlanksAndEmptyInputIsEmpty) {
    // The first blank ends the character column; a later one belongs to the label, and blanks at
    // the end are trimmed.
    const MandarinPolyphoneCatalog catalog("得 ㄉㄜˊ x \n");
    EXPECT_EQ(catalog.labels(), (std::vector<std::string>{"ㄉㄜˊ x"}));
    const MandarinPolyphoneCatalog empty("# nothing\n\n");
    EXPECT_TRUE(empty.labels().empty());
    EXPECT_TRUE(empty.chars().empty());
}

TEST(MandarinPolyphoneCatalog, MalformedLinesNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"行\n", "expected '<hanzi><sep><bopomofo>', got '行'"},
        {"行ㄏㄤ2\n", "expected '<hanzi><sep><bopomofo>', got '行ㄏㄤ2'"},
        {"行行\tㄏㄤ2\n", "expected single hanzi in column 1, got '行行'"},
    };
    for (const auto& [text, message] : cases) {
        try {
            MandarinPolyphoneCatalog catalog(text);
            // Reached when the constructor accepts a bad line, which would otherwise let the test
            // pass.
            ADD_FAILURE() << text;
        } catch (const MandarinPolyphoneCatalog::LoadError& error) {
            EXPECT_EQ(error.errorDescription(), "POLYPHONIC_CHARS.txt parse error: " + message);
        }
    }
}

TEST(MandarinPolyphoneCatalog, ToneDigitForm) {
    // A mark counts at the end of the label: ˙ in front stays where it is, and the label gets 1
    // like any unmarked one. An empty label or one that ends in a digit is unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ㄓㄨㄥˋ", "ㄓㄨㄥ4"}, {"ㄉㄜ˙", "ㄉㄜ5"}, {"ㄓㄨㄥ", "ㄓㄨㄥ1"}, {"ㄓㄨㄥ4", "ㄓㄨㄥ4"},
        {"ㄏㄠˇ", "ㄏㄠ3"},     {"ㄉㄜˊ", "ㄉㄜ2"}, {"", ""},               {"˙ㄉㄜ", "˙ㄉㄜ1"},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(MandarinPolyphoneCatalog::toneDigitForm(label), expected);
}

}  // namespace mandarin_polyphone_catalog_tests
