/*
 * Moves the prefill's attention cache into the decode state, then turns generated speech tokens
 * into audio in two model calls. runFlow lays the voice prompt and the new tokens end to end and
 * gets a mel spectrogram back; runVocoder cuts the prompt's frames off that mel and renders the
 * rest to samples. Both pad their inputs to fixed bucket sizes, relying on floatInput and intInput
 * being zero-filled. They also draw from the caller's generator, so the order and number of draws
 * decide what a given seed produces.
 */
#include "ChatterboxSynthesisSteps.h"

#include "ChatterboxArrays.h"
#include "ChatterboxModelShapes.h"
#include "ChatterboxNanoSampling.h"

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/ml/Float16.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ombrisonic::chatterbox_steps {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

// Channel count of the mel arrays built here. ChatterboxTables::validateVoice demands the same 80
// columns of a voice's promptFeat, so the two must change together.
constexpr std::int64_t kStepsMelBins = 80;
constexpr float kStepsPi = 3.1415925F;

// count values of source from flat index first, as half floats into the state array.
void chatterboxStepsCopyBlock(const MultiArray& source, std::int64_t first, std::int64_t count, MultiArray& target) {
    // The branches below write through a raw pointer, so type, contiguity and exact size are
    // settled first. The size must match exactly: a larger target would keep stale values after
    // the block.
    if (target.dataType() != DataType::float16 || !target.isContiguous() || target.count() != count) {
        throw ChatterboxError::processingFailed("cannot write " + std::to_string(count) + " cache values into " +
                                                target.describe());
    }
    // first + count is the end of the block, so a cache that is one value short of the requested
    // layer is refused before any read.
    if (source.count() < first + count) {
        throw ChatterboxError::processingFailed("cache holds " + std::to_string(source.count()) +
                                                " values, expected at least " + std::to_string(first + count));
    }
    auto* destination = target.data<std::uint16_t>();
    if (source.isContiguous() && source.dataType() == DataType::float16) {
        // Same type on both sides, so the bits are copied unchanged; the factor 2 is the byte size
        // of a half float.
        std::memcpy(destination, source.data<std::uint16_t>() + first, static_cast<std::size_t>(count) * 2);
    } else if (source.isContiguous() && source.dataType() == DataType::float32) {
        platform::ml::convertFloatToFloat16(source.data<float>() + first, destination, static_cast<std::size_t>(count));
    } else if (source.dataType() == DataType::float16 || source.dataType() == DataType::float32) {
        // Strided sources land here, because a raw pointer plus first would not follow their
        // layout. value() goes through the array for each element, which is slower than the two
        // bulk paths above.
        for (std::int64_t i = 0; i < count; ++i) {
            destination[i] = platform::ml::floatToFloat16(static_cast<float>(source.value(first + i)));
        }
    } else {
        throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " +
                                                std::to_string(platform::ml::rawValue(source.dataType())));
    }
}

}  // namespace

void copyCacheIntoState(const MultiArray& keys, const MultiArray& values, std::int64_t layers,
                        std::int64_t blockCount, platform::ml::ModelState& state) {
    // With blockCount 100, layer 2 reads values 200 to 299 of keys and of values, and writes them
    // to kv_k_2 and kv_v_2. The block size must equal the state array's count or the copy throws,
    // leaving earlier layers already written.
    for (std::int64_t layer = 0; layer < layers; ++layer) {
        const auto suffix = std::to_string(layer);
        chatterboxStepsCopyBlock(keys, layer * blockCount, blockCount, *state.multiArrayForState("kv_k_" + suffix));
        chatterboxStepsCopyBlock(values, layer * blockCount, blockCount, *state.multiArrayForState("kv_v_" + suffix));
    }
}

std::shared_ptr<MultiArray> floatInput(std::vector<std::int64_t> shape) {
    return std::make_shared<MultiArray>(std::move(shape), DataType::float32);
}

std::shared_ptr<MultiArray> intInput(std::vector<std::int64_t> shape) {
    return std::make_shared<MultiArray>(std::move(shape), DataType::int32);
}

// Lengths go to the models as one-element arrays of shape {1}, and the value is narrowed to 32
// bits.
std::shared_ptr<MultiArray> scalarInput(std::int64_t value) {
    auto array = intInput({1});
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(value);
    return array;
}

