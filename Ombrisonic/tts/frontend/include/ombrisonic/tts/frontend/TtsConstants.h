#pragma once
// Constants shared by the synthesis engines.

#include <string_view>

namespace ombrisonic::TtsConstants {

// The Kokoro voice offered first.
inline constexpr std::string_view recommendedVoice = "af_heart";

}  // namespace ombrisonic::TtsConstants
