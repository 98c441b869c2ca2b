/*
 * Checks what a decoder state holds, when two states share memory, and how failed allocation is
 * reported. The decode tests run scripted frames through the fixture networks, where each
 * prediction run adds 1 to the hidden array, so its value counts the runs. Plain copies share the
 * arrays that decoding writes in place; copy() allocates its own. The last test covers the change
 * of blank id in the configuration.
 */
#include "ombrisonic/asr/TdtDecoderState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TdtDecoderTestFixture.h"
#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/ModelError.h"

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using tdttest::blank;
using tdttest::tok;

// Returns true for an array without elements, so the shape has to be checked separately. Exact
// comparison works because the expected values are small whole numbers.
bool allEqual(const MultiArray& array, double value) {
    for (std::int64_t i = 0; i < array.count(); ++i) {
        if (array.value(i) != value) return false;
    }
    return true;
}

TEST(TdtDecoderStateInit, MakesZeroedAlignedStateArrays) {
    for (const std::int64_t layers : {1, 2}) {
        for (const auto& state : {TdtDecoderState(layers), TdtDecoderState::make(layers)}) {
            for (const auto& array : {state.hiddenState, state.cellState}) {
                ASSERT_NE(array, nullptr);
                EXPECT_EQ(array->shape(), (std::vector<std::int64_t>{layers, 1, 640}));
                EXPECT_EQ(array->dataType(), DataType::float32);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
                EXPECT_TRUE(allEqual(*array, 0));
            }
            // Two separate arrays are needed, or writing the hidden state would overwrite the cell
            // state.
            EXPECT_NE(state.hiddenState, state.cellState);
            EXPECT_EQ(state.lastToken, std::nullopt);
            EXPECT_EQ(state.predictorOutput, nullptr);
            EXPECT_EQ(state.timeJump, std::nullopt);
        }
    }
}

TEST(TdtDecoderStateInit, AllocationFailures) {
    // The constructor lets the ModelError through, while make() turns the same failure into an
    // ASRError.
    EXPECT_THROW(TdtDecoderState(-1), platform::ml::ModelError);
    try {
        TdtDecoderState::make(-1);
        FAIL() << "a failed allocation must reach the caller";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        // rfind from position 0 returns 0 only when the text starts with this prefix; the detail
        // after it is left open.
        EXPECT_EQ(std::string(error.what()).rfind("ASR processing failed: Failed to allocate decoder state: ", 0), 0u)
            << error.what();
    }
}

TEST(TdtDecoderStateInit, UpdateTakesOnlyTheOutputsPresent) {
    TdtDecoderState state(1);
    const auto cell = state.cellState;
    auto hidden = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1, 640}, DataType::float32);
    state.update(platform::ml::DictionaryFeatureProvider({{"h_out", hidden}}));
    // Compares pointers: the state takes over the given array instead of copying its values. The
    // missing cell output leaves the old cell array in place.
    EXPECT_EQ(state.hiddenState, hidden);
    EXPECT_EQ(state.cellState, cell);
}

class TdtDecoderStateDecode : public tdttest::TdtDecodeTest {};

TEST_F(TdtDecoderStateDecode, ValueCopiesShareTheLstmArrays) {
    TdtDecoderState state(2);
    const TdtDecoderState alias = state;
    decode({tok(5, 1), tok(6, 1), blank()}, state);
    EXPECT_EQ(alias.hiddenState, state.hiddenState);
    EXPECT_TRUE(allEqual(*alias.hiddenState, 3));  // primed + two emissions, seen through the alias
    // The scalar fields are values.
    EXPECT_EQ(alias.lastToken, std::nullopt);
    EXPECT_EQ(state.lastToken, 6);
}

TEST_F(TdtDecoderStateDecode, CopyIsIndependentOfItsSource) {
    TdtDecoderState state(2);
    // Token 5 moves to frame 1, and token 6 then moves 3 more to frame 4, which is 2 past the two
    // frames. Token 6 has not gone through the prediction network yet, so lastToken stays 5 and
    // the hidden value is 2: priming plus one token.
    decode({tok(5, 1), tok(6, 3)}, state);  // 6 is pending: jump 2
    ASSERT_EQ(state.timeJump, 2);
    // Set by hand so that the null check below shows that copy() leaves the cached output behind.
    state.predictorOutput =
        std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 640, 1}, DataType::float32);

    const TdtDecoderState copy = state.copy();
    EXPECT_EQ(copy.lastToken, 5);
    EXPECT_EQ(copy.timeJump, 2);
    EXPECT_EQ(copy.predictorOutput, nullptr);
    EXPECT_NE(copy.hiddenState, state.hiddenState);
    EXPECT_NE(copy.cellState, state.cellState);
    EXPECT_EQ(copy.hiddenState->shape(), state.hiddenState->shape());
    EXPECT_TRUE(allEqual(*copy.hiddenState, 2));

    // Token 7 raises the source's hidden value from 2 to 3. Had the copy shared its arrays, it
    // would show 3 as well.
    decode({tok(7, 1), blank(), blank()}, state, {.initialTimeIndex = 0});
    EXPECT_TRUE(allEqual(*state.hiddenState, 3));
    EXPECT_TRUE(allEqual(*copy.hiddenState, 2));
    EXPECT_TRUE(allEqual(*copy.cellState, 0));
    EXPECT_EQ(copy.lastToken, 5);
}

TEST(ASRConfigBlankId, WithBlankId1024) {
    const ASRConfig& defaults = ASRConfig::defaultConfig();
    const ASRConfig changed = defaults.withBlankId1024();
    EXPECT_EQ(changed.tdtConfig.blankId, 1024);
    TdtConfig expected = defaults.tdtConfig;
    expected.blankId = 1024;
    // Comparing whole configurations shows that nothing but the blank id changed. It also relies
    // on the default encoder size being the 1024 that configWith fills in.
    EXPECT_EQ(changed, tdttest::configWith(expected));
    EXPECT_EQ(changed.withBlankId1024(), changed);
}

}  // namespace
}  // namespace ombrisonic
