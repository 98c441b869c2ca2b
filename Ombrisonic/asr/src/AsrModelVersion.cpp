/*
 * Answers questions about a recognizer version from one constant table. Each property accessor
 * goes through rowOf, which uses the enum value as the row index, so the rows must stay in the
 * order of the enum. The system check builds on the same table: a row with a requirement name can
 * make checkOSRequirement throw, a row without one cannot. A new version therefore needs a row at
 * its enum position and an entry in allCases.
 */
#include "ombrisonic/asr/AsrModelVersion.h"

#include "ombrisonic/asr/AsrModelsError.h"

namespace ombrisonic {
namespace {

struct VersionRow {
    AsrModelVersion::Case value;
    const char* name;
    int blankId;
    int decoderLayers;
    int encoderHiddenSize;
    bool fused;
    bool v3Family;
    Repo repo;
    const char* osRequirementName;  // null: no newer-system requirement
};

// clang-format off
constexpr VersionRow kRows[] = {
    {AsrModelVersion::Case::v2,         "v2",         1024, 2, 1024, false, false, Repo::parakeetV2,         nullptr},
    {AsrModelVersion::Case::v3,         "v3",         8192, 2, 1024, false, true,  Repo::parakeetV3,         nullptr},
    {AsrModelVersion::Case::redux,      "redux",      8192, 2, 1024, false, true,  Repo::parakeetRedux,      "Parakeet Redux"},
    {AsrModelVersion::Case::ultra,      "ultra",      8192, 2, 1024, false, true,  Repo::parakeetUltra,      nullptr},
    {AsrModelVersion::Case::tresko2,    "tresko2",    8192, 2, 1024, false, true,  Repo::tresko2,            "Tresko-2"},
    {AsrModelVersion::Case::tresko25,   "tresko25",   8192, 2, 1024, false, true,  Repo::tresko25,           "Tresko-2.5"},
    {AsrModelVersion::Case::dulm3,      "dulm3",      8192, 2, 1024, false, true,  Repo::dulm3,              "Dulm 3.0"},
    {AsrModelVersion::Case::dulm3Clean, "dulm3Clean", 8192, 2, 1024, false, true,  Repo::dulm3Clean,         "Dulm 3.0 Clean"},
    {AsrModelVersion::Case::tdtCtc110m, "tdtCtc110m", 1024, 1, 512,  true,  false, Repo::parakeetTdtCtc110m, nullptr},
    {AsrModelVersion::Case::tdtJa,      "tdtJa",      3072, 2, 1024, false, false, Repo::parakeetJa,         nullptr},
};
// clang-format on

const VersionRow& rowOf(AsrModelVersion version) { return kRows[static_cast<int>(version.value())]; }

}  // namespace

// The count is part of the return type, so a new version changes it in the declaration as well as
// here. The array is static, and the returned reference stays valid.
const std::array<AsrModelVersion, 10>& AsrModelVersion::allCases() {
    static constexpr std::array<AsrModelVersion, 10> all{v2, v3, redux, ultra, tresko2, tresko25, dulm3, dulm3Clean,
                                                         tdtCtc110m, tdtJa};
    return all;
}

// The view points at a string literal in the table, so it never dangles. For tdtJa to find its own
// row, the tenth, its enum value must be 9.
std::string_view AsrModelVersion::name() const { return rowOf(*this).name; }
int AsrModelVersion::blankId() const { return rowOf(*this).blankId; }
int AsrModelVersion::decoderLayers() const { return rowOf(*this).decoderLayers; }
int AsrModelVersion::encoderHiddenSize() const { return rowOf(*this).encoderHiddenSize; }
bool AsrModelVersion::hasFusedEncoder() const { return rowOf(*this).fused; }
bool AsrModelVersion::isV3Family() const { return rowOf(*this).v3Family; }
Repo AsrModelVersion::repo() const { return rowOf(*this).repo; }

std::optional<std::string_view> AsrModelVersion::osRequirementName() const {
    const char* name = rowOf(*this).osRequirementName;
    // The null test must come first, since building a string_view from a null pointer is
    // undefined.
    if (name == nullptr) return std::nullopt;
    return std::string_view(name);
}

// Passing true makes this overload return without throwing for every version.
void AsrModelVersion::checkOSRequirement(AsrModelVersion version) {
    // The compressed encoders' operators run on every system this build supports.
    checkOSRequirement(version, true);
}

// Throws only if the version has a requirement and the system is too old for it. With false, redux
// throws while ultra returns, which is why the message can offer ultra as the alternative.
void AsrModelVersion::checkOSRequirement(AsrModelVersion version, bool systemIsNewEnough) {
    const auto requirement = version.osRequirementName();
    if (!requirement || systemIsNewEnough) return;
    throw AsrModelsError::loadingFailed(
        std::string(*requirement) +
        " requires iOS 18 / macOS 15 (its compressed encoder uses iOS 18 Core ML ops). "
        "Use AsrModelVersion.ultra on iOS 17 / macOS 14.");
}

}  // namespace ombrisonic
