/*
 * Checks how a prompt's token ids are put together from a reference text, the text to speak, an
 * emotion and speech codes, and how codes and speaker samples are read back. Expected ids come
 * from the fixture tokenizer and the fixture's token constants, so the cases pin the order of the
 * parts. One complete tokenizer, built on first use, is shared by the cases that need it; the
 * error case writes a reduced copy to a scratch folder. Failures are mostly compared by their
 * text, so rewording a message breaks these tests.
 */
#include "ombrisonic/tts/neutts/NeuTtsPrompt.h"

#include "NeuTtsFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrisonic {
namespace {

using namespace neutts_test;

// The function-local static is built by the first caller and then reused, so the fixture file is
// not parsed again for later tests.
const NeuTtsBpeTokenizer& fixtureTokenizer() {
    static const NeuTtsBpeTokenizer tokenizer(tokenizerFixture());
    return tokenizer;
}

std::vector<std::int64_t> joined(std::initializer_list<std::vector<std::int64_t>> parts) {
    std::vector<std::int64_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Neutral encodes both texts as one string, reference text first. An emotion splits them: each
// text is encoded alone with the tag between, so no token can span the join.
TEST(NeuTtsPromptTest, NeutralAndEmotionLayouts) {
    const auto& t = fixtureTokenizer();
    const std::vector<std::int64_t> codes{0, 5, 65535};
    const std::vector<std::int64_t> speech{kSpeech0, kSpeech0 + 5, kSpeech0 + 65535};
    EXPECT_EQ(NeuTtsPrompt::build(t, "world", codes, "hello", "neutral"),
              joined({{kTextStart}, t.encode("hello world"), {kTextEnd, kSpeechStart}, speech}));
    EXPECT_EQ(NeuTtsPrompt::build(t, "world", codes, "hello", "happy"),
              joined({{kTextStart}, t.encode("hello"), {kHappy}, t.encode("world"), {kTextEnd, kSpeechStart}, speech}));
    // No codes: the prompt ends with the speech start.
    EXPECT_EQ(NeuTtsPrompt::build(t, "", {}, "", "neutral").back(), kSpeechStart);
}

TEST(NeuTtsPromptTest, CurlyQuotesAreFoldedAndTextIsNfkc) {
    EXPECT_EQ(NeuTtsPrompt::normalize("He said \u201Cyes\u201D \u2018no\u2019"), "He said \"yes\" 'no'");
    // The fi ligature and the circled one are compatibility characters that NFKC expands. NFKC
    // leaves curly quotes alone, so folding them is a separate step.
    EXPECT_EQ(NeuTtsPrompt::normalize("\uFB01 \u2460"), "fi 1");
}

TEST(NeuTtsPromptTest, ErrorsInLookUpOrder) {
    const auto& t = fixtureTokenizer();
    // Returns the message of a PromptError; the "no failure" text matches no expectation, so a
    // call that does not throw fails the comparison. Other exception types escape and fail the
    // test.
    const auto message = [](const std::function<void()>& action) -> std::string {
        try {
            action();
        } catch (const NeuTtsPrompt::PromptError& error) {
            return error.what();
        }
        return "no failure";
    };
    // Emotion names are case-sensitive: "Happy" is refused although "happy" is in the list.
    EXPECT_EQ(message([&] { NeuTtsPrompt::build(t, "x", {}, "y", "Happy"); }),
              "Unknown emotion 'Happy'. Available: angry, disgusted, fearful, happy, neutral, sad, surprised");
    EXPECT_EQ(NeuTtsPrompt::PromptError::unknownSpeaker("narrator").what(),
              std::string("Unknown speaker 'narrator'. Available: emily, paul, sophie, steven"));

    // A tokenizer without the tag or the speech token.
    tvtest::ScratchDir dir;
    auto json = nlohmann::json::parse(readText(tokenizerFixture()));
    auto& added = json["added_tokens"];
    // erase already returns the next element, so the iterator is advanced by hand only when the
    // entry stays; otherwise the entry after a removed one would be skipped.
    for (auto it = added.begin(); it != added.end();) {
        const auto content = (*it)["content"].get<std::string>();
        it = (content == "<|HAPPY|>" || content == "<|speech_0|>") ? added.erase(it) : it + 1;
    }
    writeText(dir / "tokenizer.json", json.dump());
    const NeuTtsBpeTokenizer lacking(dir / "tokenizer.json");
    // Both tokens are absent here, and the tag is the one reported, so it is looked up before the
    // speech token.
    EXPECT_EQ(message([&] { NeuTtsPrompt::build(lacking, "x", {}, "y", "happy"); }),
              "Special token <|HAPPY|> missing from tokenizer vocabulary");
    // Neutral needs no tag, so the speech token is the first one missed, even though the code list
    // is empty.
    EXPECT_EQ(message([&] { NeuTtsPrompt::build(lacking, "x", {}, "y", "neutral"); }),
              "Special token <|speech_0|> missing from tokenizer vocabulary");
    EXPECT_EQ(message([&] { NeuTtsPrompt::extractCodes(lacking, std::vector<std::int64_t>{1}); }),
              "Special token <|speech_0|> missing from tokenizer vocabulary");
}

TEST(NeuTtsPromptTest, PromptWindowAcceptsExactly768Ids) {
    const auto& t = fixtureTokenizer();
    // Measured instead of written down, so the limit is hit exactly whatever the fixture
    // vocabulary yields: with 2 text ids, 763 codes give 3 + 2 + 763 = 768.
    const auto textIds = static_cast<std::int64_t>(t.encode("hello world").size());
    // Frame tokens 3, text ids, then codes fill the window.
    std::vector<std::int64_t> codes(static_cast<std::size_t>(768 - 3 - textIds), 1);
    EXPECT_EQ(NeuTtsPrompt::build(t, "world", codes, "hello", "neutral").size(), 768U);
    codes.push_back(1);
    try {
        NeuTtsPrompt::build(t, "world", codes, "hello", "neutral");
        ADD_FAILURE();
    } catch (const NeuTtsPrompt::PromptError& error) {
        EXPECT_EQ(error.kind(), NeuTtsPrompt::PromptError::Case::promptTooLong);
        EXPECT_STREQ(error.what(), "Prompt is 769 tokens; prefill window is 768. Use shorter text.");
    }
}

TEST(NeuTtsPromptTest, ExtractCodesKeepsTheSpeechRangeOnly) {
    // A code is the id minus kSpeech0, kept from 0 to 65535. The ids just below and just above
    // that range, and the end token, are dropped without an error.
    const std::vector<std::int64_t> generated{kSpeech0 - 1, kSpeech0, kSpeech0 + 65535, kSpeech0 + 65536, kSpeechEnd};
    EXPECT_EQ(NeuTtsPrompt::extractCodes(fixtureTokenizer(), generated), (std::vector<std::int64_t>{0, 65535}));
}

TEST(NeuTtsPromptTest, SamplesAreReadAndRefusedOutsideTheCodebook) {
    const auto paul = NeuTtsPrompt::SpeakerReference::read(repoFixture() / "samples/paul.json");
    EXPECT_EQ(paul.codes, (std::vector<std::int64_t>{7, 65535}));
    EXPECT_EQ(paul.text, "hi");
    EXPECT_EQ(paul.json(), R"({"codes":[7,65535],"text":"hi"})");

    tvtest::ScratchDir dir;
    // The number in a message is the position of the bad code, not its value: in [1, 65536] the
    // second entry fails, hence "code 1". The largest unsigned 64-bit value is there because a
    // plain cast to a signed type would turn it into -1.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"codes": [1, 65536], "text": "x"})", "code 1 is not in"},
        {R"({"codes": [-1], "text": "x"})", "code 0 is not in"},
        {R"({"codes": [1.5], "text": "x"})", "code 0 is not in"},
        {R"({"codes": [18446744073709551615], "text": "x"})", "code 0 is not in"},
        {R"({"codes": [1]})", "missing \"text\""},
        {R"({"text": "x"})", "missing \"codes\""},
        {R"([])", "not a JSON object"},
    };
    for (const auto& [text, expected] : refused) {
        writeText(dir / "s.json", text);
        try {
            NeuTtsPrompt::SpeakerReference::read(dir / "s.json");
            ADD_FAILURE() << text;
        } catch (const NeuTtsPrompt::SampleError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("s.json"), std::string::npos);
        }
    }
    // Damaged files fail with an error, never a crash.
    const auto original = readText(repoFixture() / "samples/emily.json");
    // For each byte position, one copy has that byte changed and another is cut just before it,
    // starting with an empty file. Some changes still leave valid JSON, so reading may succeed; an
    // exception not derived from std::exception fails the test.
    for (std::size_t at = 0; at < original.size(); ++at) {
        auto flipped = original;
        // XOR with a nonzero value is certain to change the byte: '{' (0x7B) becomes '!' (0x21).
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        writeText(dir / "f.json", flipped);
        writeText(dir / "t.json", original.substr(0, at));
        for (const char* name : {"f.json", "t.json"}) {
            try {
                NeuTtsPrompt::SpeakerReference::read(dir / name);
            } catch (const std::exception&) {
            }
        }
    }
}

}  // namespace
}  // namespace ombrisonic
