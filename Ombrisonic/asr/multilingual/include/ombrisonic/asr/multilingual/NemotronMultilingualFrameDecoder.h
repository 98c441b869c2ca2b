#pragma once
// Greedy transducer decode of one encoded chunk, frame by frame, over whichever
// step models the set has. The path is chosen afresh before every step:
// fused-without-projection (B3) when the chunk has a projection, fused argmax
// (B2) unless a vocabulary bias wants logits, fused (B1), split decoder + joint,
// and B2 as the last resort.

#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/PredictionOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic {

struct NemotronMultilingualStepModels {
    std::shared_ptr<platform::ml::Model> decoderJointNoEncProj;
    std::shared_ptr<platform::ml::Model> decoderJointArgmax;
    std::shared_ptr<platform::ml::Model> decoderJoint;
    std::shared_ptr<platform::ml::Model> decoder;
    std::shared_ptr<platform::ml::Model> joint;
    std::optional<platform::ml::PredictionOptions> decoderJointNoEncProjOptions;
    std::optional<platform::ml::PredictionOptions> decoderJointArgmaxOptions;
    std::optional<platform::ml::PredictionOptions> decoderJointOptions;
    std::optional<platform::ml::PredictionOptions> decoderOptions;
    std::optional<platform::ml::PredictionOptions> jointOptions;
    // Reused per step when present: [1, D, 1] and [1, 1, 640] float32, [1, 1] and [1] int32.
    std::shared_ptr<platform::ml::MultiArray> encoderStepBuf;
    std::shared_ptr<platform::ml::MultiArray> encoderProjStepBuf;
    std::shared_ptr<platform::ml::MultiArray> tokenInputBuf;
    std::shared_ptr<platform::ml::MultiArray> tokenLenBuf;
};

enum class NemotronMultilingualStepPath { b3, b2, b1, split };

// Throws ASRError(processingFailed) "No decode path: ..." when no path is loaded.
NemotronMultilingualStepPath nemotronMultilingualStepPath(const NemotronMultilingualStepModels& models,
                                                         bool hasProjection, bool hasBias);

// The prediction network's carried state: written back only when the whole chunk decoded.
struct NemotronMultilingualDecoderState {
    std::shared_ptr<platform::ml::MultiArray> h;
    std::shared_ptr<platform::ml::MultiArray> c;
    std::int32_t lastToken = 0;
};

inline constexpr int nemotronMultilingualMaxSymbolsPerFrame = 10;

struct NemotronMultilingualFrameDecode {
    const NemotronMultilingualStepModels& models;
    std::int64_t blankIdx = 0;
    NemotronVocabularyBias* bias = nullptr;
    // Called for every non-blank token with its frame in the chunk, as it is emitted.
    std::function<void(std::int64_t tokenId, std::int64_t frame)> onToken;
    // Called when the bias changed a step's choice: ids and their raw logits.
    std::function<void(std::int64_t from, std::int64_t to, float fromLogit, float toLogit)> onBiasFlip = {};
};

// A bias can steer a step only through logits: a fused logits model or the split pair.
bool nemotronMultilingualCanApplyBias(const NemotronMultilingualStepModels& models, const NemotronVocabularyBias* bias);

// One step of any path. Failures name the path (the drain's texts when `drain`).
struct NemotronMultilingualStepResult {
    std::int64_t token = 0;
    std::shared_ptr<platform::ml::MultiArray> h;
    std::shared_ptr<platform::ml::MultiArray> c;
};
NemotronMultilingualStepResult nemotronMultilingualRunStep(const NemotronMultilingualFrameDecode& decode,
                                                           NemotronMultilingualStepPath path,
                                                           const NemotronMultilingualDecoderState& state,
                                                           const std::shared_ptr<platform::ml::MultiArray>& encoderFrame,
                                                           const std::shared_ptr<platform::ml::MultiArray>& projectionFrame,
                                                           bool drain);

// Frame t of the encoder output / projection, in the reused buffer when it holds
// the whole frame, else in a new array; a float16 projection is widened.
std::shared_ptr<platform::ml::MultiArray> nemotronMultilingualEncoderStep(const NemotronMultilingualStepModels& models,
                                                                          const platform::ml::MultiArray& encoded,
                                                                          std::int64_t t);
std::shared_ptr<platform::ml::MultiArray> nemotronMultilingualProjectionStep(const NemotronMultilingualStepModels& models,
                                                                             const platform::ml::MultiArray& projection,
                                                                             std::int64_t t);
// A projection the step models can take: [1, >= frames, 640], float32 or float16.
// Throws ASRError(processingFailed) naming the model otherwise.
void nemotronMultilingualCheckProjection(const platform::ml::MultiArray& projection, std::int64_t frames,
                                         const char* modelName);

// Decodes the T frames of encoded [1, D, T] (float32), with the projection
// [1, T, 640] (float32 or float16) when the encoder made one. Returns the
// chunk's tokens; state changes only on success. Step errors are
// ASRError(processingFailed) naming the path; model errors pass through.
std::vector<std::int64_t> nemotronMultilingualDecodeFrames(const NemotronMultilingualFrameDecode& decode,
                                                           const platform::ml::MultiArray& encoded,
                                                           const std::shared_ptr<platform::ml::MultiArray>& projection,
                                                           NemotronMultilingualDecoderState& state);

}  // namespace ombrisonic
