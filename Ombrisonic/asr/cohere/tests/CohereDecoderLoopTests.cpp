#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereDecoderLoop.h"

#include "TestSupport.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using platform::ml::DataType;

// After the prompt the fixture decoder emits row r = step - prompt + 1 of the
// hidden states' first column while the carried cache slots agree with the open
// self-mask slots, and end-of-text once r reaches the open cross-mask frames.
// Rows hold 6 + r here: a six-token prompt with 5 valid frames gives 6..10.
const std::vector<int64_t> kPrompt{13764, 7, 4, 5, 222, 21};

struct DecoderFixture {
    std::string file;
    int64_t layers, heads;
    bool staticMask;
    size_t promptPad = 0;  // the 8 x 8 decoders read their rows after a ten-token prompt
};

CohereGeneration run(const DecoderFixture& fixture, int64_t valid, int64_t maxNew, int64_t ngram = 0,
                     float penalty = 1.0f, std::vector<int64_t> prompt = kPrompt,
                     const std::stop_token& stop = {}) {
    const auto decoder = platform::ml::Model::load(tvtest::fixturePath("cohere/" + fixture.file));
    auto hidden = std::make_shared<platform::ml::MultiArray>(std::vector<int64_t>{1, 438, 16}, DataType::float32);
    for (int64_t r = 0; r < 438; ++r) hidden->setValue({0, r, 0}, static_cast<double>(6 + r));
    if (prompt.size() > 1) prompt.insert(prompt.begin() + 1, fixture.promptPad, 4);
    const CohereDecoderShape shape{fixture.layers, fixture.heads, 2, 108, DataType::float16, fixture.staticMask};
    return CohereDecoderLoop::generateTokens(hidden, valid, prompt, maxNew, ngram, *decoder, penalty, shape, stop);
}

const std::vector<DecoderFixture> kDecoders{
    {"2.0/cohere_decoder_cache_external_v4.onnx", 8, 4, true},       // float32 logits
    {"2.0-nano/cohere_decoder_cache_external_v4.onnx", 4, 4, true},  // float16 logits
    {"v1/cohere_decoder_cache_external.onnx", 8, 8, false, 4},       // per-step caches, growing mask
};

TEST(CohereDecoderLoop, KnownAnswerPerLayout) {
    for (const auto& decoder : kDecoders) {
        const auto result = run(decoder, 5, 100);
        EXPECT_EQ(result.tokens, (std::vector<int64_t>{6, 7, 8, 9, 10})) << decoder.file;
        EXPECT_FALSE(result.capped) << decoder.file;
    }
}

TEST(CohereDecoderLoop, BudgetAndEndOfText) {
    struct Case {
        std::vector<int64_t> prompt;
        int64_t valid, maxNew;
        std::vector<int64_t> tokens;
        bool capped;
    };
    const std::vector<Case> cases{
        {kPrompt, 10, 3, {6, 7, 8}, true},
        {{13764}, 10, 0, {}, true},    // no decoder call at all
        {kPrompt, 0, 100, {}, false},  // end-of-text first
        {kPrompt, 200, 200, {}, true},  // the 108 slots bind
    };
    for (const auto& c : cases) {
        const auto result = run(kDecoders[0], c.valid, c.maxNew, 0, 1.0f, c.prompt);
        if (c.valid == 200) {
            EXPECT_EQ(result.tokens.size(), 108u - kPrompt.size() + 1);
            // Counts past the 64-token vocabulary have no class: the all-zero scores give 0.
            EXPECT_EQ(result.tokens[57], 63);
            EXPECT_EQ(result.tokens.back(), 0);
        } else {
            EXPECT_EQ(result.tokens, c.tokens);
        }
        EXPECT_EQ(result.capped, c.capped);
    }
}

TEST(CohereDecoderLoop, ScoreProcessingBansPromptIds) {
    // Id 7 is in the prompt: a 1-gram ban leaves all scores equal, and the first (0) wins.
    for (const auto& decoder : kDecoders)
        EXPECT_EQ(run(decoder, 5, 100, 1).tokens, (std::vector<int64_t>{6, 0, 8, 9, 10})) << decoder.file;
}

TEST(CohereDecoderLoop, RefusesAndStops) {
    try {
        run(kDecoders[0], 10, 5, 0, 1.0f, {int64_t{1} << 40});
        ADD_FAILURE();
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.code(), CohereAsrError::Code::decodingFailed);
    }
    EXPECT_THROW(run(kDecoders[0], 10, 5, 0, 1.0f, {}), CohereAsrError);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(run(kDecoders[0], 10, 5, 0, 1.0f, kPrompt, stop.get_token()), platform::CancellationError);
}

}  // namespace
}  // namespace ombrisonic
