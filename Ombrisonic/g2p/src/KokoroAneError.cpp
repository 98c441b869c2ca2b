/*
 * Builds the exceptions of the KokoroAne pipeline. Each factory pairs a Case with a message
 * composed on the spot, and the constructor stores both, along with a count or a wrapped exception
 * where the factory supplies one. The factories only build and return the error; checking the
 * condition and throwing are left to the caller.
 */
#include "ombrisonic/g2p/KokoroAneError.h"

#include <utility>

namespace ombrisonic {

namespace {

// Rethrowing is the standard way to reach the text behind an exception_ptr. Null is handled first
// because rethrowing a null pointer is undefined, and an exception not derived from std::exception
// has no text to read.
std::string describeWrappedError(const std::exception_ptr& error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

// The factories return braced lists, so this constructor must stay non-explicit. Those that pass
// only a case and a message rely on the declared defaults for count and underlying.
KokoroAneError::KokoroAneError(Case errorCase, const std::string& message, std::int64_t count,
                               std::exception_ptr underlying)
    : std::runtime_error(message), case_(errorCase), count_(count), underlying_(std::move(underlying)) {}

KokoroAneError KokoroAneError::modelNotLoaded(const std::string& name) {
    return {Case::modelNotLoaded, "KokoroAne model '" + name + "' not loaded. Call initialize() first."};
}

KokoroAneError KokoroAneError::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "KokoroAne download failed: " + detail};
}

KokoroAneError KokoroAneError::vocabMissing(const std::filesystem::path& url) {
    return {Case::vocabMissing, "KokoroAne vocab.json not found at " + url.string() + "."};
}

KokoroAneError KokoroAneError::vocabParseFailed(const std::filesystem::path& url, const std::string& detail) {
    return {Case::vocabParseFailed, "KokoroAne vocab.json at " + url.string() + " is malformed: " + detail};
}

KokoroAneError KokoroAneError::voicePackMissing(const std::filesystem::path& url) {
    return {Case::voicePackMissing, "KokoroAne voice pack not found at " + url.string() + "."};
}

KokoroAneError KokoroAneError::voiceNotFound(const std::string& voice, const std::string& variant,
                                             const std::vector<std::string>& available) {
    std::string joined;
    for (const auto& id : available) {
        // The separator goes in front of every id but the first, so "a" and "b" give "a, b" in the
        // given order. An empty list leaves nothing after "Available: ".
        if (!joined.empty()) joined += ", ";
        joined += id;
    }
    return {Case::voiceNotFound, "KokoroAne voice '" + voice + "' is not available for the " + variant +
                                     " variant. Available: " + joined};
}

KokoroAneError KokoroAneError::invalidVoicePack(const std::string& detail) {
    return {Case::invalidVoicePack, "KokoroAne voice pack is invalid: " + detail};
}

// The count is stored as well as printed, so a handler can use the number without parsing the
// message. The limit is only quoted here, not compared.
KokoroAneError KokoroAneError::phonemeSequenceTooLong(std::int64_t count) {
    return {Case::phonemeSequenceTooLong,
            "KokoroAne phoneme sequence has " + std::to_string(count) + " characters (max " +
                std::to_string(maxPhonemeLength) + ").",
            count};
}

KokoroAneError KokoroAneError::inputProcessingFailed(const std::string& detail) {
    return {Case::inputProcessingFailed, "KokoroAne input processing failed: " + detail};
}

// Only have is stored as the count; cap appears in the message alone. Values 2100 and 2000 read
// "T_a=2100 frames > MAX_FRAMES=2000".
KokoroAneError KokoroAneError::acousticFramesExceedCap(std::int64_t have, std::int64_t cap) {
    return {Case::acousticFramesExceedCap,
            "KokoroAne PostAlbert produced T_a=" + std::to_string(have) + " frames > MAX_FRAMES=" +
                std::to_string(cap) + ". Chunk the input.",
            have};
}

KokoroAneError KokoroAneError::predictionFailed(const std::string& stage, std::exception_ptr underlying) {
    // The text is taken before underlying is moved into the result, because the moved-from pointer
    // can no longer be relied on. The 0 passed below merely fills the count position ahead of the
    // wrapped exception.
    const std::string description = describeWrappedError(underlying);
    return {Case::predictionFailed, "KokoroAne stage '" + stage + "' failed: " + description, 0,
            std::move(underlying)};
}

// Both shapes arrive as finished text, so the caller chooses how dimensions are written.
KokoroAneError KokoroAneError::unexpectedOutputShape(const std::string& stage, const std::string& expected,
                                                     const std::string& got) {
    return {Case::unexpectedOutputShape, "KokoroAne stage '" + stage + "' returned unexpected shape (expected " +
                                             expected + ", got " + got + ")."};
}

KokoroAneError KokoroAneError::nonFiniteModelOutput(const std::string& stage, const std::string& output) {
    return {Case::nonFiniteModelOutput,
            "KokoroAne stage '" + stage + "' returned non-finite values in '" + output +
                "'. The CoreML runtime mis-executed the model on this OS (seen on iOS 27 betas, "
                "see Ombrisonic issue #738)."};
}

KokoroAneError KokoroAneError::audioConversionFailed(const std::string& detail) {
    return {Case::audioConversionFailed, "KokoroAne audio conversion failed: " + detail};
}

}  // namespace ombrisonic
