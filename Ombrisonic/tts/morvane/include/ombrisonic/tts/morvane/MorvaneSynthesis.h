#pragma once
// One chunk of Morvane token ids -> 24 kHz samples: the text model's
// durations, rounded per speed, expand its features frame by frame; the
// acoustic model turns them, the voice and seeded noise into 600 samples a
// frame. Stateless; thread-safe.

#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class DictionaryFeatureProvider;
class Model;
class MultiArray;
}  // namespace platform::ml

namespace ombrisonic {

// 3 to 512 ids, boundary ids included. Throws MorvaneError:
// inputProcessingFailed (token count, speed, a duration without a frame
// count), predictionFailed (a model run, a missing or misshapen output),
// durationOverflow (more than 4000 frames).
std::vector<float> synthesizeMorvaneChunk(std::span<const std::int32_t> ids, std::optional<MorvaneVoice> voice,
                                          std::uint64_t seed, const platform::ml::Model& textModel,
                                          const platform::ml::Model& acousticModel, float speed);

// Dense arrays holding the values in order; the shape's product equals the count.
std::shared_ptr<platform::ml::MultiArray> makeMorvaneInt32Array(std::span<const std::int32_t> values,
                                                                const std::vector<std::int64_t>& shape);
std::shared_ptr<platform::ml::MultiArray> makeMorvaneFloat32Array(std::span<const float> values,
                                                                  const std::vector<std::int64_t>& shape);

// One prediction; its failures become predictionFailed.
platform::ml::DictionaryFeatureProvider runMorvaneModel(
    const platform::ml::Model& model, const std::map<std::string, std::shared_ptr<platform::ml::MultiArray>>& inputs);

// rows x cols floats, row-major, read through the output's strides. The
// output must be float32 with last dimension cols and rows x cols elements.
std::vector<float> readMorvaneOutput(const platform::ml::DictionaryFeatureProvider& provider, const std::string& name,
                                     std::int64_t rows, std::int64_t cols);

// Per duration: round(d / speed) (ties to even), at least 1. A quotient that
// is not finite or beyond int64 is inputProcessingFailed naming the token.
std::vector<std::int64_t> morvaneFrameCounts(std::span<const float> durations, float speed);

// Each row's column k repeated frames[k] times; rows one after another.
std::vector<float> expandMorvaneFrames(std::span<const float> values, std::int64_t rows,
                                       std::span<const std::int64_t> frames);
// The same into rows x sum(frames) floats at out.
void expandMorvaneFramesInto(std::span<const float> values, std::int64_t rows, std::span<const std::int64_t> frames,
                             float* out);

// "0.0", "-1.0", "nan": the shortest text reading back as the float.
std::string morvaneFloatText(float value);

}  // namespace ombrisonic
