#pragma once
// The interface every live-stream recognition engine offers, and the three
// optional ones for per-token data only some engines record. Engines are
// actors: each call is safe from any thread and runs one at a time with the
// engine's other calls. Ask for a provider with dynamic_cast.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace platform::audio {
class AudioPCMBuffer;
}

namespace ombrisonic {

// Called with transcript text from the engine's decoding thread, never under
// the engine's lock; must be safe to call from any thread.
using StreamingTranscriptCallback = std::function<void(const std::string&)>;

class StreamingAsrManager {
public:
    virtual ~StreamingAsrManager() = default;

    // Engine name and latency setting, for logs and interfaces.
    virtual std::string displayName() const = 0;
    // Models from their default folder, downloading what is missing.
    virtual void loadModels() = 0;
    // Converts to 16 kHz mono float and queues; decodes nothing.
    virtual void appendAudio(const platform::audio::AudioPCMBuffer& buffer) = 0;
    // Decodes the complete chunks queued. A stop request ends it between
    // chunks with platform::CancellationError.
    virtual void processBufferedAudio(std::stop_token stop) = 0;
    void processBufferedAudio() { processBufferedAudio(std::stop_token{}); }
    // Decodes the last partial audio as the engine defines it and returns the
    // stream's transcript.
    virtual std::string finish(std::stop_token stop) = 0;
    std::string finish() { return finish(std::stop_token{}); }
    // Forgets the stream; loaded models stay.
    virtual void reset() = 0;
    // Forgets the stream and releases the models. Never throws.
    virtual void cleanup() noexcept = 0;
    virtual void setPartialTranscriptCallback(StreamingTranscriptCallback callback) = 0;
    virtual std::string getPartialTranscript() const = 0;

protected:
    StreamingAsrManager() = default;
    StreamingAsrManager(const StreamingAsrManager&) = delete;
    StreamingAsrManager& operator=(const StreamingAsrManager&) = delete;
};

class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;
    // One time per emitted token, ms from the start of the stream.
    virtual std::vector<std::int64_t> getTokenTimestampsMs() const = 0;
};

class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;
    // One raw vocabulary piece per emitted token, word-start mark kept.
    virtual std::vector<std::string> getRawTokenStrings() const = 0;
};

class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;
    // Times, ms from the start of the stream, of confirmed ends of utterance.
    virtual std::vector<std::int64_t> getEouTimestampsMs() const = 0;
};

}  // namespace ombrisonic
