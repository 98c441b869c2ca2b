/*
 * Checks how timed pieces are merged into timed words, with one table of token lists and the exact
 * words expected from each. Text and both times are compared, so a change in which piece sets a
 * boundary shows up here.
 */
#include "ombrisonic/asr/WordTimings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace word_timings_tests {

// Kept apart from the text because a hex escape takes in every hex digit after it: "\x81ca" would
// be read as one escape.
const std::string kMarker = "\xE2\x96\x81";

// The second and last fields are constant because the expected words carry only text, start and
// end.
TokenTiming piece(std::string text, double start, double end) {
    return TokenTiming{std::move(text), 0, start, end, 1.0f};
}

// A word runs from its first piece's start to its last piece's end. Skipped pieces add no time, so
// a lone marker after "one" leaves that word's end at 0.1, not 0.2.
TEST(BuildWordTimings, GroupsPiecesIntoWords) {
    const struct {
        const char* name;
        std::vector<TokenTiming> tokens;
        std::vector<WordTiming> words;
    } cases[] = {
        {"marked pieces start words",
         {piece(kMarker + "Hel", 0.0, 0.2), piece("lo", 0.2, 0.3), piece(kMarker + "world", 0.4, 0.6)},
         {{"Hello", 0.0, 0.3}, {"world", 0.4, 0.6}}},
        {"first unmarked piece starts a word",
         {piece("an", 0.1, 0.2), piece("d", 0.2, 0.3), piece(kMarker + "so", 0.3, 0.4)},
         {{"and", 0.1, 0.3}, {"so", 0.3, 0.4}}},
        {"blank, pad and empty pieces do not split a word",
         {piece(kMarker + "Hel", 0.0, 0.2), piece("<blank>", 0.2, 0.25), piece("<pad>", 0.25, 0.3),
          piece("", 0.3, 0.35), piece("lo", 0.35, 0.5)},
         {{"Hello", 0.0, 0.5}}},
        {"unk stays in the word",
         {piece(kMarker + "ca", 0.0, 0.1), piece("<unk>", 0.1, 0.2), piece("t", 0.2, 0.3)},
         {{"ca<unk>t", 0.0, 0.3}}},
        {"a space starts a word too",
         {piece(" hi", 0.0, 0.1), piece(" there", 0.2, 0.3)},
         {{"hi", 0.0, 0.1}, {"there", 0.2, 0.3}}},
        {"marker-only piece closes the word; next piece starts anew",
         {piece(kMarker + "one", 0.0, 0.1), piece(kMarker, 0.1, 0.2), piece("two", 0.5, 0.6)},
         {{"one", 0.0, 0.1}, {"two", 0.5, 0.6}}},
        {"word trimming to nothing is dropped",
         {piece(" ", 0.0, 0.1), piece("\t", 0.1, 0.2), piece(kMarker + "x", 0.3, 0.4), piece(" ", 0.5, 0.6)},
         {{"x", 0.3, 0.4}}},
        {"tabs trimmed, line breaks kept",
         {piece(kMarker + "\tab\t", 0.0, 0.1), piece(kMarker + "cd\n", 0.2, 0.3)},
         {{"ab", 0.0, 0.1}, {"cd\n", 0.2, 0.3}}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildWordTimings(c.tokens), c.words) << c.name;
    }
}

}  // namespace word_timings_tests
}  // namespace ombrisonic
