#pragma once
// The one log line both managers write after a pass.

#include "ombrisonic/tts/chatterbox/ChatterboxPassResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ombrisonic {

// "Synthesized 2.40s (60 tokens): prefill 85ms, decode 21.3ms/token, flow 310ms, vocoder 42ms";
// whole milliseconds truncated, decode per sampled token (at least 1).
std::string chatterboxTimingLine(std::size_t sampleCount, std::int64_t tokens, double prefillSeconds,
                                 double decodeSeconds, std::int64_t sampledTokens, double flowSeconds,
                                 double vocoderSeconds);
std::string chatterboxTimingLine(const ChatterboxPassResult& result);

}  // namespace ombrisonic
