/*
 * Turns plain float spans and token IDs into model input data: new float32 arrays of 32 values,
 * and a flat buffer of embedding rows. A span that is too short is refused with an exception,
 * while a token ID outside the table is logged and clamped so that synthesis can go on.
 */
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ombrisonic::PocketTtsSynthesizer {

namespace {

std::shared_ptr<platform::ml::MultiArray> pocketLatentArray(std::vector<std::int64_t> shape,
                                                            std::span<const float> values) {
    // The copy below reads latentDim floats whatever the span holds, so a shorter one must stop
    // here. Extra values are ignored: of 40 floats the first 32 are used.
    if (values.size() < static_cast<std::size_t>(PocketTtsConstants::latentDim)) {
        throw PocketTTSError::processingFailed("PocketTTS latent input needs 32 values, got " +
                                               std::to_string(values.size()));
    }
    auto array = std::make_shared<platform::ml::MultiArray>(std::move(shape), platform::ml::DataType::float32);
    std::memcpy(array->data<float>(), values.data(), PocketTtsConstants::latentDim * sizeof(float));
    return array;
}

const AppLogger& pocketSynthesizerLogger() {
    static const AppLogger logger("PocketTtsSynthesizer");
    return logger;
}

}  // namespace

std::shared_ptr<platform::ml::MultiArray> makeSequenceInput(std::span<const float> values) {
    return pocketLatentArray({1, 1, 32}, values);
}

std::shared_ptr<platform::ml::MultiArray> makeNaNSequenceInput() {
    auto array = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1, 1, 32},
                                                            platform::ml::DataType::float32);
    // Writing the bit pattern puts the same quiet NaN in each slot.
    std::fill_n(array->data<float>(), 32, std::bit_cast<float>(0x7FC00000u));
    return array;
}

std::shared_ptr<platform::ml::MultiArray> makeBosEmbeddingArray(std::span<const float> values) {
    return pocketLatentArray({32}, values);
}

std::vector<float> embedTokens(const std::vector<int>& ids, const PocketTtsConstantsBundle& constants) {
    constexpr auto width = static_cast<std::size_t>(PocketTtsConstants::embeddingDim);
    // Integer division, so an incomplete last row is not counted and can't be addressed.
    const auto rows = static_cast<std::int64_t>(constants.textEmbedTable.size() / width);
    if (ids.empty()) return {};
    // The loader never gives an empty table; a hand-made bundle must not index one.
    if (rows == 0) throw PocketTTSError::processingFailed("PocketTTS text embedding table is empty");
    std::vector<float> out;
    out.reserve(ids.size() * width);
    for (const int id : ids) {
        std::int64_t row = id;
        if (id < 0 || id >= rows) {
            pocketSynthesizerLogger().warning("Token ID " + std::to_string(id) + " out of range [0, " +
                                              std::to_string(rows) + "), clamping");
            // With 4 rows, ID 9 reads row 3 and ID -2 reads row 0. The output thus keeps one row
            // per token, token i starting at i * width.
            row = std::clamp<std::int64_t>(id, 0, rows - 1);
        }
        const auto* begin = constants.textEmbedTable.data() + static_cast<std::size_t>(row) * width;
        out.insert(out.end(), begin, begin + width);
    }
    return out;
}

}  // namespace ombrisonic::PocketTtsSynthesizer
