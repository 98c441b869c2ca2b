#pragma once
// Temporary WAV files of 16 kHz mono float audio, and long recordings cut
// into such files.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvero {

inline constexpr double dictationSampleRate = 16000.0;

// Prefixes of the temporary files the services write.
inline constexpr const char* chunkFilePrefix = "talvero-chunk";
inline constexpr const char* previewFilePrefix = "talvero-preview";
inline constexpr const char* liveFilePrefix = "talvero-live";

// `folder`/`prefix`-<UUID>.wav, created 0600 and empty. The folder must exist.
std::filesystem::path makeTemporaryAudioPath(const std::filesystem::path& folder, const std::string& prefix);

// Writes 16 kHz mono float samples to `folder`/`prefix`-<UUID>.wav (0600);
// nothing for no samples or on any failure (no partial file is left).
std::optional<std::filesystem::path> writeTemporaryAudioFile(std::span<const float> samples, const std::string& prefix,
                                                             const std::filesystem::path& folder);
// The same in the private temporary folder.
std::optional<std::filesystem::path> writeTemporaryAudioFile(std::span<const float> samples, const std::string& prefix);

// Seconds of audio in a file of any format the reader opens: its length in
// frames over its rate. 0 when it cannot be opened or has no rate.
double audioFileDuration(const std::filesystem::path& file);

// What opening a file as audio tells about it.
struct AudioFileCheck {
    enum class Kind {
        sound,     // audio with at least one frame
        empty,     // audio without a single frame
        notAudio,  // missing, unreadable, or not in a format the reader knows
    };
    Kind kind = Kind::notAudio;
    double duration = 0;  // seconds, as audioFileDuration gives them
};
// Opens the file and, when its length says none, reads to find a first frame
// (a compressed file's length is an estimate).
AudioFileCheck checkAudioFile(const std::filesystem::path& file);

// Cuts an audio file of any format, rate and channel count into 16 kHz mono
// chunk files of `chunkSeconds` (channels averaged, resampled as the
// recognizer reads files). A last piece under 4,800 samples (0.3 s) is
// dropped unless it is the only one. Returns the files in time order; the
// caller deletes them. Throws platform::audio::AudioError when the file
// cannot be opened or read (the chunks written until then are removed), and
// TranscriptionError::notLoaded for a file without audio channels. `stop`
// is asked between reads: once requested, the chunks written are removed
// and WorkCancelled (WorkCancelled.h) is thrown.
std::vector<std::filesystem::path> decodeAudioFile(const std::filesystem::path& file, double chunkSeconds,
                                                   const std::filesystem::path& folder, std::stop_token stop = {});
// The chunks go to ombrisonic::privateDiskTemporaryDirectory(); the file
// system error of that folder is thrown when none can be made.
std::vector<std::filesystem::path> decodeAudioFile(const std::filesystem::path& file, double chunkSeconds,
                                                   std::stop_token stop = {});

}  // namespace talvero
