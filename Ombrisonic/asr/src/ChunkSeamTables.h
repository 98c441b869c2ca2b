#pragma once
// What the chunk pipeline's seam merge reads of a vocabulary, made once per
// vocabulary (AsrManager::seamTables) instead of once per transcription: case
// folding every piece is the costly part.

#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/ChunkProcessor.h"

#include <memory>
#include <optional>

namespace ombrisonic {

struct ChunkSeamTables {
    std::shared_ptr<const AsrVocabulary> vocabulary;
    std::optional<ChunkProcessor::TokenIdSet> wordBoundaryIds;
    std::optional<ChunkProcessor::CaseFoldMap> caseFold;
    std::optional<ChunkProcessor::TokenIdSet> punctuationIds;
};

}  // namespace ombrisonic
