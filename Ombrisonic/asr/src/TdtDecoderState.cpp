/*
 * Holds the LSTM state that the decoder carries from one window to the next. Fresh state starts as
 * zeroed hidden and cell arrays; update() then puts in the arrays a model run returned, while
 * copy() makes a state whose arrays no longer share memory with the original.
 */
#include "ombrisonic/asr/TdtDecoderState.h"

#include <exception>
#include <string>

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

std::shared_ptr<MultiArray> zeroedStateArray(std::int64_t decoderLayers) {
    auto array = ANEMemoryUtils::createAlignedArray({decoderLayers, 1, TdtDecoderState::predictionHiddenSize},
                                                    DataType::float32, true);
    MLMultiArray::fill(*array, 0);
    return array;
}

std::shared_ptr<MultiArray> copiedArray(const MultiArray& source) {
    auto array = std::make_shared<MultiArray>(source.shape(), source.dataType());
    MLMultiArray::copyContents(*array, source);
    return array;
}

}  // namespace

TdtDecoderState::TdtDecoderState(std::int64_t decoderLayers)
    : hiddenState(zeroedStateArray(decoderLayers)), cellState(zeroedStateArray(decoderLayers)) {}

TdtDecoderState TdtDecoderState::make(std::int64_t decoderLayers) {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& error) {
        throw ASRError::processingFailed(std::string("Failed to allocate decoder state: ") + error.what());
    }
}

// A plain copy of the object would share the LSTM arrays, so a decode on one would change the
// other. The predictor output is not carried over; it is null in the copy.
TdtDecoderState TdtDecoderState::copy() const {
    TdtDecoderState result = *this;
    result.hiddenState = copiedArray(*hiddenState);
    result.cellState = copiedArray(*cellState);
    result.predictorOutput = nullptr;
    return result;
}

void TdtDecoderState::update(const platform::ml::FeatureProvider& output) {
    // An output that is missing leaves the earlier array in place.
    if (auto hidden = output.multiArrayValue("h_out")) hiddenState = std::move(hidden);
    if (auto cell = output.multiArrayValue("c_out")) cellState = std::move(cell);
}

}  // namespace ombrisonic
