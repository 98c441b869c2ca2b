#pragma once
// File names of the voice-activity, voice-enhancement and option-classifier repositories.
// Static sets are built once on first use; every function is pure and thread-safe.

#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/ModelVariants.h"

#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::ModelNames {

namespace VAD {
inline constexpr const char* sileroVad = "silero-vad-unified-256ms-v6.2.1";
inline constexpr const char* sileroVadFile = "silero-vad-unified-256ms-v6.2.1.onnx";
const ModelNameSet& requiredModels();
}  // namespace VAD

namespace FsmnVad {
inline constexpr const char* preprocessor = "FsmnVadPreprocessor";
inline constexpr const char* preprocessorFile = "FsmnVadPreprocessor.onnx";
inline constexpr const char* scorer = "FsmnVad";
inline constexpr const char* scorerFile = "FsmnVad.onnx";
const ModelNameSet& requiredModels();
}  // namespace FsmnVad

namespace VornaForms {
inline constexpr const char* model = "vorna_forms_fp16_options32";
inline constexpr const char* modelFile = "vorna_forms_fp16_options32.onnx";
const ModelNameSet& requiredModels();
}  // namespace VornaForms

namespace LocalVQE {
// "localvqe-v1.3-4.8M-16ms.onnx" and the like.
std::string modelFile(LocalVqeVariant variant, LocalVqeChunk chunk);
// "v1.3-16ms", "v1.2-256ms" and the like.
std::string variantKey(LocalVqeVariant variant, LocalVqeChunk chunk);
const ModelNameSet& allModels();
// The one model whose variantKey equals the variant; all four when none does.
ModelNameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace LocalVQE

}  // namespace ombrisonic::ModelNames
