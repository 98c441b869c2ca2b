#pragma once
// Loading a Cohere checkpoint from local directories: the newest usable encoder
// and decoder files, a decoder layout check against the generation asked for,
// the vocabulary and, when asked for and present, the word-timestamp head.
// Nothing is downloaded.

#include "ombrisonic/asr/cohere/CohereAlignmentTokenizer.h"
#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "ombrisonic/asr/cohere/CohereVocabulary.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/DataType.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace ombrisonic {

struct CohereAlignmentModels {
    std::shared_ptr<platform::ml::Model> head;
    std::shared_ptr<const CohereAlignmentTokenizer> tokenizer;
    int64_t vocabSize = 0;  // classes of the head's word_timestamp_logits
    platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;
};

struct CohereLoadedModels {
    std::shared_ptr<platform::ml::Model> encoder;
    std::shared_ptr<platform::ml::Model> decoder;
    CohereVocabulary::Vocabulary vocabulary;
    CohereDecoderVariant decoderVariant = CohereDecoderVariant::v4;
    int64_t cacheLength = 0;
    platform::ml::DataType cacheDataType = platform::ml::DataType::float16;
    platform::ml::ComputeUnits encoderComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;
    platform::ml::ComputeUnits decoderComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;
    CohereAsrConfig::Model model = CohereAsrConfig::Model::transcribe2;
    int64_t numDecoderLayers = 0;
    int64_t numKVHeads = 0;
    int64_t headDim = 0;
    std::optional<CohereAlignmentModels> alignment;
};

struct CohereLoadOptions {
    std::optional<CohereDecoderVariant> decoderVariant;
    std::optional<platform::ml::ComputeUnits> computeUnits;
    std::optional<platform::ml::ComputeUnits> encoderComputeUnits;
    std::optional<platform::ml::ComputeUnits> decoderComputeUnits;
    bool wordTimestamps = true;
    platform::ml::ComputeUnits alignmentComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;
};

namespace CohereModelLoading {

inline constexpr platform::ml::ComputeUnits defaultEncoderComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;
inline constexpr platform::ml::ComputeUnits defaultDecoderComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;

std::string_view compiledFileName(CohereDecoderVariant variant);
bool usesStaticSelfMask(CohereDecoderVariant variant);
// "cpu-only", "cpu-gpu", "all", "cpu-ane".
std::string_view describe(platform::ml::ComputeUnits units);

// Throws CohereAsrError modelNotFound for a missing decoder, a layout that is
// not the generation's, or missing word-timestamp outputs; the decoder contract,
// vocabulary, tokenizer and model-load errors pass through.
CohereLoadedModels loadModels(const std::filesystem::path& encoderDir, const std::filesystem::path& decoderDir,
                              const std::filesystem::path& vocabDir, CohereAsrConfig::Model model,
                              const CohereLoadOptions& options = {});

}  // namespace CohereModelLoading
}  // namespace ombrisonic
