/*
 * Ties each ASRError factory to its code and its exact message, so a change of wording has to be
 * made here as well. Factories with arguments build the text from them, and the others return a
 * fixed sentence.
 */
#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrisonic {
namespace {

TEST(ASRError, DescriptionsAreTheFixedTexts) {
    const struct {
        ASRError error;
        ASRError::Code code;
        std::string description;
    } cases[] = {
        {ASRError::processingFailed("boom"), ASRError::Code::processingFailed, "ASR processing failed: boom"},
        {ASRError::unsupportedPlatform("Needs AVX2 on this machine"), ASRError::Code::unsupportedPlatform,
         "Needs AVX2 on this machine"},
        {ASRError::streamingConversionFailed("bad frame"), ASRError::Code::streamingConversionFailed,
         "Streaming audio conversion failed: bad frame"},
        {ASRError::fileAccessFailed("/home/u/a b.wav", "No such file or directory"),
         ASRError::Code::fileAccessFailed, "Failed to access audio file at /home/u/a b.wav: No such file or directory"},
        {ASRError::encoderInstantiationFailed("no device"), ASRError::Code::encoderInstantiationFailed,
         "Encoder ANE program failed to instantiate: no device"},
        {ASRError::notInitialized(), ASRError::Code::notInitialized,
         "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), ASRError::Code::invalidAudioData,
         "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), ASRError::Code::modelLoadFailed, "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), ASRError::Code::modelCompilationFailed,
         "CoreML model compilation failed after recovery attempts."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(std::string(c.error.what()), c.description);
    }
}

// Path and reason stay readable on their own, so a caller need not split the joined message.
TEST(ASRError, FileAccessFailedKeepsPathAndUnderlyingDescription) {
    const auto error = ASRError::fileAccessFailed("/tmp/x.wav", "Permission denied");
    EXPECT_EQ(error.path(), std::optional<std::string>("/tmp/x.wav"));
    EXPECT_EQ(error.detail(), std::optional<std::string>("Permission denied"));
}

TEST(ASRError, UnsupportedPlatformWithEmptyMessageIsEmpty) {
    // The string copies what() before the temporary error is destroyed at the end of the
    // statement.
    EXPECT_EQ(std::string(ASRError::unsupportedPlatform("").what()), "");
}

}  // namespace
}  // namespace ombrisonic
