#pragma once
// The application's one speech-to-text facade over the batch recognizer:
// keeps at most one model loaded, loads it on demand from the model cache
// (never downloading), refuses files too small to hold speech and turns the
// result into a TranscriptionOutput.
//
// Thread-safe. Its lock is never held across a load or a recognition: two
// overlapping loads both run and the last to finish wins; unload during a
// recognition lets that recognition finish with the recognizer it holds.
// Calls block: callers on the user-interface thread run them on a worker.

#include "talvero/ModelDescriptor.h"
#include "talvero/TranscriptionError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ombrisonic {
class AsrManager;
}

namespace talvero {

struct TranscriptionOutput {
    std::string text;  // trimmed of whitespace and newlines at both ends
    float confidence = 0;
    double audioDuration = 0;   // seconds
    double processingTime = 0;  // seconds
    std::string modelID;
};

class TranscriptionEngine {
public:
    // A message and a fraction in 0...1; may be called from any thread.
    using Progress = std::function<void(const std::string& message, double fraction)>;

    TranscriptionEngine();
    ~TranscriptionEngine();
    TranscriptionEngine(const TranscriptionEngine&) = delete;
    TranscriptionEngine& operator=(const TranscriptionEngine&) = delete;

    std::shared_ptr<ombrisonic::AsrManager> manager() const;
    std::optional<std::string> loadedID() const;

    // Makes the model the loaded one, loading it from the cache unless it
    // already is. Throws TranscriptionError
    // modelNotInstalled when its files are not all there and modelDamaged
    // when one is not the model's (a file is hashed when it is new or changed
    // since its last check, and every file once more when a load fails);
    // other load errors pass through (nothing loaded then).
    void loadModel(const ModelDescriptor& model, const Progress& progress = {});

    // Files this small cannot hold speech as a recording writes it (a WAV
    // header and a few samples): transcribe refuses them with emptyAudio.
    static constexpr std::uintmax_t smallestAudioBytes = 2001;

    // One file, loading the model first when needed. `languageCode` is "auto"
    // or a two-letter code. Throws TranscriptionError or the recognizer's error.
    TranscriptionOutput transcribe(const std::filesystem::path& audio, const ModelDescriptor& model,
                                   const std::string& languageCode);

    // The same with the loaded model only; nothing when another (or no)
    // model is loaded or anything fails. Never loads.
    std::optional<TranscriptionOutput> transcribeIfLoaded(const std::filesystem::path& audio,
                                                          const ModelDescriptor& model,
                                                          const std::string& languageCode);

    // One recognition of one file with this recognizer, from a new decoder state.
    static TranscriptionOutput runTranscription(const std::filesystem::path& audio,
                                                const std::shared_ptr<ombrisonic::AsrManager>& manager,
                                                const ModelDescriptor& model, const std::string& languageCode);

    // Forgets the loaded model; it is freed when the last running call ends.
    void unload();

private:
    std::shared_ptr<ombrisonic::AsrManager> loadedManagerFor(const ModelDescriptor& model) const;

    mutable std::mutex mutex_;
    std::shared_ptr<ombrisonic::AsrManager> manager_;
    std::optional<std::string> loadedID_;
};

}  // namespace talvero
