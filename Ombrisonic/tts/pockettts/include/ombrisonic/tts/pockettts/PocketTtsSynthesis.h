#pragma once
// The PocketTTS entry points: text to a stream of 80 ms frames generated in
// the background, or to complete samples and a WAV image. The store is an
// explicit argument and must be loaded.

#include "ombrisonic/tts/pockettts/PocketTtsModelStore.h"
#include "platform/concurrency/Channel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace ombrisonic::PocketTtsSynthesizer {

struct AudioFrame {
    std::vector<float> samples;  // normally 1,920 at 24 kHz
    std::int64_t frameIndex = 0;  // within its chunk
    std::int64_t chunkIndex = 0;
    std::int64_t chunkCount = 0;
    std::optional<std::int64_t> utteranceIndex;  // sessions only
};

struct SynthesisResult {
    std::vector<std::uint8_t> audio;  // 16-bit mono WAV at 24 kHz, peak-normalised
    std::vector<float> samples;       // after the optional de-essing, not normalised
    std::int64_t frameCount = 0;
    std::optional<std::int64_t> eosStep;
};

// Frames of one streaming call, in generation order. The generation thread
// fills an unbounded buffer; destroying the stream (or cancel) stops it
// before its next text, chunk or step and joins it. One consumer thread.
class FrameStream {
public:
    FrameStream(std::shared_ptr<platform::Channel<AudioFrame>> frames, std::jthread worker);
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    // The next frame; nothing at the end; the generation error rethrown.
    std::optional<AudioFrame> next();
    void cancel();

private:
    std::shared_ptr<platform::Channel<AudioFrame>> frames_;
    std::jthread worker_;
};

// Checks the budget, the store's models and keys, prepares the chunks and
// starts generating. Throws PocketTTSError before a stream exists.
std::unique_ptr<FrameStream> synthesizeStreaming(PocketTtsModelStore& store, const std::string& text,
                                                 const PocketTtsVoiceData& voice, std::optional<float> temperature,
                                                 std::optional<std::uint64_t> seed, std::int64_t maxTokensPerChunk,
                                                 PocketTtsLanguage language);
std::unique_ptr<FrameStream> synthesizeStreaming(PocketTtsModelStore& store, const std::string& text,
                                                 const std::string& voiceName, std::optional<float> temperature,
                                                 std::optional<std::uint64_t> seed, std::int64_t maxTokensPerChunk,
                                                 PocketTtsLanguage language);

SynthesisResult synthesize(PocketTtsModelStore& store, const std::string& text, const PocketTtsVoiceData& voice,
                           std::optional<float> temperature, std::optional<std::uint64_t> seed, bool deEss,
                           std::int64_t maxTokensPerChunk, PocketTtsLanguage language);
SynthesisResult synthesize(PocketTtsModelStore& store, const std::string& text, const std::string& voiceName,
                           std::optional<float> temperature, std::optional<std::uint64_t> seed, bool deEss,
                           std::int64_t maxTokensPerChunk, PocketTtsLanguage language);

}  // namespace ombrisonic::PocketTtsSynthesizer
