/*
 * Fixes the exact wording of the KokoroAneError messages and checks the details an error carries
 * beside its text. Errors are made through named factories, which format the message from their
 * arguments; callers then read what, errorCase, count or underlying.
 */
#include "ombrisonic/g2p/KokoroAneError.h"

#include <gtest/gtest.h>

namespace kokoro_ane_error_tests {

using ombrisonic::KokoroAneError;

TEST(KokoroAneError, MessagesOfEveryCase) {
    // Used only as text; no file needs to exist there.
    const std::filesystem::path path = "/m/kokoro/vocab.json";
    // An initializer list copies its elements, so each error checked below is a copy that must
    // have kept its message. The factories format without judging: a length of 3 still reports the
    // maximum of 510, and an empty voice list leaves nothing after "Available: ".
    const std::vector<std::pair<KokoroAneError, std::string>> cases = {
        {KokoroAneError::modelNotLoaded("vocab.json"), "KokoroAne model 'vocab.json' not loaded. Call initialize() first."},
        {KokoroAneError::downloadFailed("HTTP 404"), "KokoroAne download failed: HTTP 404"},
        {KokoroAneError::vocabMissing(path), "KokoroAne vocab.json not found at /m/kokoro/vocab.json."},
        {KokoroAneError::vocabParseFailed(path, "expected top-level JSON object"),
         "KokoroAne vocab.json at /m/kokoro/vocab.json is malformed: expected top-level JSON object"},
        {KokoroAneError::voicePackMissing("/v/af.bin"), "KokoroAne voice pack not found at /v/af.bin."},
        {KokoroAneError::voiceNotFound("xx", "english", {"af_heart", "am_adam"}),
         "KokoroAne voice 'xx' is not available for the english variant. Available: af_heart, am_adam"},
        {KokoroAneError::voiceNotFound("xx", "french", {}),
         "KokoroAne voice 'xx' is not available for the french variant. Available: "},
        {KokoroAneError::invalidVoicePack("short"), "KokoroAne voice pack is invalid: short"},
        {KokoroAneError::phonemeSequenceTooLong(511), "KokoroAne phoneme sequence has 511 characters (max 510)."},
        {KokoroAneError::phonemeSequenceTooLong(3), "KokoroAne phoneme sequence has 3 characters (max 510)."},
        {KokoroAneError::inputProcessingFailed("bad"), "KokoroAne input processing failed: bad"},
        {KokoroAneError::acousticFramesExceedCap(900, 800),
         "KokoroAne PostAlbert produced T_a=900 frames > MAX_FRAMES=800. Chunk the input."},
        {KokoroAneError::unexpectedOutputShape("albert", "[1, 2]", "[1, 3]"),
         "KokoroAne stage 'albert' returned unexpected shape (expected [1, 2], got [1, 3])."},
        {KokoroAneError::nonFiniteModelOutput("noise", "waveform"),
         "KokoroAne stage 'noise' returned non-finite values in 'waveform'. The CoreML runtime mis-executed the "
         "model on this OS (seen on iOS 27 betas, see Ombrisonic issue #738)."},
        {KokoroAneError::audioConversionFailed("rate"), "KokoroAne audio conversion failed: rate"},
    };
    for (const auto& [error, message] : cases) {
        // One side is a std::string, so this compares characters, not pointers.
        EXPECT_EQ(error.what(), message);
        EXPECT_EQ(error.errorDescription(), message);
    }
    EXPECT_EQ(KokoroAneError::phonemeSequenceTooLong(511).count(), 511);
    // Lets a caller tell cases apart without parsing the message, as the dictionary tests do.
    EXPECT_EQ(KokoroAneError::vocabMissing(path).errorCase(), KokoroAneError::Case::vocabMissing);
}

TEST(KokoroAneError, PredictionFailedEndsWithTheWrappedDescriptionAndKeepsIt) {
    // Made without a throw; the factory has to look inside the pointer to get the description.
    const auto wrapped = std::make_exception_ptr(std::runtime_error("session ran out of memory"));
    const auto error = KokoroAneError::predictionFailed("prosody", wrapped);
    EXPECT_STREQ(error.what(), "KokoroAne stage 'prosody' failed: session ran out of memory");
    // Rethrowing brings back the original exception with its own type, which the message alone
    // could not preserve.
    EXPECT_THROW(std::rethrow_exception(error.underlying()), std::runtime_error);
}

}  // namespace kokoro_ane_error_tests
