/*
 * Feeds marked-up text to SSMLProcessor and compares the plain text and the phonetic overrides
 * that come out, then tests the word counting, phoneme splitting and tag parser beneath it. Tags
 * are listed from last to first, and an override's word index is counted while the markup before
 * it is still in place. Indices can therefore be higher than the word's position in the final
 * text.
 */
#include "ombrisonic/tts/frontend/SSMLProcessor.h"
#include "ombrisonic/tts/frontend/SSMLTagParser.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(SSMLProcessorTest, TextTable) {
    // Elements lacking a needed attribute or closing tag stay as written, and entities are not
    // decoded. With the nested row only the inner sub is replaced; the say-as around it remains,
    // as the result is not parsed again.
    const std::pair<const char*, const char*> rows[] = {
        {"Hello world", "Hello world"},
        {"Say <sub alias='World Wide Web'>WWW</sub> now", "Say World Wide Web now"},
        {"<SUB ALIAS='x'>y</SUB>", "x"},
        {"<sub>x</sub>", "<sub>x</sub>"},
        {"<say-as interpret-as='digits'><sub alias='a'>b</sub></say-as>", "<say-as interpret-as='digits'>a</say-as>"},
        {"<break time='500ms'/> and <speak>hi</speak>", "<break time='500ms'/> and <speak>hi</speak>"},
        {"<say-as interpret-as='characters'>abc</say-as>", "a b c"},
        {"<say-as interpret-as='cardinal'>42</say-as>", "forty-two"},
        {"<say-as interpret-as=\"date\" format='dmy'>25/12/2024</say-as>", "twenty-fifth December twenty twenty-four"},
        {"<say-as interpret-as='address'> 12 Main </say-as>", " 12 Main "},
        {"<phoneme alphabet='ipa'>x</phoneme>", "<phoneme alphabet='ipa'>x</phoneme>"},
        {"<sub alias='x'>y", "<sub alias='x'>y"},
        {"a &amp; <sub alias='&lt;'>b</sub>", "a &amp; &lt;"},
        // A value ends at either quote mark.
        {"<sub alias=\"it's\">x</sub>", "it"},
    };
    for (const auto& [input, expected] : rows) {
        const auto result = SSMLProcessor::process(input);
        EXPECT_EQ(result.text, expected) << input;
        EXPECT_TRUE(result.phoneticOverrides.empty()) << input;
    }
}

TEST(SSMLProcessorTest, PhonemeOverride) {
    const auto result = SSMLProcessor::process("I read <phoneme alphabet='ipa' ph='ɹ ɛ d'>read</phoneme> it");
    EXPECT_EQ(result.text, "I read read it");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    // Index 2 is zero-based: I, read, read. The tokens drop the spaces of the ph value, while the
    // list after them keeps each character, spaces included.
    const TtsPhoneticOverride expected{2, {"ɹ", "ɛ", "d"}, {"ɹ", " ", "ɛ", " ", "d"}, "ɹ ɛ d", "read"};
    EXPECT_EQ(result.phoneticOverrides[0], expected);
}

TEST(SSMLProcessorTest, OverridesSortedByWordIndex) {
    const auto result = SSMLProcessor::process(
        "<phoneme ph='a'> one </phoneme> then <phoneme ph=\"  b  c \">two</phoneme> end");
    EXPECT_EQ(result.text, " one  then two end");
    ASSERT_EQ(result.phoneticOverrides.size(), 2u);
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 0);
    // The override's word is trimmed, although the text keeps the spaces around it.
    EXPECT_EQ(result.phoneticOverrides[0].word, "one");
    EXPECT_EQ(result.phoneticOverrides[1].tokens, (std::vector<std::string>{"b", "c"}));
    // Counted with the first element still marked up: phoneme, ph, 'a', one, phoneme, then.
    EXPECT_EQ(result.phoneticOverrides[1].wordIndex, 6);
}

