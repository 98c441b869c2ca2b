/*
 * Runs whole texts through sessions that keep their caches inside the state models. A scratch
 * model pack is put together and loaded, a session or stream is made from a voice, and its frames
 * are pulled until none is left. The fixture models make the audio predictable: sample 0 follows
 * from the latents and cache positions, sample 1 counts decoder frames from 100. Expected lengths
 * and values are then computed from the token count of the cleaned text.
 */
#include "ombrisonic/tts/pockettts/PocketTtsSession.h"
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;
namespace fs = std::filesystem;

// The 6-layer pack with the stateful models in place of the external-cache ones.
struct StatePack {
    // Must be declared before store: the locator reads it through this, and members are destroyed
    // in reverse order, so the directory outlives the store.
    tvtest::ScratchDir dir;
    // The locator ignores its arguments and always answers with the scratch directory. As it
    // captures this, a StatePack has to stay where it was constructed.
    PocketTtsModelStore store{PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16,
                              PocketTtsModelPlacement::aneState, {},
                              [this](auto&&...) { return dir.path(); }};

    // Copies the constants, the Mimi decoder and the two state functions, and nothing else. The
    // copies must be complete before loadIfNeeded(), which looks for its models in this directory.
    StatePack() {
        const auto pack = tvtest::fixturePath("tts/pockettts/pocket-tts/v2.1/english_2026-10");
        fs::copy(pack / "constants_bin", dir / "constants_bin", fs::copy_options::recursive);
        fs::copy_file(pack / "mimi_decoder.onnx", dir / "mimi_decoder.onnx");
        for (const char* name : {"pocket_state.prefill.onnx", "pocket_state.generate.onnx"}) {
            fs::copy_file(tvtest::fixturePath("tts/pockettts/state") / name, dir / name);
        }
        store.loadIfNeeded();
    }

    // Cleans the text first, since the number of rows fed to the model depends on the cleaned
    // form.
    std::int64_t tokens(const std::string& text) const {
        const auto cleaned = S::cleanText(text, false, PocketTtsLanguage::english).first;
        return static_cast<std::int64_t>(store.loaded()->constantsBundle->tokenizer->encode(cleaned).size());
    }
};

// Lets exceptions from nextFrame() through; the voice error test depends on that.
std::vector<S::AudioFrame> stateDrain(PocketTtsSession& session) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = session.nextFrame()) frames.push_back(std::move(*frame));
    return frames;
}

TEST(PocketTtsStateSessionTest, LoadsOnlyTheStatePipeline) {
    StatePack pack;
    const auto loaded = pack.store.loaded();
    EXPECT_TRUE(loaded->stateModels.has_value());
    EXPECT_TRUE(loaded->mimiDecoderModel && loaded->mimiDecoderKeysCache && loaded->constantsBundle);
    // The pack holds no files for these models, and the state placement has to manage without
    // them.
    EXPECT_FALSE(loaded->condStepModel || loaded->flowlmStepModel || loaded->flowDecoderModel);
}

// The voice snapshot is made once; each chunk restores it, so every text sees
// the voice's 10 positions plus its own rows, while Mimi runs on.
TEST(PocketTtsStateSessionTest, TextsBecomeOneContinuousStream) {
    StatePack pack;
    // Starts before the session is made, so that its voice snapshot message is captured.
    dltest::LogCapture logs;
    const auto voice = pack.store.voiceData("alba");
    auto session = S::makeSession(pack.store, *voice, 0.0f, 5, PocketTtsLanguage::english);
    session->enqueue("Hello world");
    // A text of white space only gives no frames and uses up no utterance index: "Hi there" is
    // still utterance 1.
    session->enqueue("  \n ");
    session->enqueue("Hi there");
    session->finish();
    const auto frames = stateDrain(*session);
    const auto firstTokens = pack.tokens("Hello world");
    const auto first = 2 * firstTokens + 5;
    const auto second = 2 * pack.tokens("Hi there") + 5;
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), first + second);
    float latent = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& frame = frames[k];
        // Frames below first belong to "Hello world". From there on the frame index starts again
        // at 0, while k keeps counting for the Mimi check.
        const bool later = static_cast<std::int64_t>(k) >= first;
        EXPECT_EQ(frame.utteranceIndex, later ? 1 : 0);
        EXPECT_EQ(frame.frameIndex, static_cast<std::int64_t>(k) - (later ? first : 0));
        EXPECT_EQ(frame.samples[1], 100.0f + static_cast<float>(k));  // Mimi runs on across texts
        // latent = noise (0 at temperature 0) + previous latent (BOS 1 first) + position.
        const auto conditioned = 10 + pack.tokens(later ? "Hi there" : "Hello world");
        const float previous = frame.frameIndex == 0 ? 1.0f : latent;
        // With T tokens the first frame is 1 + (10 + T), and the second adds position 11 + T,
        // giving 22 + 2T. The sum starts again from 1 for the second text, which shows that no
        // latent is carried over.
        latent = previous + static_cast<float>(conditioned + frame.frameIndex);
        EXPECT_EQ(frame.samples[0], latent);
    }
    // Two spoken texts but a single message: the snapshot is reused, not rebuilt.
    EXPECT_EQ(logs.countStartingWith("Session state voice snapshot ready"), 1U);
    EXPECT_TRUE(logs.contains("State KV prefilled to position " + std::to_string(10 + firstTokens)));
    EXPECT_TRUE(logs.contains("Session chunk 0 (state) EOS at step " + std::to_string(2 * firstTokens)));
}

