/*
 * Ties each chunk size to its model repository and folder name, and finds a chunk size from its
 * raw number by searching the three cases, with an empty result for a number none of them has.
 */
#include "ombrisonic/asr/streaming/NemotronChunkSize.h"

namespace ombrisonic {

std::optional<NemotronChunkSize> NemotronChunkSize::fromRawValue(std::int64_t rawValue) {
    for (const NemotronChunkSize size : allCases()) {
        if (size.rawValue() == rawValue) return size;
    }
    return std::nullopt;
}

std::array<NemotronChunkSize, 3> NemotronChunkSize::allCases() { return {ms2240, ms1120, ms560}; }

Repo NemotronChunkSize::repo() const {
    switch (case_) {
        case Case::ms2240: return Repo::nemotronStreaming2240;
        case Case::ms1120: return Repo::nemotronStreaming1120;
        case Case::ms560: return Repo::nemotronStreaming560;
    }
    // Without this return, a value matching no case would run off the end of a non-void function.
    return Repo::nemotronStreaming560;
}

std::string NemotronChunkSize::subdirectory() const { return "nemotron_coreml_" + std::to_string(rawValue()) + "ms"; }

}  // namespace ombrisonic
