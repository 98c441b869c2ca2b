#pragma once
// File names of the diarization and speaker-embedding repositories.
// Static sets are built once on first use; every function is pure and thread-safe.

#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::ModelNames {

namespace Diarizer {
inline constexpr const char* segmentation = "pyannote_segmentation";
inline constexpr const char* segmentationFile = "pyannote_segmentation.onnx";
inline constexpr const char* embedding = "wespeaker_v2";
inline constexpr const char* embeddingFile = "wespeaker_v2.onnx";
const ModelNameSet& requiredModels();
}  // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr const char* segmentation = "Segmentation";
inline constexpr const char* segmentationFile = "Segmentation.onnx";
inline constexpr const char* segmentationPath = "Segmentation.onnx";
inline constexpr const char* embedding = "Embedding";
inline constexpr const char* embeddingFile = "Embedding.onnx";
inline constexpr const char* embeddingPath = "Embedding.onnx";
inline constexpr const char* pldaRho = "PldaRho";
inline constexpr const char* pldaRhoFile = "PldaRho.onnx";
inline constexpr const char* pldaRhoPath = "PldaRho.onnx";
inline constexpr const char* fbank = "FBank";
inline constexpr const char* fbankFile = "FBank.onnx";
inline constexpr const char* fbankPath = "FBank.onnx";
inline constexpr const char* pldaParameters = "plda-parameters.json";
const ModelNameSet& requiredModels();
}  // namespace OfflineDiarizer

namespace CampPlus {
inline constexpr const char* preprocessor = "CamPlusPreprocessor_v2";
inline constexpr const char* preprocessorFile = "CamPlusPreprocessor_v2.onnx";
inline constexpr const char* model = "CamPlusPlus_v2";
inline constexpr const char* modelFile = "CamPlusPlus_v2.onnx";
const ModelNameSet& requiredModels();
}  // namespace CampPlus

// Nemotron diarization.
namespace Nemotron3 {
inline constexpr const char* silenceEmbeddingFile = "learnable_sil_emb.bin";
inline constexpr const char* preEncodeProjectionFile = "pre_encode_proj_t.bin";
inline constexpr const char* weightsVersion = "ga-2026-09-23";
// A marker file naming the weights version the folder holds.
inline constexpr const char* weightsVersionFile = ".ombrisonic-nemotron3-weights";
const ModelNameSet& requiredAssets();
}  // namespace Nemotron3

// Streaming Sortformer.
namespace Sortformer {
enum class ModelPrecision { fp16, palettized };
// "fp16", "palettized".
std::string_view rawValue(ModelPrecision precision);
// "v3/fp16", "v3/palettized".
const char* subdirectory(ModelPrecision precision);

enum class Variant { fastV2, fastV2_1, balancedV2, balancedV2_1, highContextV2, highContextV2_1, efficientV2_1 };
inline constexpr std::array<Variant, 7> allVariants{Variant::fastV2,        Variant::fastV2_1,
                                                    Variant::balancedV2,    Variant::balancedV2_1,
                                                    Variant::highContextV2, Variant::highContextV2_1,
                                                    Variant::efficientV2_1};
// The model's base name, e.g. "Sortformer_v2.1".
const char* name(Variant variant);
// subdirectory(precision) + "/" + name(variant) + ".onnx".
std::string fileName(Variant variant, ModelPrecision precision = ModelPrecision::fp16);
// fileName, fp16 when no precision is given.
std::string bundle(Variant variant, std::optional<ModelPrecision> precision = std::nullopt);

inline constexpr const char* modelsSubdirectory = "v3/fp16";
inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr const char* offlineModelName = "SortformerOffline_v2.1";
inline constexpr const char* defaultBundle = "v3/fp16/Sortformer_v2.1.onnx";
// subdirectory(precision) + "/SortformerOffline_v2.1.onnx".
std::string offlineBundle(ModelPrecision precision);
// The seven variant files under "v3/fp16/".
const ModelNameSet& requiredModels();
}  // namespace Sortformer

// LS-EEND diarization.
namespace LSEEND {
enum class Variant { ami, callhome, dihard2, dihard3 };
inline constexpr std::array<Variant, 4> allVariants{Variant::ami, Variant::callhome, Variant::dihard2,
                                                    Variant::dihard3};
// "ls_eend_ami", "ls_eend_ch", "ls_eend_dih2", "ls_eend_dih3" (also the variant's description).
const char* name(Variant variant);
Repo repo(Variant variant);

// Integer raw values 1...5.
enum class StepSize { step100ms = 1, step200ms, step300ms, step400ms, step500ms };
inline constexpr std::array<StepSize, 5> allStepSizes{StepSize::step100ms, StepSize::step200ms, StepSize::step300ms,
                                                      StepSize::step400ms, StepSize::step500ms};
// 1...5 give a step; anything else nothing.
std::optional<StepSize> stepSizeFromRawValue(int rawValue);
// "100ms" ... "500ms".
std::string description(StepSize step);

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStep = StepSize::step100ms;
// name(variant) + "_" + description(step), e.g. "ls_eend_ch_300ms".
std::string name(Variant variant, StepSize step);
// description(step) + "/" + name(variant, step) + ".onnx".
std::string fileName(Variant variant, StepSize step);
std::vector<std::string> bundle(Variant variant, StepSize step);
// {"100ms/ls_eend_dih3_100ms.onnx"}.
std::vector<std::string> defaultBundle();
// Every variant at every step: 20 names.
const ModelNameSet& requiredModels();
}  // namespace LSEEND

}  // namespace ombrisonic::ModelNames
