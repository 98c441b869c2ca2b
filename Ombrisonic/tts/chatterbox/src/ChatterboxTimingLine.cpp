/*
 * Formats the timing summary of a synthesis pass; the overload taking a ChatterboxPassResult
 * unpacks it for the one taking plain numbers, where the text is built.
 */
#include "ChatterboxTimingLine.h"

#include <fmt/format.h>

#include <algorithm>

namespace ombrisonic {

std::string chatterboxTimingLine(std::size_t sampleCount, std::int64_t tokens, double prefillSeconds,
                                 double decodeSeconds, std::int64_t sampledTokens, double flowSeconds,
                                 double vocoderSeconds) {
    // The cast drops the fraction: 0.0859 s becomes 85, not 86.
    const auto wholeMilliseconds = [](double seconds) { return static_cast<std::int64_t>(seconds * 1000.0); };
    // The floor of 1 keeps a pass that sampled nothing from dividing by zero; 1.278 s over 60
    // sampled tokens gives 21.3.
    const double perToken = decodeSeconds * 1000.0 / static_cast<double>(std::max<std::int64_t>(sampledTokens, 1));
    // 57600 samples at 24000 per second print as 2.40s.
    return fmt::format("Synthesized {:.2f}s ({} tokens): prefill {}ms, decode {:.1f}ms/token, flow {}ms, vocoder {}ms",
                       static_cast<double>(sampleCount) / 24000.0, tokens, wholeMilliseconds(prefillSeconds), perToken,
                       wholeMilliseconds(flowSeconds), wholeMilliseconds(vocoderSeconds));
}

std::string chatterboxTimingLine(const ChatterboxPassResult& result) {
    return chatterboxTimingLine(result.samples.size(), result.speechTokenCount, result.prefillSeconds,
                                result.decodeSeconds, result.sampledTokenCount, result.flowSeconds,
                                result.vocoderSeconds);
}

}  // namespace ombrisonic
