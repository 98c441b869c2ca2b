#pragma once
// A PocketTTS voice: either a stored key-value cache (a built-in voice) or
// prompt rows of 1,024 values (a cloned voice). Immutable values, shared freely.

#include <cstdint>
#include <optional>
#include <vector>

namespace ombrisonic {

struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        // Row-major over [2, 1, S, 16, 64]: keys of positions 0..S-1, then the values.
        std::vector<float> cache;
        // The layer's position counter as stored.
        std::int64_t offset = 0;
    };

    std::vector<LayerCache> layers;  // layer order 0, 1, ...
    std::int64_t cacheSeqLen = 0;    // S
};

struct PocketTtsVoiceData {
    std::vector<float> audioPrompt;  // promptLength rows of 1,024; empty for a built-in voice
    std::int64_t promptLength = 0;
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;
};

}  // namespace ombrisonic
