#pragma once
// A recording with nothing in it to transcribe (a kill just after a start
// leaves its header and a few samples): it holds no words, so it is never
// offered as waiting.

#include <filesystem>

namespace talvero::detail {

// Too small for the engine to take, or audio shorter than a dictation the
// recorder would hand on. One that is missing or cannot be read as audio is
// not judged here: a retry says what is wrong with it.
bool holdsNothingToTranscribe(const std::filesystem::path& recording);

}  // namespace talvero::detail
