#pragma once
// Which live input an audio stream belongs to.

#include <string_view>

namespace ombrisonic {

enum class AudioSource { microphone, system };

// The case name: "microphone" or "system".
std::string_view toString(AudioSource source);

}  // namespace ombrisonic
