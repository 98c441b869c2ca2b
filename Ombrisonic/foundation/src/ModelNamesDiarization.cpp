/*
 * Names the files of the speaker diarization and speaker embedding models. The smaller models have
 * fixed sets, while Sortformer and LSEEND build relative paths from a variant and either a
 * precision or a step size. Their enum values index small name tables, and their required sets are
 * made once by looping over the variants with the same fileName functions that callers use for a
 * single file, so the two cannot drift apart.
 */
#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include "ModelNameText.h"

namespace ombrisonic::ModelNames {

namespace Diarizer {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{segmentationFile, embeddingFile};
    return set;
}
}  // namespace Diarizer

namespace OfflineDiarizer {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{segmentationFile, fbankFile, embeddingFile, pldaRhoFile, pldaParameters};
    return set;
}
}  // namespace OfflineDiarizer

namespace CampPlus {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, modelFile};
    return set;
}
}  // namespace CampPlus

namespace Nemotron3 {
const ModelNameSet& requiredAssets() {
    static const ModelNameSet set{silenceEmbeddingFile, preEncodeProjectionFile};
    return set;
}
}  // namespace Nemotron3

namespace Sortformer {
namespace {
// Indexed by the Variant value in name() with no range check, so the order must follow the
// enumerators.
constexpr std::array<const char*, 7> kVariantNames{
    "Sortformer_v2",           "Sortformer_v2.1",          "SortformerZorazaLow_v2", "SortformerZorazaLow_v2.1",
    "SortformerZorazaHigh_v2", "SortformerZorazaHigh_v2.1", "SortformerEfficient_v2.1"};
}  // namespace

std::string_view rawValue(ModelPrecision precision) {
    return precision == ModelPrecision::fp16 ? "fp16" : "palettized";
}

const char* subdirectory(ModelPrecision precision) {
    return precision == ModelPrecision::fp16 ? "v3/fp16" : "v3/palettized";
}

const char* name(Variant variant) { return kVariantNames[static_cast<std::size_t>(variant)]; }

// The precision picks the folder, not the file name: "Sortformer_v2" in fp16 is
// v3/fp16/Sortformer_v2.onnx.
std::string fileName(Variant variant, ModelPrecision precision) {
    return detail::compiled(std::string(subdirectory(precision)) + "/" + name(variant));
}

// With no precision given, fp16 is used, which matches the files requiredModels lists.
std::string bundle(Variant variant, std::optional<ModelPrecision> precision) {
    return fileName(variant, precision.value_or(ModelPrecision::fp16));
}

std::string offlineBundle(ModelPrecision precision) {
    return detail::compiled(std::string(subdirectory(precision)) + "/" + offlineModelName);
}

// Covers the fp16 files alone; palettized ones have to be asked for by name.
const ModelNameSet& requiredModels() {
    static const ModelNameSet set = [] {
        ModelNameSet names;
        for (Variant variant : allVariants) names.insert(fileName(variant, ModelPrecision::fp16));
        return names;
    }();
    return set;
}
}  // namespace Sortformer

namespace LSEEND {
namespace {
struct VariantRow {
    const char* name;
    Repo repo;
};
// Row order must follow the LSEEND Variant values, because name and repo both index by them.
constexpr std::array<VariantRow, 4> kVariants{{
    {"ls_eend_ami", Repo::lseendAmi},
    {"ls_eend_ch", Repo::lseendCallHome},
    {"ls_eend_dih2", Repo::lseendDihard2},
    {"ls_eend_dih3", Repo::lseendDihard3},
}};
}  // namespace

const char* name(Variant variant) { return kVariants[static_cast<std::size_t>(variant)].name; }

Repo repo(Variant variant) { return kVariants[static_cast<std::size_t>(variant)].repo; }

// Accepts 1 to 5 and gives nullopt outside that range, so the cast cannot produce a step beyond
// it.
std::optional<StepSize> stepSizeFromRawValue(int rawValue) {
    if (rawValue < 1 || rawValue > 5) return std::nullopt;
    return static_cast<StepSize>(rawValue);
}

// The enum value counts units of 100 ms, so a raw value of 3 reads "300ms". This text becomes part
// of file paths.
std::string description(StepSize step) { return std::to_string(static_cast<int>(step) * 100) + "ms"; }

std::string name(Variant variant, StepSize step) { return std::string(name(variant)) + "_" + description(step); }

// The step appears twice, as folder and as suffix: ls_eend_ami at step 1 is
// 100ms/ls_eend_ami_100ms.onnx.
std::string fileName(Variant variant, StepSize step) {
    return detail::compiled(description(step) + "/" + name(variant, step));
}

std::vector<std::string> bundle(Variant variant, StepSize step) { return {fileName(variant, step)}; }

std::vector<std::string> defaultBundle() { return bundle(defaultVariant, defaultStep); }

// One file for each pairing of variant and step size, across all the LS-EEND repositories.
const ModelNameSet& requiredModels() {
    static const ModelNameSet set = [] {
        ModelNameSet names;
        for (Variant variant : allVariants) {
            for (StepSize step : allStepSizes) names.insert(fileName(variant, step));
        }
        return names;
    }();
    return set;
}
}  // namespace LSEEND

}  // namespace ombrisonic::ModelNames
