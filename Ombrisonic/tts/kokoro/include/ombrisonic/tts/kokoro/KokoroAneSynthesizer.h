#pragma once
// One pass of the seven-stage chain: padded input ids, a voice style row and
// a speed become 24 kHz mono float samples. Stateless; passes may run on
// several threads at once (the stage models are shared read-only).

#include "ombrisonic/tts/kokoro/KokoroAnePauses.h"
#include "ombrisonic/tts/kokoro/KokoroAneStage.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

// Where a pass takes its stage models from (the model store).
class KokoroAneStageModels {
public:
    virtual ~KokoroAneStageModels() = default;
    // The loaded model of a stage (not the vocoder), or null.
    virtual std::shared_ptr<platform::ml::Model> stageModel(KokoroAneStage stage) = 0;
    // The vocoder for a pass of `frames` acoustic frames, after the precision
    // rule. Throws KokoroAneError modelNotLoaded when none is loaded.
    virtual std::shared_ptr<platform::ml::Model> vocoderModel(std::int64_t frames) = 0;
};

namespace KokoroAneSynthesizer {

// styleS and styleTimbre hold 128 values each. Throws KokoroAneError
// (invalidVoicePack, modelNotLoaded, predictionFailed, unexpectedOutputShape,
// nonFiniteModelOutput, acousticFramesExceedCap above 2,000 frames) or
// platform::CancellationError when `stop` fires.
KokoroAneSynthesisResult synthesize(const std::vector<std::int32_t>& inputIds, const std::vector<float>& styleS,
                                    const std::vector<float>& styleTimbre, float speed, KokoroAneStageModels& models,
                                    const std::vector<KokoroAnePauses::Span>& pauses = {},
                                    std::stop_token stop = {});

// Predicted frame counts: rounded half away from zero, clamped to 1 ... 2,000.
// Throws nonFiniteModelOutput for a NaN or infinite value.
std::vector<std::int32_t> durations(const std::vector<float>& predicted);

// en [1, C, F] and asr [1, C', F] from d [1, T, C] and t_en [1, C', T]: each
// frame takes the columns of the input id whose duration run holds it (a
// gather of fp16 bit patterns; the inputs may be strided views). Throws
// KokoroAneV3Error invalidInput for a type, shape or duration mismatch.
struct Aligned {
    std::shared_ptr<platform::ml::MultiArray> en;
    std::shared_ptr<platform::ml::MultiArray> asr;
};
Aligned expandFp16ByDurations(const platform::ml::MultiArray& d, const platform::ml::MultiArray& tEn,
                              const std::vector<std::int32_t>& durations);

}  // namespace KokoroAneSynthesizer
}  // namespace ombrisonic
