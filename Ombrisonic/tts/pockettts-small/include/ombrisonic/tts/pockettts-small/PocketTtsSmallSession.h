#pragma once
// A long-lived small-model speaker: texts go in one at a time, frames come
// out while later texts are still being queued. Each text is one utterance,
// split into chunks; every chunk starts from the voice's cache snapshot, the
// Mimi decoder starts afresh per utterance and the noise generator runs on
// across everything. enqueue and finish only touch the channels and never
// block; cancel (or destroying the session, or the reader closing the frame
// channel) stops before the next text, chunk or frame. Thread-safe; one
// frame reader.

#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"
#include "ombrisonic/tts/pockettts/SeededRNG.h"
#include "platform/concurrency/Channel.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ombrisonic {

class PocketTtsSmallSession {
public:
    struct Setup {
        std::unique_ptr<PocketTtsSmallEngine> engine;  // this session's alone
        std::shared_ptr<const PocketTtsSmallConstants> constants;
        std::shared_ptr<const PocketTtsStateEngine::Fp16Snapshot> voiceSnapshot;
        std::int64_t voicePosition = 0;  // cache slots the voice fills
        float temperature = 0;           // variance of the sampling noise
        std::uint64_t seed = 0;
        // Replaces the built-in dash and quote replacements when set.
        std::function<std::string(std::string_view)> textNormalizer;
    };

    explicit PocketTtsSmallSession(Setup setup);
    ~PocketTtsSmallSession();
    PocketTtsSmallSession(const PocketTtsSmallSession&) = delete;
    PocketTtsSmallSession& operator=(const PocketTtsSmallSession&) = delete;

    // Starts the generation thread; later calls do nothing.
    void start();
    // Dropped silently after finish, cancel or the end of the frames.
    void enqueue(std::string text);
    // No more text: what is queued is still spoken, then the frames end.
    void finish();
    // Stops generation and waits for it; the frames end normally unless a
    // failure ended them first.
    void cancel();

    // The next frame (utteranceIndex always set); nothing at the end; the
    // error that stopped generation rethrown.
    std::optional<PocketTtsSynthesizer::AudioFrame> nextFrame();
    // The frame channel itself: a reader that closes it stops the session.
    platform::Channel<PocketTtsSynthesizer::AudioFrame>& frames() noexcept { return *frames_; }

private:
    void run(const std::stop_token& stop);
    void runText(const std::stop_token& stop, const std::string& text, std::int64_t utterance);
    void generateChunk(const std::stop_token& stop, const PocketTtsSynthesizer::TextChunk& chunk, std::int64_t index,
                       std::int64_t count, std::int64_t utterance);

    Setup setup_;  // touched only by the generation thread after start
    SeededRNG rng_;
    std::vector<float> ramp_;
    std::vector<float> noise_;
    bool readerGone_ = false;  // generation thread only
    platform::Channel<std::string> texts_;
    std::shared_ptr<platform::Channel<PocketTtsSynthesizer::AudioFrame>> frames_;
    std::jthread worker_;  // last: joins before the fields it uses go
};

}  // namespace ombrisonic
