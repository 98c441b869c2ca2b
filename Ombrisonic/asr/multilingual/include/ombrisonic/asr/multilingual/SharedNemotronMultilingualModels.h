#pragma once
// One loaded multilingual Nemotron model set. Several engines may share it:
// the models are read-only, every engine keeps its own caches and buffers.

#include "ombrisonic/asr/multilingual/NemotronMultilingualFrameDecoder.h"
#include "ombrisonic/asr/nemotron/NemotronEncoder.h"
#include "ombrisonic/asr/nemotron/NemotronMultilingualTokenizer.h"
#include "ombrisonic/asr/nemotron/NemotronStreamingConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"
#include "platform/ml/PredictionOptions.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ombrisonic {

struct SharedNemotronMultilingualModels {
    NemotronMultilingualEncoder encoder;
    std::shared_ptr<platform::ml::Model> decoder;
    std::shared_ptr<platform::ml::Model> joint;
    std::shared_ptr<platform::ml::Model> decoderJoint;
    std::shared_ptr<platform::ml::Model> decoderJointArgmax;
    std::shared_ptr<platform::ml::Model> decoderJointNoEncProj;
    std::shared_ptr<platform::ml::Model> jointNoEncProjBatched;
    bool encoderIsStateful = false;
    NemotronMultilingualStreamingConfig config;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    platform::ml::ModelConfiguration mlConfiguration;

    // An encoder and either a fused step model or both split ones.
    bool isComplete() const;

    // One engine's step set: these models with output backings and step
    // buffers of its own (never share them between engines).
    NemotronMultilingualStepModels makeStepModels() const;

    // From a variant folder: "encoder_v2.onnx" when present, else "encoder.onnx",
    // or the three split models of splitEncoderFolder when given; the step models
    // that are present; metadata.json and tokenizer.json. Model and file errors
    // pass through; ids that do not fit 32 bits throw ASRError(processingFailed).
    static SharedNemotronMultilingualModels load(const std::filesystem::path& variantFolder,
                                                 const std::optional<std::filesystem::path>& splitEncoderFolder,
                                                 const platform::ml::ModelConfiguration& configuration);
};

// "latin" for codes starting with en, es, fr, it, pt or de (any case), else "multilingual".
std::string nemotronMultilingualLanguageDirectory(const std::string& languageCode);

// True when a variant download leaves this remote path out: packages always;
// the plain encoder unless it is wanted and no v2 encoder exists for chunkMs.
bool nemotronMultilingualDownloadSkipsFile(const std::string& remotePath, int chunkMs, bool includeEncoder);

// True when tokenizer.json maps "<blank>" to an id other than metadata's blank_idx.
// False when either file is unreadable or not of the expected form.
bool nemotronMultilingualTokenizerHasCorruptBlank(const std::filesystem::path& tokenizerPath,
                                                  const std::filesystem::path& metadataPath);

// Preallocated output backings for every fully-shaped output except the carried
// states (h_out, c_out, cache_*_out, mel_cache_out); none when nothing was made.
std::optional<platform::ml::PredictionOptions> nemotronMultilingualOutputBackings(const platform::ml::Model& model);

// Window width of the batched joint: dimension 1 of its "encoder_proj" input
// when positive, else the fallback.
std::int64_t nemotronMultilingualBatchWidth(const platform::ml::Model& batchedJoint, std::int64_t fallback);

}  // namespace ombrisonic
