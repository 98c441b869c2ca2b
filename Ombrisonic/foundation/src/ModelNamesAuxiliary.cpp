/*
 * Lists the files of the voice activity, VornaForms and LocalVQE models. The plain sets are
 * function-local statics, built on first call and returned by reference. LocalVQE instead combines
 * two versions with two chunk sizes, and can narrow the four resulting names to one by a text key.
 */
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"

#include "ModelNameText.h"

#include <array>

namespace ombrisonic::ModelNames {

namespace VAD {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{sileroVadFile};
    return set;
}
}  // namespace VAD

namespace FsmnVad {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, scorerFile};
    return set;
}
}  // namespace FsmnVad

namespace VornaForms {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{modelFile};
    return set;
}
}  // namespace VornaForms

namespace LocalVQE {
namespace {
// Both loops below run over these arrays. A new version also needs its own branch in modelFile and
// variantKey, which treat anything but v13 as v12.
constexpr std::array<LocalVqeVariant, 2> kVariants{LocalVqeVariant::v13, LocalVqeVariant::v12};
constexpr std::array<LocalVqeChunk, 2> kChunks{LocalVqeChunk::realtime16ms, LocalVqeChunk::batch256ms};

std::string chunkText(LocalVqeChunk chunk) { return chunk == LocalVqeChunk::realtime16ms ? "16ms" : "256ms"; }
}  // namespace

std::string modelFile(LocalVqeVariant variant, LocalVqeChunk chunk) {
    const std::string stem = variant == LocalVqeVariant::v13 ? "localvqe-v1.3-4.8M" : "localvqe-v1.2-1.3M";
    return detail::compiled(stem + "-" + chunkText(chunk));
}

std::string variantKey(LocalVqeVariant variant, LocalVqeChunk chunk) {
    return std::string(variant == LocalVqeVariant::v13 ? "v1.3" : "v1.2") + "-" + chunkText(chunk);
}

const ModelNameSet& allModels() {
    static const ModelNameSet set = [] {
        ModelNameSet names;
        for (LocalVqeVariant variant : kVariants) {
            for (LocalVqeChunk chunk : kChunks) names.insert(modelFile(variant, chunk));
        }
        return names;
    }();
    return set;
}

// The key must match exactly: "v1.2-256ms" gives localvqe-v1.2-1.3M-256ms.onnx alone. No variant,
// or an unknown one, gives all four files.
ModelNameSet requiredModels(std::optional<std::string_view> variant) {
    if (variant) {
        for (LocalVqeVariant candidate : kVariants) {
            for (LocalVqeChunk chunk : kChunks) {
                if (*variant == variantKey(candidate, chunk)) return {modelFile(candidate, chunk)};
            }
        }
    }
    return allModels();
}
}  // namespace LocalVQE

}  // namespace ombrisonic::ModelNames