// The entry points hand the whole text to a state session.
TEST(PocketTtsStateSessionTest, StreamingRunsOnTheStateSession) {
    StatePack pack;
    const auto voice = pack.store.voiceData("alba");
    auto stream = S::synthesizeStreaming(pack.store, "Hello world", *voice, 0.0f, 3,
                                         PocketTtsConstants::maxTokensPerChunk, PocketTtsLanguage::english);
    std::int64_t count = 0;
    while (auto frame = stream->next()) {
        EXPECT_EQ(frame->frameIndex, count);
        EXPECT_EQ(frame->samples[1], 100.0f + static_cast<float>(count));
        ++count;
    }
    EXPECT_EQ(count, 2 * pack.tokens("Hello world") + 5);

    // Long enough that frames are still to come when the stream is cancelled after the first one.
    auto stopped = S::synthesizeStreaming(pack.store, "Hello world. This is a longer text for a while.", *voice,
                                          0.0f, 3, PocketTtsConstants::maxTokensPerChunk, PocketTtsLanguage::english);
    ASSERT_TRUE(stopped->next().has_value());
    stopped->cancel();  // stops the session and joins; no error
    // Frames already produced may still come out; what counts is that next() runs dry without
    // throwing.
    while (stopped->next()) {
    }
}

TEST(PocketTtsStateSessionTest, VoiceFormsAndTheirErrors) {
    StatePack pack;
    // Only the draining is inside the try block. Voice errors are thus expected from nextFrame(),
    // while one thrown by makeSession() or enqueue() would escape and fail the test.
    const auto run = [&](const PocketTtsVoiceData& voice) {
        auto session = S::makeSession(pack.store, voice, 0.0f, 1, PocketTtsLanguage::english);
        session->enqueue("Hi");
        session->finish();
        try {
            return std::to_string(stateDrain(*session).size()) + " frames";
        } catch (const PocketTTSError& error) {
            return std::string(error.what());
        }
    };
    dltest::LogCapture logs;
    const auto hi = pack.tokens("Hi");
    // No voice: the reset state at position 0.
    EXPECT_EQ(run(PocketTtsVoiceData{}), std::to_string(2 * hi + 5) + " frames");
    EXPECT_TRUE(logs.contains("Session state voice snapshot ready at position 0"));
    // A prompt of two rows: the begin-of-voice row and the prompt, three positions.
    PocketTtsVoiceData prompt;
    // Two prompt rows and the begin-of-voice row take positions 0 to 2, so the snapshot is ready
    // at 3. The frame count does not change, because end of speech depends on text rows alone.
    prompt.promptLength = 2;
    prompt.audioPrompt.assign(2 * 1024, 0.0f);
    prompt.audioPrompt[1] = prompt.audioPrompt[1024 + 1] = 1.0f;  // marked conditioning rows
    EXPECT_EQ(run(prompt), std::to_string(2 * hi + 5) + " frames");
    EXPECT_TRUE(logs.contains("Session state voice snapshot ready at position 3"));
    // 2047 values, one short of two full rows.
    prompt.audioPrompt.resize(1024 + 1023);
    EXPECT_EQ(run(prompt), "Processing failed: PocketTTS voice prompt holds fewer than 2 rows of 1024 values");
    PocketTtsVoiceData wrongLayers;
    // One empty layer where the model has six. The text from the snapshot conversion reaches the
    // caller with "Processing failed: " in front.
    wrongLayers.cacheSnapshot = PocketTtsVoiceCacheSnapshot{{{{}, 0}}, 0};
    EXPECT_EQ(run(wrongLayers), "Processing failed: voice snapshot layer count 1 != model layer count 6");
}

}  // namespace
}  // namespace ombrisonic
