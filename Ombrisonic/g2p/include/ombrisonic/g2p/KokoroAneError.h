#pragma once
// The Kokoro engine's error, also thrown by the front ends it calls. what() is
// the case's fixed message with its payload inserted, built when thrown.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

class KokoroAneError : public std::runtime_error {
public:
    enum class Case {
        modelNotLoaded,
        downloadFailed,
        vocabMissing,
        vocabParseFailed,
        voicePackMissing,
        voiceNotFound,
        invalidVoicePack,
        phonemeSequenceTooLong,
        inputProcessingFailed,
        acousticFramesExceedCap,
        predictionFailed,
        unexpectedOutputShape,
        nonFiniteModelOutput,
        audioConversionFailed,
    };

    // The longest phoneme string one model input takes, in Unicode scalars.
    static constexpr std::int64_t maxPhonemeLength = 510;

    static KokoroAneError modelNotLoaded(const std::string& name);
    static KokoroAneError downloadFailed(const std::string& detail);
    static KokoroAneError vocabMissing(const std::filesystem::path& url);
    static KokoroAneError vocabParseFailed(const std::filesystem::path& url, const std::string& detail);
    static KokoroAneError voicePackMissing(const std::filesystem::path& url);
    // variant is the variant's raw value ("english", ...).
    static KokoroAneError voiceNotFound(const std::string& voice, const std::string& variant,
                                        const std::vector<std::string>& available);
    static KokoroAneError invalidVoicePack(const std::string& detail);
    static KokoroAneError phonemeSequenceTooLong(std::int64_t count);
    static KokoroAneError inputProcessingFailed(const std::string& detail);
    static KokoroAneError acousticFramesExceedCap(std::int64_t have, std::int64_t cap);
    // Keeps the wrapped error (rethrow it with underlying()); the message ends with its what().
    static KokoroAneError predictionFailed(const std::string& stage, std::exception_ptr underlying);
    static KokoroAneError unexpectedOutputShape(const std::string& stage, const std::string& expected,
                                                const std::string& got);
    static KokoroAneError nonFiniteModelOutput(const std::string& stage, const std::string& output);
    static KokoroAneError audioConversionFailed(const std::string& detail);

    Case errorCase() const noexcept { return case_; }
    // The count of phonemeSequenceTooLong, the frame count of acousticFramesExceedCap, else 0.
    std::int64_t count() const noexcept { return count_; }
    // The error predictionFailed wraps, else null.
    const std::exception_ptr& underlying() const noexcept { return underlying_; }
    // The same text as what(), as the localized description.
    std::string errorDescription() const { return what(); }

private:
    KokoroAneError(Case errorCase, const std::string& message, std::int64_t count = 0,
                   std::exception_ptr underlying = nullptr);

    Case case_;
    std::int64_t count_;
    std::exception_ptr underlying_;
};

}  // namespace ombrisonic
