/*
 * Drives whole speech sessions on fixture models whose output can be worked out by hand. Text is
 * queued, split into chunks and conditioned after the voice, and frames are then pulled until the
 * session ends, fails or is cancelled. The fixture puts its internal state into the samples, such
 * as the cache position and decoder counters, so plain comparisons show what was restored, reset
 * or carried on. SessionMaker builds a fresh session each time, and the tests compute the expected
 * frame counts from the same text clean-up and tokenizer.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallSession.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "LogCapture.h"
#include "SmallEngineFixture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;
using Precision = PocketTtsSmallMimiPrecision;
using Frames = std::vector<S::AudioFrame>;

// Holds one loaded pack and builds any number of sessions from it. The fields are open so that a
// test can change the arch before calling make().
struct SessionMaker {
    PocketTtsSmallConstants constants;
    PocketTtsSmallModels models;

    explicit SessionMaker(Precision precision, const std::filesystem::path& pack = smalltest::englishPack())
        : constants(PocketTtsSmallConstants::load(pack)), models(smalltest::loadModels(precision, pack)) {}

    std::unique_ptr<PocketTtsSmallSession> make(std::optional<PocketTtsStateEngine::Fp16Snapshot> voice = std::nullopt,
                                                float temperature = 0, std::uint64_t seed = 7) const {
        // Copies the constants when the session is made, so later changes to the maker do not
        // reach a session that already exists.
        auto shared = std::make_shared<const PocketTtsSmallConstants>(constants);
        PocketTtsSmallSession::Setup setup;
        // Each session gets an engine of its own, so nothing one session generates can leak into
        // the next.
        setup.engine = std::make_unique<PocketTtsSmallEngine>(models, shared);
        // Without a given voice the pack's first one is conditioned by this engine. That has to
        // happen while the setup still owns the engine, before it is moved into the session.
        auto snapshot = voice ? *voice : setup.engine->voiceSnapshot(shared->loadVoice(shared->voiceNames().front()));
        // The position is read before the snapshot is moved away on the next line.
        setup.voicePosition = static_cast<std::int64_t>(snapshot.position);
        setup.voiceSnapshot = std::make_shared<const PocketTtsStateEngine::Fp16Snapshot>(std::move(snapshot));
        setup.constants = shared;
        setup.temperature = temperature;
        setup.seed = seed;
        auto session = std::make_unique<PocketTtsSmallSession>(std::move(setup));
        session->start();
        return session;
    }

    // Tokens of a chunk after the per-chunk clean-up, and its frames after end of speech.
    std::pair<std::int64_t, std::int64_t> tokensAndTail(const std::string& chunk, bool midSentence = false) const {
        // Tokens are counted on the cleaned text, because that is what the expected frame counts
        // are based on; the raw chunk could give a different number.
        const auto [cleaned, after] = S::cleanText(chunk, midSentence, PocketTtsLanguage::english);
        return {S::tokenCount(cleaned, *constants.tokenizer), after};
    }
};

Frames drain(PocketTtsSmallSession& session) {
    Frames frames;
    while (auto frame = session.nextFrame()) frames.push_back(std::move(*frame));
    return frames;
}

// Drains the session and reports how it stopped. The frames are handed out only after a normal
// end: if the session throws, those already received are lost and the caller's vector stays as it
// was. Exceptions of other types pass through and fail the test.
std::string failure(PocketTtsSmallSession& session, Frames* frames = nullptr) {
    try {
        auto got = drain(session);
        if (frames) *frames = std::move(got);
    } catch (const PocketTTSError& error) {
        return error.payload();
    }
    return "ended";
}

class PocketTtsSmallSessionTest : public ::testing::TestWithParam<Precision> {};

// Runs each TEST_P once per precision and names the instance after it, so a failure shows the
// variant.
INSTANTIATE_TEST_SUITE_P(Variants, PocketTtsSmallSessionTest, ::testing::Values(Precision::fp32, Precision::fp16Fused),
                         [](const ::testing::TestParamInfo<Precision>& variant) { return std::string(caseName(variant.param)); });

TEST_P(PocketTtsSmallSessionTest, OneTextGivesTheKnownFrames) {
    const SessionMaker maker(GetParam());
    dltest::LogCapture log;
    auto session = maker.make();
    session->enqueue("Hello world.");
    session->finish();
    const auto frames = drain(*session);
    const auto [tokens, after] = maker.tokensAndTail("Hello world.");
    // The fixture model signals end of speech after two steps per token, but not before step 2.
    // The tail then adds the text's own frames plus the pack's 2 extra ones: with 3 tokens and 3
    // frames after speech that makes 6 + 3 + 2 = 11.
    const auto eosStep = std::max<std::int64_t>(2 * tokens, 2);
    const auto tail = after + 2;
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), eosStep + tail);
    // The voice fills the first 10 cache positions and the text's tokens follow, so frame d is
    // generated at position 10 + tokens + d.
    const auto position = 10 + tokens;
    const auto ramp = maker.constants.arch.fadeInRamp();
    ASSERT_EQ(ramp.size(), 8u);
    for (std::size_t d = 0; d < frames.size(); ++d) {
        const auto& frame = frames[d];
        EXPECT_EQ(frame.frameIndex, static_cast<std::int64_t>(d));
        EXPECT_EQ(frame.chunkIndex, 0);
        EXPECT_EQ(frame.chunkCount, 1);
        EXPECT_EQ(frame.utteranceIndex, 0);
        ASSERT_EQ(frame.samples.size(), 8u);
        // Only the first frame is scaled by the fade-in; every later one must come through
        // unchanged.
        const auto gain = [&](std::size_t k) { return d == 0 ? ramp[k] : 1.0F; };
        // Sample 0 carries the decoder phase, sample 1 the cache position and sample 5 the number
        // of frames decoded before this one.
        EXPECT_EQ(frame.samples[0], static_cast<float>(maker.constants.state.mimiPhase(static_cast<std::int64_t>(d))) * gain(0));
        EXPECT_EQ(frame.samples[1], static_cast<float>(position + static_cast<std::int64_t>(d)) * gain(1)) << d;
        EXPECT_EQ(frame.samples[5], static_cast<float>(d) * gain(5));
    }
    // The latent of one frame is the next frame's sequence.
    EXPECT_EQ(frames[2].samples[2], frames[1].samples[1]);
    EXPECT_EQ(frames[1].samples[3], 1.0F);  // the first sequence is bos_emb
    EXPECT_EQ(frames[0].samples[1], static_cast<float>(position) * ramp[1]);
    EXPECT_TRUE(log.contains("Small session enqueued 'Hello world.', 1 chunk(s)"));
    EXPECT_TRUE(log.contains("Small chunk 0 EOS at step " + std::to_string(eosStep)));
}

TEST(PocketTtsSmallSessionTest2, NoEndOfSpeechBeforeTheMinimumFrames) {
    SessionMaker maker(Precision::fp32);
    maker.constants.arch.minFramesBeforeEos = 20;
    auto session = maker.make();
    session->enqueue("Hi.");
    session->finish();
    const auto [tokens, after] = maker.tokensAndTail("Hi.");
    // Makes sure that the minimum, and not the token count, decides when speech ends. Otherwise
    // the test would pass without touching the rule.
    ASSERT_LT(2 * tokens, 20);
    EXPECT_EQ(static_cast<std::int64_t>(drain(*session).size()), 20 + after + 2);
}

TEST(PocketTtsSmallSessionTest2, TheTailFollowsThePack) {
    // The tresko pack gives eos_tail_extra 0: the tail is the chunk's frames after end of speech alone.
    const SessionMaker maker(Precision::fp16Fused, smalltest::treskoPack());
    auto session = maker.make();
    session->enqueue("Hi.");
    session->finish();
    const auto [tokens, after] = maker.tokensAndTail("Hi.");
    EXPECT_EQ(static_cast<std::int64_t>(drain(*session).size()), std::max<std::int64_t>(2 * tokens, 2) + after);
}

TEST_P(PocketTtsSmallSessionTest, ChunksRestoreTheVoiceAndUtterancesResetMimi) {
    const SessionMaker maker(GetParam());
    auto session = maker.make();
    session->enqueue("Hello there. Good morning.");
    // A blank text yields no frames and uses up no utterance index, so "Bye." is utterance 1 and
    // not 2.
    session->enqueue("   \n ");
    session->enqueue("Bye.");
    session->finish();
    const auto frames = drain(*session);
    std::vector<Frames> chunks;
    for (const auto& frame : frames) {
        // The frame index restarts with each chunk, so a zero marks a new one. The very first
        // frame must have index 0, or back() would be called on an empty vector.
        if (frame.frameIndex == 0) chunks.emplace_back();
        chunks.back().push_back(frame);
    }
    ASSERT_EQ(chunks.size(), 3u);
    const auto ramp = maker.constants.arch.fadeInRamp();
    const std::vector<std::string> texts{"Hello there.", "Good morning.", "Bye."};
    // Frames decoded in the current utterance before this chunk. If the first chunk delivers 11
    // frames, the second starts at 11 + 1 = 12 and its frame 1 shows 13.
    std::int64_t counter = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const auto& chunk = chunks[c];
        const auto [tokens, after] = maker.tokensAndTail(texts[c]);
        EXPECT_EQ(chunk.front().utteranceIndex, c < 2 ? 0 : 1);
        EXPECT_EQ(chunk.front().chunkIndex, c < 2 ? static_cast<std::int64_t>(c) : 0);
        EXPECT_EQ(chunk.front().chunkCount, c < 2 ? 2 : 1);
        // Each chunk conditions its own text on the voice alone, so its end of speech follows its own tokens.
        EXPECT_EQ(static_cast<std::int64_t>(chunk.size()), std::max<std::int64_t>(2 * tokens, 2) + after + 2) << c;
        EXPECT_EQ(chunk[1].samples[1], static_cast<float>(10 + tokens + 1)) << c;
        // The fade-in covers each chunk's first frame, and only that one.
        EXPECT_EQ(chunk[0].samples[1], static_cast<float>(10 + tokens) * ramp[1]) << c;
        // The decoder's counters run on across the chunks of an utterance and restart with the next one.
        if (c == 2) counter = 0;
        EXPECT_EQ(chunk[1].samples[5], static_cast<float>(counter + 1)) << c;
        EXPECT_EQ(chunk[1].samples[0], static_cast<float>(maker.constants.state.mimiPhase(counter + 1))) << c;
        // The frame after the tail is generated (the decoder runs) but not delivered.
        counter += static_cast<std::int64_t>(chunk.size()) + 1;
    }
}

TEST(PocketTtsSmallSessionTest2, SeedsReproduceTheNoise) {
    const SessionMaker maker(Precision::fp32);
    const auto speak = [&](std::uint64_t seed, float temperature) {
        auto session = maker.make(std::nullopt, temperature, seed);
        session->enqueue("Hello world.");
        session->finish();
        return drain(*session);
    };
    const auto a = speak(42, 0.7F);
    const auto b = speak(42, 0.7F);
    const auto c = speak(43, 0.7F);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].samples, b[i].samples);
    EXPECT_NE(a[3].samples, c[3].samples);
    // The first frame's latent is the shifted bos_emb plus the generator's noise.
    SeededRNG rng(42);
    // Four draws, one for each latent dimension, in the order the session takes them; a different
    // order would give each dimension another value.
    std::vector<float> noise(4);
    for (auto& value : noise) value = rng.gaussian(0.7F);
    const auto ramp = maker.constants.arch.fadeInRamp();
    // Sample 2 shows the latent's second dimension, hence noise[1], scaled by the fade-in of the
    // first frame. The tolerance of a few float steps leaves room for different rounding here and
    // in the model.
    EXPECT_FLOAT_EQ(a[0].samples[2], (1.0F + noise[1]) * ramp[2]);
}

TEST(PocketTtsSmallSessionTest2, BothVariantsSpeakAlike) {
    const SessionMaker plain(Precision::fp32);
    const SessionMaker fused(Precision::fp16Fused);
    Frames results[2];
    int k = 0;
    for (const auto* maker : {&plain, &fused}) {
        // A nonzero temperature brings in the noise, and the shared seed makes it equal for both
        // variants. Two chunks and a second utterance also cover the voice restore and the decoder
        // reset, and the samples must match exactly.
        auto session = maker->make(std::nullopt, 0.7F, 99);
        session->enqueue("Hello there. Good morning.");
        session->enqueue("Bye.");
        session->finish();
        results[k++] = drain(*session);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (std::size_t i = 0; i < results[0].size(); ++i) EXPECT_EQ(results[0][i].samples, results[1][i].samples) << i;
}

TEST(PocketTtsSmallSessionTest2, ExhaustionTexts) {
    const SessionMaker maker(Precision::fp32);
    // A voice that leaves no room fails the first text with the capacity message.
    auto full = maker.make(smalltest::markedVoice(63));
    // The blank text needs no cache room, so it must not be the one that fails; the error belongs
    // to "Hi.".
    full->enqueue("  ");
    full->enqueue("Hi.");
    full->finish();
    EXPECT_EQ(failure(*full), "PocketTTS voice conditioning uses 63 of 64 cache positions, leaving too little room for "
                              "generation");
    // A long voice: the cache, not the word estimate, ends the chunk before its end of speech.
    auto crowded = maker.make(smalltest::markedVoice(40));
    crowded->enqueue("Extraordinarily.");
    crowded->enqueue("Never spoken.");
    crowded->finish();
    const auto [tokens, after] = maker.tokensAndTail("Extraordinarily.");
    // 64 - 40 = 24 positions remain. The text needs one per token, then two steps per token until
    // end of speech, and then the tail. If all that fitted, the session would end normally and the
    // error below would never appear.
    ASSERT_GT(3 * tokens + after + 2, 24) << "the fixture text must not fit";
    Frames frames;
    EXPECT_EQ(failure(*crowded, &frames), "PocketTTS generation exhausted the KV cache before completing the text: "
                                          "conditioning ended at position " +
                                              std::to_string(40 + tokens) + ", capacity 64");
}

TEST(PocketTtsSmallSessionTest2, AWordEstimateLimitIsNotAnError) {
    SessionMaker maker(Precision::fp32);
    maker.constants.arch.minFramesBeforeEos = 1000;  // never ends by itself
    dltest::LogCapture log;
    auto session = maker.make();
    session->enqueue("Hi.");
    session->enqueue("Yo.");
    session->finish();
    Frames frames;
    // Reaching the estimated limit cuts the chunk short but is no failure, so the second text is
    // still spoken. 37.5 is truncated to 37, and after the voice's 10 positions such short texts
    // leave the cache enough room for those frames.
    EXPECT_EQ(failure(*session, &frames), "ended");
    EXPECT_EQ(frames.size(), 2u * 37);  // (1 word + 2) x 12.5 each
    EXPECT_TRUE(log.contains("Small chunk 0 reached the frame limit (37) without EOS"));
}

TEST(PocketTtsSmallSessionTest2, EmptyTextsFinishAndCancel) {
    const SessionMaker maker(Precision::fp16Fused);
    auto quiet = maker.make();
    quiet->enqueue("");
    quiet->enqueue(" \t ");
    quiet->finish();
    // A text queued after finish() is ignored: it neither throws nor produces frames.
    quiet->enqueue("Too late.");
    EXPECT_TRUE(drain(*quiet).empty());

    auto cancelled = maker.make();
    cancelled->enqueue("Hello world.");
    cancelled->cancel();
    // Cancelling ends the stream normally instead of raising an error, and the enqueue afterwards
    // must be harmless too.
    EXPECT_EQ(failure(*cancelled), "ended");
    cancelled->enqueue("Ignored.");

    // A reader that closes the frames stops the session.
    auto abandoned = maker.make();
    abandoned->frames().close();
    // With the frames closed nobody reads any more, yet queuing further texts and cancelling must
    // return without blocking or throwing.
    abandoned->enqueue("Hello world.");
    abandoned->enqueue("Hello again.");
    abandoned->cancel();
    EXPECT_EQ(failure(*abandoned), "ended");
}

TEST(PocketTtsSmallSessionTest2, DashesAndQuotesOrANormalizer) {
    const SessionMaker maker(Precision::fp32);
    dltest::LogCapture log;
    auto session = maker.make();
    session->enqueue("  It\u2019s \u2018here\u2019 \u2013 now\u2014ok.\n");
    session->finish();
    drain(*session);
    // Surrounding whitespace is trimmed, curly quotes become straight ones and each dash becomes a
    // comma. The spaces around the en dash stay, which is why one comes before the first comma.
    EXPECT_EQ(log.countStartingWith("Small session enqueued 'It's 'here' , now,ok.', "), 1u);
}

}  // namespace
}  // namespace ombrisonic
