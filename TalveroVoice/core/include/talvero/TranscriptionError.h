#pragma once
// Why the transcription engine could not produce text. The messages are
// shown to the user as they are.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

// The page a kept recording is offered on: a note where notes are taken,
// a dictation on Home.
inline std::string keptRecordingPage(bool note) { return note ? "Notes" : "Home"; }

// What a recording's failure says when the engine failed in its own words
// (those go to the log): the recording waits on its page for a retry.
inline std::string recordingNotTranscribedMessage(bool note) {
    return "The recording could not be transcribed. Retry it on " + keptRecordingPage(note) +
           ", or choose another model in Models.";
}

// What a retry of a kept recording with no audio in it says (it is removed:
// it held no words).
inline constexpr std::string_view kEmptyKeptRecordingMessage =
    "The recording was empty: nothing was recorded in it, so there was nothing to transcribe.";

class TranscriptionError : public std::runtime_error {
public:
    enum class Code { modelNotInstalled, modelDamaged, notLoaded, emptyAudio };

    // `modelName` followed by " is not installed yet. Open Models to install it first."
    static TranscriptionError modelNotInstalled(const std::string& modelName) {
        return {Code::modelNotInstalled, modelName + " is not installed yet. Open Models to install it first."};
    }
    // Names the damaged files and the way out, e.g. "The file vocab.txt of
    // Parakeet TDT v3 is damaged. Open Models and reinstall the model to replace it."
    static TranscriptionError modelDamaged(const std::string& modelName, const std::vector<std::string>& files) {
        TranscriptionError error{Code::modelDamaged, damagedText(modelName, files)};
        error.files_ = files;
        return error;
    }
    static std::string damagedText(const std::string& modelName, const std::vector<std::string>& files) {
        const std::string names = fileNames(files);
        if (files.size() == 1) {
            return "The file " + names + " of " + modelName +
                   " is damaged. Open Models and reinstall the model to replace it.";
        }
        return "The files " + names + " of " + modelName +
               " are damaged. Open Models and reinstall the model to replace them.";
    }
    // "a", "a and b", "a, b and c".
    static std::string fileNames(const std::vector<std::string>& files) {
        std::string names;
        for (size_t i = 0; i < files.size(); ++i) {
            if (i > 0) names += i + 1 == files.size() ? " and " : ", ";
            names += files[i];
        }
        return names;
    }
    static TranscriptionError notLoaded() {
        return {Code::notLoaded, "The transcription model could not be loaded."};
    }
    static TranscriptionError emptyAudio() {
        return {Code::emptyAudio, "The recording was empty. Check your microphone and try again."};
    }

    Code code() const noexcept { return code_; }
    // modelDamaged: the damaged files, in the model's order.
    const std::vector<std::string>& files() const noexcept { return files_; }

private:
    TranscriptionError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
    std::vector<std::string> files_;
};

}  // namespace talvero
