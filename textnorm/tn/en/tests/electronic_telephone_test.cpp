/*
 * Checks the readers for web and mail addresses, file names and slash pairs, and for telephone
 * numbers. Tables cover whole spans, and a middle test calls the helpers that speak single words,
 * digits and paths. Many rows exist to show what must be refused, so that ordinary numbers and
 * phrases are left to other readers.
 */
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;
using std::nullopt;

// Four groups of up to three digits are read as an address, digit by digit; three groups, five
// groups or a group of four digits are refused. Endings differ: "com" stays a word while "de" and
// "xyz" are spoken as capitals. "jpg" becomes "jpeg" in either case. An accented letter is dropped
// from the output, and an empty piece between two dots leaves a double space. White space inside
// the span refuses it.
TEST(EnglishElectronic, Golden) {
    const OptionalGolden rows[] = {
        {"Yes/No", "yes slash no"},
        // A unit per a unit, as after a number.
        {"km/h", "kilometers per hour"},
        {"and/or", nullopt},
        {"AND/OR", nullopt},
        {"either/or", "either slash or"},
        {"24/7", nullopt},
        {"a/b/", nullopt},
        {"1.2.3.4", "one dot two dot three dot four"},
        {"192.168.0.1", "one nine two dot one six eight dot zero dot one"},
        {"1.2.3", nullopt},
        {"1.2.3.4.5", nullopt},
        {"1234.5.6.7", nullopt},
        {"user@example.com", "user at example dot com"},
        {"@example.com", nullopt},
        {"user@", nullopt},
        {"a@b@c", nullopt},
        {"first.last@zoraza.example.com", "first dot last at ZORAZA dot example dot com"},
        {"info@example.co.uk", "info at example dot co dot UK"},
        {"admin@localhost", "admin at LOCALHOST"},
        {"sales@shop.xyz", "sales at shop dot XYZ"},
        {"a..b@example.com", "a dot  dot b at example dot com"},
        {"user_42@example.com", "user underscore four two at example dot com"},
        {"https://www.example.com/index.html", "HTTPS colon slash slash WWW dot example dot com slash index dot HTML"},
        {"HTTP://Example.com", "HTTP colon slash slash example dot com"},
        {"ftp://ftp.example.org", "FTP colon slash slash FTP dot example dot org"},
        {"file:///tmp/a.txt", "file colon slash slash slash tmp slash a dot txt"},
        {"https", nullopt},
        {"https:", nullopt},
        {"www.zoraza.example.com", "WWW dot ZORAZA dot example dot com"},
        {"zoraza.example.com", "zoraza dot example dot com"},
        {"example.de", "example dot DE"},
        {"example.com/", "example dot com slash "},
        {"example.com/docs/index.php", "example dot com slash docs slash index dot PHP"},
        {"photo.jpg", "photo dot jpeg"},
        {"https://example.org/logo.JPG", "HTTPS colon slash slash example dot org slash logo dot jpeg"},
        {"https://zorazadeveloper.example.org", "HTTPS colon slash slash ZORAZA developer dot example dot org"},
        {"www.en-us.example.com", "WWW dot en dash US dot example dot com"},
        {"hello world.com", nullopt},
        {"e.g.", nullopt},
        {"caf\u00E9.com", "caf dot com"},
        {"readme.md", "readme dot md"},
        {"a1.b2.io", "a one dot b two dot io"},
        {"3.14", nullopt},
        {"x1.2", nullopt},
        {"12.ab", nullopt},
        {"a..com", nullopt},
        {"example.c", nullopt},
        {"", nullopt},
    };
    expect_table(electronic::parse, rows);
}

TEST(EnglishElectronic, PiecesAndSets) {
    const std::vector<std::string_view> words = electronic::char_digit_words("a1");
    ASSERT_EQ(words.size(), 2u);
    // A character that is no digit still gets an entry, an empty one, so positions in the result
    // match characters in the input.
    EXPECT_EQ(words[0], "");
    EXPECT_EQ(words[1], "one");
    // The text is three bytes long but two characters, so this fails if bytes are counted.
    EXPECT_EQ(electronic::char_digit_words("\u00E99").size(), 2u);  // one entry per character
    EXPECT_TRUE(electronic::looks_like_domain("example.com"));
    // The ending must match in full; "comma" merely begins with "com".
    EXPECT_FALSE(electronic::looks_like_domain("example.comma"));
    EXPECT_EQ(electronic::speak_word("programs", true, false), "programs");  // no backtracking
    // The second argument turns on splitting into known words; the next line shows the same text
    // left whole without it.
    EXPECT_EQ(electronic::speak_word("earlyaccess", true, false), "early access");
    EXPECT_EQ(electronic::speak_word("earlyaccess", false, false), "earlyaccess");
    EXPECT_EQ(electronic::speak_word("DE", false, false), "de");
    // With the third argument set, the capitals survive; without it the word is lowered, as on the
    // line above.
    EXPECT_EQ(electronic::speak_word("DE", false, true), "DE");
    EXPECT_EQ(electronic::speak_word("vov", false, false), "vov");
    // The second argument also changes a short word that cannot be split: "vov" becomes capitals.
    EXPECT_EQ(electronic::speak_word("vov", true, false), "VOV");
    EXPECT_EQ(electronic::speak_path("", true), "");
    EXPECT_TRUE(electronic::is_member(electronic::FILE_EXTENSIONS, "HTML"));
    // Fixed sizes, so adding or dropping an entry in either set must be matched here.
    EXPECT_EQ(electronic::COMPOUND_VOCABULARY.size(), 16u);
    EXPECT_EQ(electronic::COUNTRY_CODES.size(), 36u);
}

// With a part in capitals, number parts are read as numbers, so 800 is "eight hundred"; without
// letters, they are read digit by digit. Commas mark the pauses between groups. Digits alone need
// a separator and enough of them: "123-4567" passes, "1234567" and "12-34-56" do not. A plus
// inside a group is skipped, giving "one two three four" for "12+34". Small letters, tabs and
// no-break spaces are refused.
TEST(EnglishTelephone, Golden) {
    const OptionalGolden rows[] = {
        {"1-800-FLOWERS", "one, eight hundred, FLOWERS"},
        {"1-800-GO-FAST", "one, eight hundred, GO FAST"},
        {"CALL-555-1234", "CALL five hundred fifty five, one thousand two hundred thirty four"},
        {"555-123-4567", "five five five, one two three, four five six seven"},
        {"+1 (555) 123-4567", "plus one, five five five, one two three, four five six seven"},
        {"12-34-56", nullopt},
        {"123-4567", "one two three, four five six seven"},
        {"123 4567-", nullopt},
        {"1234567+", nullopt},
        {"1234567", nullopt},
        {"(030) 1234567", "zero three zero, one two three four five six seven"},
        {"12+34 567", "one two three four, five six seven"},
        {"030 - 1234567", "zero three zero, one two three four five six seven"},
        {"123\u00A04567", nullopt},
        {"123\t4567", nullopt},
        {"1-800-flowers", nullopt},
        {"1-800-FLOWERS1", nullopt},
        {"A-B-C", nullopt},
        // A part too large for 64 bits falls back to the digit-group rule, which refuses letters.
        {"99999999999999999999-1-AB", nullopt},
        {"", nullopt},
    };
    expect_table(telephone::parse, rows);
    EXPECT_EQ(telephone::digit_words("8").front(), "eight");
}

}  // namespace
}  // namespace textnorm::tn::en
