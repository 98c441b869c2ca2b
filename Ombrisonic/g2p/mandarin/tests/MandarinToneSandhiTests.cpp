/*
 * Tests apply tone sandhi to syllables written as text and compare the result in the same
 * notation. sandhiSyllables parses the input, apply changes the vector in place, and sandhiText
 * writes it back. The plain variant sees just the syllables; the tagged one also takes word ranges
 * and part-of-speech tags, which can hold a change back.
 */
#include "ombrisonic/g2p/mandarin/MandarinToneSandhi.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mandarin_tone_sandhi_tests {

using ombrisonic::MandarinPinyinNormalizer::Syllable;
namespace Plain = ombrisonic::MandarinToneSandhi;
namespace POS = ombrisonic::MandarinToneSandhiPOS;

// "ni3 hao3" -> syllables.
std::vector<Syllable> sandhiSyllables(const std::string& text) {
    // The last character of a token is the tone and the rest is the base, so a token must end in
    // exactly one digit.
    std::vector<Syllable> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back({token.substr(0, token.size() - 1), token.back() - '0', false, false});
    return out;
}

// Writes base and tone but not the two flags, so a change to those would not show in a comparison.
std::string sandhiText(const std::vector<Syllable>& syllables) {
    std::string out;
    for (const auto& s : syllables) out += (out.empty() ? "" : " ") + s.base + std::to_string(s.tone);
    return out;
}

TEST(MandarinToneSandhi, PlainVariant) {
    // In a run of third tones all but the last become second, and a neutral ma5 ends the run. bu4
    // becomes bu2 before a fourth tone. yi1 becomes yi2 before a fourth tone and yi4 before tones
    // 1 to 3, but stays before tone 5 and at the end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ni3 hao3", "ni2 hao3"},
        {"wo3 hen3 hao3", "wo2 hen2 hao3"},
        {"ni3 ni3 ni3 ni3", "ni2 ni2 ni2 ni3"},
        {"bu4 shi4", "bu2 shi4"},
        {"bu4 dui4 bu4", "bu2 dui4 bu4"},
        {"bu4 hao3", "bu4 hao3"},
        {"yi1 ge4", "yi2 ge4"},
        {"yi1 tian1", "yi4 tian1"},
        {"yi1 ben3", "yi4 ben3"},
        {"yi1 ge5", "yi1 ge5"},
        {"ge4 yi1", "ge4 yi1"},
        {"di4 yi1 ming2", "di4 yi4 ming2"},
        {"bu2 shi4", "bu2 shi4"},
        {"yi2 ge4", "yi2 ge4"},
        {"bu4 fen4", "bu2 fen4"},
        {"yi1 sheng1", "yi4 sheng1"},
        {"hao3", "hao3"},
        {"", ""},
        {"yi1 hao3 ma3", "yi4 hao2 ma3"},
        {"ni3 hao3 ma5 hen3 hao3", "ni2 hao3 ma5 hen2 hao3"},
    };
    for (const auto& [input, expected] : cases) {
        auto syllables = sandhiSyllables(input);
        Plain::apply(syllables);
        EXPECT_EQ(sandhiText(syllables), expected) << input;
    }
}

// Word ranges are half-open, so {0, 2} is one word of syllables 0 and 1, and a tag belongs to the
// word at the same index.
struct PosCase {
    std::string input;
    std::vector<POS::WordRange> words;
    std::vector<std::string> tags;
    std::string expected;
};

TEST(MandarinToneSandhi, TaggedVariant) {
    // yi1 keeps its tone as a word of its own tagged m, but changes when one m word covers both
    // syllables. bu4 between two v words keeps its tone too. Without words, the plain result comes
    // out.
    const std::vector<PosCase> cases = {
        {"shi4 bu4 shi4", {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, "shi4 bu4 shi4"},
        {"bu4 shi4", {{0, 1}, {1, 2}}, {"d", "v"}, "bu2 shi4"},
        {"ni3 hao3", {{0, 1}, {1, 2}}, {"r", "a"}, "ni2 hao3"},
        {"ni3 hao3", {{0, 2}}, {"l"}, "ni2 hao3"},
        {"mai3 ma3 hao3", {{0, 2}, {2, 3}}, {"n", "a"}, "mai2 ma2 hao3"},
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"m", "q"}, "yi1 ge4"},
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"d", "q"}, "yi2 ge4"},
        {"yi1 ge4", {{0, 2}}, {"m"}, "yi2 ge4"},
        {"di4 yi1 ming2", {{0, 1}, {1, 2}, {2, 3}}, {"m", "m", "n"}, "di4 yi1 ming2"},
        {"yi1 tian1", {}, {}, "yi4 tian1"},
        // Ranges past the end and words without a tag are ignored, not read.
        {"ni3 hao3", {{0, 1}, {1, 9}, {7, 9}}, {"r"}, "ni2 hao3"},
        {"yi1 ge4", {{0, 1}}, {}, "yi2 ge4"},
        {"hao3", {{0, 1}}, {"a"}, "hao3"},
    };
    for (const auto& c : cases) {
        auto syllables = sandhiSyllables(c.input);
        POS::apply(syllables, c.words, c.tags);
        EXPECT_EQ(sandhiText(syllables), c.expected) << c.input;
    }
}

}  // namespace mandarin_tone_sandhi_tests
