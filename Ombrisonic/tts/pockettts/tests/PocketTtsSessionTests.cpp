/*
 * Drives streaming sessions that turn queued texts into audio frames, using one shared manager. A
 * typical test makes a session, enqueues texts, calls finish and drains nextFrame until it is
 * empty. The fixture models put their state into the audio: samples[0] gives the cache position
 * and samples[1] a running Mimi step, so the tests can see which state is reset and which goes on.
 */
#include "ombrisonic/tts/pockettts/PocketTtsManager.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;

// One static manager keeps the loaded models across tests; initialize runs on each call and has
// nothing to load after the first.
PocketTtsManager& sessionManager() {
    static PocketTtsManager manager("alba", PocketTtsLanguage::english, tvtest::fixturePath("tts/pockettts"),
                                    PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    manager.initialize();
    return manager;
}

// Call finish or cancel first, since an empty result marks the end of the session.
std::vector<S::AudioFrame> sessionDrain(PocketTtsSession& session) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = session.nextFrame()) frames.push_back(std::move(*frame));
    return frames;
}

// The text is cleaned before encoding because cleaning can change the token count, and the
// expected frame numbers are derived from that count.
std::int64_t sessionTokens(const std::string& text) {
    const auto cleaned = S::cleanText(text, false, PocketTtsLanguage::english).first;
    return static_cast<std::int64_t>(
        sessionManager().modelStore().loaded()->constantsBundle->tokenizer->encode(cleaned).size());
}

TEST(PocketTtsSessionTest, TextsBecomeOneContinuousStream) {
    auto& manager = sessionManager();
    dltest::LogCapture logs;
    auto session = manager.makeSession(std::nullopt, 0.0f, 5);
    EXPECT_TRUE(logs.contains("Session voice prefill at position 10"));
    session->enqueue("Hello world");
    session->enqueue("  \n ");
    session->enqueue("Hi there");
    session->finish();
    const auto frames = sessionDrain(*session);
    // A text yields two frames per token plus the 5 passed to makeSession: 3 tokens would give 2 *
    // 3 + 5 = 11.
    const auto first = 2 * sessionTokens("Hello world") + 5;
    const auto second = 2 * sessionTokens("Hi there") + 5;
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), first + second);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& frame = frames[k];
        const bool later = static_cast<std::int64_t>(k) >= first;
        EXPECT_EQ(frame.utteranceIndex, later ? 1 : 0);  // the blank text is skipped
        EXPECT_EQ(frame.frameIndex, static_cast<std::int64_t>(k) - (later ? first : 0));
        EXPECT_EQ(frame.samples[1], 100.0f + static_cast<float>(k));  // Mimi runs on across texts
        const auto tokens = sessionTokens(later ? "Hi there" : "Hello world");
        // The voice fills 10 positions and the text follows, so with 3 tokens frame 0 reports 13.
        // The second text starts from 10 again: the voice state is restored instead of growing.
        EXPECT_EQ(frame.samples[0], static_cast<float>(10 + tokens + frame.frameIndex));  // voice cache per chunk
    }
    EXPECT_TRUE(logs.contains("Session enqueued 'Hello world', 1 chunk(s)"));
}

TEST(PocketTtsSessionTest, FinishCancelAndCapacity) {
    auto& manager = sessionManager();
    auto idle = manager.makeSession(std::string("alba"), 0.0f, 1);
    // With nothing queued, finish must end the session and not leave nextFrame waiting.
    idle->finish();
    EXPECT_FALSE(idle->nextFrame().has_value());

    auto busy = manager.makeSession(std::nullopt, 0.0f, 1);
    for (int i = 0; i < 5; ++i) busy->enqueue("Sentence number " + std::to_string(i) + " is here.");
    ASSERT_TRUE(busy->nextFrame().has_value());
    // Generation is under way by now, so frames already made may still come out; the check below
    // therefore sets a bound and does not demand zero.
    busy->cancel();
    std::size_t rest = 0;
    while (busy->nextFrame()) ++rest;  // ends without an error
    EXPECT_LT(rest, 100u);

    PocketTtsVoiceData full;
    full.cacheSnapshot = PocketTtsVoiceCacheSnapshot{};
    // Six layers filled to 511 leave one free position, too few for text and generated frames, so
    // makeSession refuses the voice before a session exists.
    for (int i = 0; i < 6; ++i) full.cacheSnapshot->layers.push_back({{}, 511});
    try {
        manager.makeSession(full, 0.0f, 1);
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: PocketTTS voice conditioning uses 511 of 512 cache positions, "
                                   "leaving too little room for generation");
    }
    // A prompt voice is conditioned once, the begin-of-voice row first.
    PocketTtsVoiceData prompt;
    prompt.promptLength = 3;
    // Three rows of 1024 values, in step with promptLength.
    prompt.audioPrompt.assign(3 * 1024, 0.0f);
    auto cloned = manager.makeSession(prompt, 0.0f, 1);
    cloned->enqueue("Hi");
    cloned->finish();
    const auto frames = sessionDrain(*cloned);
    ASSERT_FALSE(frames.empty());
    // The begin-of-voice row and three prompt rows take 4 positions, then comes the text: with 2
    // tokens the first frame would report 6.
    EXPECT_EQ(frames.front().samples[0], static_cast<float>(4 + sessionTokens("Hi")));
}

}  // namespace
}  // namespace ombrisonic
