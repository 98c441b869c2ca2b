/*
 * Builds the user's messages about audio files that gave no transcript; each names the file, tells
 * what is wrong and ends with a way out.
 */
#include "talvero/AudioFileMessages.h"

namespace talvero {

namespace {

// Every message opens with this result, so it has to read well at the start of a sentence.
std::string quoted(std::string_view name) { return fileInMessage(name, true); }

}  // namespace

// The formats come from the shared constant, so the advice follows that list when it changes.
std::string notReadableAudioMessage(std::string_view name) {
    return quoted(name) + " is not audio Talvero Vurer can read. Choose a " + std::string(readableAudioFormats) +
           " file.";
}

std::string emptyAudioFileMessage(std::string_view name) {
    return quoted(name) + " holds no sound to transcribe: the recording in it is empty. Choose another file.";
}

std::string damagedAudioFileMessage(std::string_view name) {
    return quoted(name) +
           " could not be read to its end: the audio in it is damaged or cut short. Try another copy of the recording.";
}

std::string notTranscribedFileMessage(std::string_view name) {
    return quoted(name) +
           " could not be transcribed: the speech model failed on its audio. Try another file, or choose another "
           "model in Models.";
}

}  // namespace talvero
