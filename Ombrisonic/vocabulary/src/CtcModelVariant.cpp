/*
 * Maps the two CTC model variants to their raw names, display names and repos, and finds a variant
 * by its raw name.
 */
#include "ombrisonic/vocabulary/CtcModels.h"

namespace ombrisonic {

std::optional<CtcModelVariant> CtcModelVariant::fromRawValue(std::string_view rawValue) {
    for (const auto variant : allCases())
        if (variant.rawValue() == rawValue) return variant;
    return std::nullopt;
}

std::array<CtcModelVariant, 2> CtcModelVariant::allCases() { return {ctc110m, ctc06b}; }

// Whatever is not ctc110m counts as ctc06b here and in the two methods below, so a new case needs
// its own branch.
std::string CtcModelVariant::rawValue() const { return case_ == Case::ctc110m ? "ctc110m" : "ctc06b"; }

std::string CtcModelVariant::displayName() const {
    return case_ == Case::ctc110m ? "Parakeet CTC 110M (hybrid)" : "Parakeet CTC 0.6B (pure)";
}

Repo CtcModelVariant::repo() const { return case_ == Case::ctc110m ? Repo::parakeetCtc110m : Repo::parakeetCtc06b; }

}  // namespace ombrisonic