TEST(SSMLProcessorTest, MarkupBeforeAPhonemeCountsAsWords) {
    const auto result = SSMLProcessor::process("<sub alias='x'>y</sub> <phoneme ph='a'>b</phoneme>");
    EXPECT_EQ(result.text, "x b");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    // Counted before the phoneme: sub, alias, 'x', y, sub. That makes 5, though "b" is the second
    // word of the final text.
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 5);
}

TEST(SSMLProcessorTest, AdjacentElementsComeOutInTextOrder) {
    const auto result = SSMLProcessor::process("<phoneme ph='1'>a</phoneme><phoneme ph='2'>b</phoneme>");
    ASSERT_EQ(result.phoneticOverrides.size(), 2u);
    EXPECT_EQ(result.phoneticOverrides[0].raw, "1");
    EXPECT_EQ(result.phoneticOverrides[1].raw, "2");
    const auto glued = SSMLProcessor::process("x<phoneme ph='1'></phoneme><phoneme ph='2'></phoneme>");
    ASSERT_EQ(glued.phoneticOverrides.size(), 2u);
    // "x" runs up to the first element; x, phoneme, ph, '1', phoneme end before the second.
    EXPECT_EQ(glued.phoneticOverrides[0].wordIndex, 0);
    EXPECT_EQ(glued.phoneticOverrides[1].wordIndex, 5);
}

TEST(SSMLProcessorTest, WordIndexBefore) {
    // Words that end before the position are counted; one reaching it is not, so "one two three"
    // at 13 gives 2 and "one two " at 8 also gives 2. Positions are in characters, not bytes, and
    // one past the end acts as the end: "x, y" at 100 gives 1.
    const std::tuple<const char*, std::size_t, std::int64_t> rows[] = {
        {"one two three", 13, 2},
        {"one two ", 8, 2},
        {"don't stop", 10, 1},
        // An emoji is a word of its own, and one right after a word does not end it.
        {"a 🙂 b", 5, 2},
        {"hi🙂 there", 9, 1},
        {"", 0, 0},
        {"x, y", 100, 1},
    };
    for (const auto& [text, position, expected] : rows) {
        EXPECT_EQ(SSMLProcessor::wordIndexBefore(text, position), expected) << text;
    }
}

TEST(SSMLProcessorTest, PhonemeTokens) {
    EXPECT_EQ(SSMLProcessor::phonemeTokens("  h ə  l oʊ "), (std::vector<std::string>{"h", "ə", "l", "oʊ"}));
    // Only spaces separate tokens; a run without them stays whole and is not cut into characters.
    EXPECT_EQ(SSMLProcessor::phonemeTokens("\thəloʊ "), (std::vector<std::string>{"həloʊ"}));
    // Empty input yields one empty token, not an empty list.
    EXPECT_EQ(SSMLProcessor::phonemeTokens(""), (std::vector<std::string>{""}));
}

TEST(SSMLTagParserTest, TagsLastFirstWithCharacterRanges) {
    const auto tags = SSMLTagParser::parse("é <sub alias='a'>b</sub> <say-as interpret-as='digits' format='x'>12</say-as>"
                                           " <phoneme ph='p'>q</phoneme>");
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<SSMLParsedTag::Phoneme>(tags[0].type));
    EXPECT_EQ(std::get<SSMLParsedTag::SayAs>(tags[1].type),
              (SSMLParsedTag::SayAs{"digits", std::string("x"), "12"}));
    EXPECT_EQ(std::get<SSMLParsedTag::Sub>(tags[2].type), (SSMLParsedTag::Sub{"a", "b"}));
    EXPECT_EQ(tags[2].start, 2u);
    // The end is exclusive: 2 characters before the element plus its 22 give 24. In UTF-8 bytes
    // "é" would take two and shift both values by one.
    EXPECT_EQ(tags[2].end, 24u);
    EXPECT_EQ(std::get<SSMLParsedTag::Phoneme>(*SSMLTagParser::parsePhoneme("ph='p'", "q")).alphabet, "ipa");
    // Without interpret-as there is no tag, whereas a phoneme lacking an alphabet falls back to
    // "ipa".
    EXPECT_FALSE(SSMLTagParser::parseSayAs("format='x'", "1"));
}

}  // namespace
}  // namespace ombrisonic