// The caller picks the buckets. Noise is written for 2 * total frames per channel, so frameBucket
// must be at least twice the combined token count.
std::shared_ptr<MultiArray> runFlow(const platform::ml::Model& flow, const ChatterboxTables::Vurer& voice,
                                    const std::vector<std::int64_t>& tokens, std::int64_t tokenBucket,
                                    std::int64_t frameBucket, SplitMix64& generator) {
    const auto promptCount = static_cast<std::int64_t>(voice.promptTokens.size());
    const std::int64_t total = promptCount + static_cast<std::int64_t>(tokens.size());
    // All three sizes are checked before the copies below, which write into fixed-size arrays
    // without bounds of their own. The sum of prompt and new tokens has to fit, not just the new
    // ones.
    if (total > tokenBucket || voice.promptFeat.values.size() > static_cast<std::size_t>(frameBucket * kStepsMelBins) ||
        voice.embedding.size() != 192) {
        throw ChatterboxError::processingFailed("flow input exceeds its bucket");
    }
    auto tokenArray = intInput({1, tokenBucket});
    auto* tokenData = tokenArray->data<std::int32_t>();
    // Prompt tokens come first and the new ones follow at promptCount. With 3 prompt tokens and 5
    // new ones, indexes 0 to 7 are filled, token_len is 8, prompt_len is 3 and the rest stays
    // zero.
    std::copy(voice.promptTokens.begin(), voice.promptTokens.end(), tokenData);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        tokenData[promptCount + static_cast<std::int64_t>(i)] = static_cast<std::int32_t>(tokens[i]);
    }

    // This array is frames by bins, matching the row order of the voice table, whereas z below is
    // bins by frames. Frames beyond the prompt's stay zero.
    auto promptFeat = floatInput({1, frameBucket, kStepsMelBins});
    std::copy(voice.promptFeat.values.begin(), voice.promptFeat.values.end(), promptFeat->data<float>());
    auto embedding = floatInput({1, 192});
    std::copy(voice.embedding.begin(), voice.embedding.end(), embedding->data<float>());

    auto z = floatInput({1, kStepsMelBins, frameBucket});
    auto* zData = z->data<float>();
    // Channels are the outer loop, so a seed fills all of one channel's used frames before the
    // next. Frames from 2 * total on stay zero and consume no draws: 8 tokens take 16 draws per
    // channel, whatever the bucket size.
    for (std::int64_t c = 0; c < kStepsMelBins; ++c) {
        for (std::int64_t f = 0; f < 2 * total; ++f) {
            zData[c * frameBucket + f] = static_cast<float>(generator.gaussian());
        }
    }

    const platform::ml::DictionaryFeatureProvider input({{"tokens", tokenArray},
                                                         {"token_len", scalarInput(total)},
                                                         {"prompt_len", scalarInput(promptCount)},
                                                         {"prompt_feat", promptFeat},
                                                         {"embedding", embedding},
                                                         {"z", z}});
    const auto outputs = flow.prediction(input);
    return chatterbox_shapes::requireOutput(outputs, "mel", kStepsMelBins * frameBucket, "flow output missing");
}

// flowMel must come from a runFlow call with the same frameBucket, because that value is the
// stride between channels here. promptTokens must be the prompt length used there, or the cut
// falls in the wrong place.
std::vector<float> runVocoder(const platform::ml::Model& vocoder, const MultiArray& flowMel, std::int64_t frames,
                              std::int64_t promptTokens, std::int64_t frameBucket, std::int64_t harmonics,
                              SplitMix64& generator) {
    const auto flowValues = readFloats(flowMel);
    const std::int64_t first = 2 * promptTokens;
    // Guards the copy below at both ends: the last frame read must lie inside a channel, and the
    // mel must hold all channels.
    if (first + frames > frameBucket || static_cast<std::int64_t>(flowValues.size()) < kStepsMelBins * frameBucket) {
        throw ChatterboxError::processingFailed("mel frames exceed the vocoder bucket");
    }
    auto mel = floatInput({1, kStepsMelBins, frameBucket});
    auto* melData = mel->data<float>();
    // Shifts each channel left by the prompt's frames. With 3 prompt tokens and 10 frames, source
    // frames 6 to 15 become frames 0 to 9, and the remainder of the bucket stays zero.
    for (std::int64_t c = 0; c < kStepsMelBins; ++c) {
        std::copy_n(flowValues.begin() + c * frameBucket + first, frames, melData + c * frameBucket);
    }

    auto phase = floatInput({1, harmonics, 1});
    auto* phaseData = phase->data<float>();
    // Entry 0 keeps phase zero and at most entries 1 to 8 get a random one; higher harmonics stay
    // zero. With 5 harmonics just entries 1 to 4 are drawn.
    for (std::int64_t i = 1; i < std::min<std::int64_t>(harmonics, 9); ++i) {
        const auto u = static_cast<float>(generator.uniform());
        // Maps a uniform draw onto a range centred on zero: 0 gives -kStepsPi, 0.5 gives 0 and
        // 0.75 gives half of kStepsPi.
        phaseData[i] = (u + u) * kStepsPi - kStepsPi;
    }
    const std::int64_t samplesPerFrame = ChatterboxConstants::samplesPerMelFrame;
    // Noise covers the whole bucket, not just the used frames, so the number of draws here does
    // not depend on frames.
    auto noise = floatInput({1, harmonics, frameBucket * samplesPerFrame});
    auto* noiseData = noise->data<float>();
    for (std::int64_t i = 0; i < noise->count(); ++i) noiseData[i] = static_cast<float>(generator.gaussian());

    const platform::ml::DictionaryFeatureProvider input({{"mel", mel}, {"phase_vec", phase}, {"noise", noise}});
    const auto outputs = vocoder.prediction(input);
    auto samples = readFloats(*chatterbox_shapes::requireOutput(outputs, "audio", 0, "vocoder output missing"));
    // The model renders the full bucket, so samples past the requested frames come from zero
    // padding and are cut. An output shorter than that is kept at its own length.
    const auto keep = static_cast<std::size_t>(frames * samplesPerFrame);
    if (samples.size() > keep) samples.resize(keep);
    chatterboxFadeIn(samples);
    return samples;
}

}  // namespace ombrisonic::chatterbox_steps
