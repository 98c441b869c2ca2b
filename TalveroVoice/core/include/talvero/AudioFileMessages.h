#pragma once
// What the user reads when an audio file they gave cannot be transcribed:
// each names their own file (never a temporary copy) and says what to do.
// Pure and thread-safe.

#include "talvero/ShownFileName.h"

#include <string>
#include <string_view>

namespace talvero {

// The formats the audio reader opens, as the user knows them.
inline constexpr std::string_view readableAudioFormats = "WAV, FLAC, AIFF, MP3, Ogg (Vorbis or Opus) or M4A (AAC)";

// "\"<name>\" is not audio Talvero Vurer can read. Choose a WAV, ... file."
std::string notReadableAudioMessage(std::string_view name);
// The file opens as audio but holds no sound at all.
std::string emptyAudioFileMessage(std::string_view name);
// The file opened as audio but its data could not be decoded to the end.
std::string damagedAudioFileMessage(std::string_view name);
// The file opened as audio but the engine failed on it (its own words go to the log).
std::string notTranscribedFileMessage(std::string_view name);

}  // namespace talvero
