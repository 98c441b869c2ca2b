/*
 * Tests a recording by byte size, then audio check, then length; a file whose size or audio cannot
 * be read yields false.
 */
#include "EmptyRecording.h"

#include "talvero/AppEnvironment.h"
#include "talvero/AudioFiles.h"
#include "talvero/TranscriptionEngine.h"

#include <cmath>
#include <system_error>

namespace talvero::detail {

namespace {

// Turns seconds into a sample count: 0.5 s gives 8000.
constexpr double kRecorderRate = 16000;

}  // namespace

bool holdsNothingToTranscribe(const std::filesystem::path& recording) {
    std::error_code error;
    const auto size = std::filesystem::file_size(recording, error);
    if (error) return false;
    // Size decides before format, so even a tiny file that is not audio yields true.
    if (size < TranscriptionEngine::smallestAudioBytes) return true;
    const AudioFileCheck check = checkAudioFile(recording);
    if (check.kind == AudioFileCheck::Kind::empty) return true;
    if (check.kind != AudioFileCheck::Kind::sound) return false;
    // The same bar a stopped recording must clear to be transcribed.
    return !AppEnvironment::isTranscribable(check.duration, std::llround(check.duration * kRecorderRate));
}

}  // namespace talvero::detail
