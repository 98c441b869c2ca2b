#pragma once
// The synthesis engines, in their public order. Nothing switches on it.

namespace ombrisonic {

enum class TtsBackend {
    pocketTts,
    pocketTtsSmall,
    kokoroAne,
    styletts2,
    supertonic3,
    luxtts,
    neuTts,
    cobrant,
    chatterbox,
    chatterboxNano,
    morvane,
};

}  // namespace ombrisonic
